#include "App.h"
#include "CommandLine.h"
#include "IndexCommand.h"
#include "commands/CommandLines.h"
#include "find/fulltext/IndexUpdate.h"
#include "framework/Dialogs.h"
#include "framework/Quit.h"
#include "pages/icoman.h"
#include "pages/mainWindow.h"
#include "pages/navigation/PageAddress.h"
#include "pages/view/EarlyStart.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    // The whole command line is read here, before the windowing system is reached: help, version
    // and faults need no display, and Qt, which would take its own options out of the words
    // (even after "--"), is given the program's name alone. Its QT_* variables still apply.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const app::CommandLine commandLine = app::readCommandLine(arguments);
    if (commandLine.reply == app::CommandLine::Reply::Answered) {
        std::fputs(commandLine.message.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (commandLine.reply == app::CommandLine::Reply::Wrong) {
        std::fputs(commandLine.message.toLocal8Bit().constData(), stderr);
        return 2;
    }
    if (commandLine.reply == app::CommandLine::Reply::UpdateIndex)
        return app::updateIndex(argv[0], commandLine.system);

    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    app::App app(qtArgc, qtArgv);
    app.startUp();
    if (const QString problem = app.temporaryFolderProblem(); !problem.isEmpty()) {
        pages::setWindowIcons();
        framework::Dialogs::current().message(nullptr, framework::Dialogs::Kind::Warning, problem);
        return 1;
    }
    framework::quitOnTerminationSignals();
    if (!commandLine.page.isEmpty())
        if (const auto words =
                pages::navigation::viewWords(pages::navigation::placeIn(commandLine.page).address))
            // At man's own width, which the page area fits unless the screen is small or the
            // page zoomed: then the View starts man anew at the width that fits.
            pages::view::startEarly(commands::pageCommand(*words));
    pages::mainWindow* window = pages::mainWindow::instance();
    find::fulltext::IndexUpdate::startAfterFirstPage(window);
    if (!commandLine.page.isEmpty())
        window->viewPage(commandLine.page);
    return app::App::exec();
}
