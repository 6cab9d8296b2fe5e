#include "App.h"

#include "EnglishPlurals.h"
#include "MainMenuBar.h"
#include "commands/CommandJob.h"
#include "commands/ProcessGroups.h"
#include "find/Handlers.h"
#include "find/fulltext/SearchAllPagesWindow.h"
#include "framework/Background.h"
#include "output/Handlers.h"
#include "pages/allpages/AllPagesWindow.h"
#include "pages/mainWindow.h"

#include <malloc.h>

namespace app
{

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
    installEnglishPlurals(this);
    stopAtQuit(*this);
    // What the tools leave in their temporary folder goes with the application's own.
    commands::setTemporaryFolder(temporaryFolder());
    pages::mainWindow::setFeatures({
        .savePdf = output::FileSavePdf_Action,
        .print = output::FilePrint_Action,
        .find = find::FindFind_Action,
        .stepToMatch = find::FindSteps_Action,
        .allPages =
            [](pages::mainWindow* window) { pages::allpages::AllPagesWindow::open(window); },
        .searchAllPages = [](pages::mainWindow*) { find::fulltext::SearchAllPagesWindow::open(); },
    });
}

void App::stopAtQuit(QCoreApplication& application)
{
    // Every tool's group is signalled first, and the work beside the windows told to stop, so
    // that what each takes to end overlaps; then each is waited for.
    connect(&application, &QCoreApplication::aboutToQuit, commands::signalAllCommands);
    connect(&application, &QCoreApplication::aboutToQuit, framework::Background::stopAll);
    connect(&application, &QCoreApplication::aboutToQuit, commands::stopAllCommands);
}

void App::startUp()
{
    MainMenuBar::instance();
    menuHandlers().add(QStringLiteral("HelpAbout"), [this] { return HelpAbout_Action(); });
}

} // namespace app
