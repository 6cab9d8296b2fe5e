#include "App.h"

#include "MainMenuBar.h"
#include "commands/ToolProcesses.h"
#include "find/MatchSearch.h"

#include <QIcon>
#include <malloc.h>

App::App(int& argc, char** argv) : framework::Application(argc, argv)
{
    // Large blocks keep a mapping of their own, so the page's text, growing as the page arrives,
    // is moved by remapping instead of copying. glibc otherwise raises this bound to the largest
    // block freed, and after a large page the next one is copied whole at each growth (some
    // 30 ms at 8 MB, the window frozen meanwhile). Fixing the bound fixes the heap's trim
    // threshold too: it stays as high as glibc would have raised it, so freed memory is used
    // again instead of being returned and touched anew.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    setApplicationName(QStringLiteral("Tarvelle"));
    setApplicationVersion(QStringLiteral(TARVELLE_VERSION));
    connect(this, &QCoreApplication::aboutToQuit, find::stopAllSearches);
    connect(this, &QCoreApplication::aboutToQuit, commands::stopAllTools);
}

App::~App() = default;

void App::setIcon()
{
    // Sharp at every size a desktop asks for and at every scale: the picture that fits is used.
    QIcon icon;
    for (const char* file :
         {":/tarvelle-16.png", ":/tarvelle-22.png", ":/tarvelle-24.png", ":/tarvelle-32.png",
          ":/tarvelle-48.png", ":/icoman.png", ":/tarvelle-128.png", ":/tarvelle-256.png"})
        icon.addFile(QLatin1String(file));
    setWindowIcon(icon);
}

void App::startUp()
{
    menuBar();
    menuHandlers().add(QStringLiteral("HelpAbout"), [this] { return HelpAbout_Action(); });
}

MainMenuBar* App::menuBar()
{
    if (!m_menuBar)
        m_menuBar = std::make_unique<MainMenuBar>();
    return m_menuBar.get();
}

QString App::temporaryFile(const QString& name) const
{
    return m_temporaryFolder.filePath(name);
}

QString App::temporaryFolderProblem() const
{
    return m_temporaryFolder.problem();
}
