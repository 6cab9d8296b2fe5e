#include "App.h"

#include "MainMenuBar.h"
#include "commands/ToolProcesses.h"
#include "find/MatchSearch.h"

#include <QDir>
#include <QIcon>

App::App(int& argc, char** argv)
    : framework::Application(argc, argv),
      m_temporaryFolder(QDir::tempPath() + QStringLiteral("/tarvelle-XXXXXX"))
{
    setApplicationName(QStringLiteral("Tarvelle"));
    setApplicationVersion(QStringLiteral(TARVELLE_VERSION));
    // Sharp at every scale: the largest picture that fits is used.
    QIcon icon;
    for (const char* file : {":/icoman.png", ":/tarvelle-128.png", ":/tarvelle-256.png"})
        icon.addFile(QLatin1String(file));
    setWindowIcon(icon);
    connect(this, &QCoreApplication::aboutToQuit, find::stopAllSearches);
    connect(this, &QCoreApplication::aboutToQuit, commands::stopAllTools);
}

App::~App() = default;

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
    if (m_temporaryFolder.isValid())
        return {};
    return tr("Tarvelle cannot create its temporary folder in %1: %2")
        .arg(QDir::tempPath(), m_temporaryFolder.errorString());
}
