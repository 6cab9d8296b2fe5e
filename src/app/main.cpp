#include "App.h"
#include "CommandLine.h"
#include "find/allpages/IndexUpdate.h"
#include "framework/Dialogs.h"
#include "framework/Quit.h"
#include "pages/icoman.h"
#include "pages/mainWindow.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    // Help and version are answered before the windowing system is reached, so they need no
    // display. Other faults wait for the application object, which takes its own options out.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (const auto early = app::readCommandLine(arguments);
        early.reply == app::CommandLine::Reply::Answered) {
        std::fputs(early.message.toLocal8Bit().constData(), stdout);
        return 0;
    }

    app::App app(argc, argv);
    const app::CommandLine commandLine = app::readCommandLine(app::App::arguments());
    if (commandLine.reply == app::CommandLine::Reply::Wrong) {
        std::fputs(commandLine.message.toLocal8Bit().constData(), stderr);
        return 2;
    }
    app.startUp();
    if (const QString problem = app.temporaryFolderProblem(); !problem.isEmpty()) {
        pages::setWindowIcons();
        framework::Dialogs::current().message(nullptr, framework::Dialogs::Kind::Warning, problem);
        return 1;
    }
    framework::quitOnTerminationSignals();
    pages::mainWindow* window = pages::mainWindow::instance();
    find::allpages::IndexUpdate::startAfterFirstPage(window);
    if (!commandLine.page.isEmpty())
        // Once the event loop runs, so the window is up before man is.
        QMetaObject::invokeMethod(
            window, [window, page = commandLine.page] { window->viewPage(page); },
            Qt::QueuedConnection);
    return app::App::exec();
}
