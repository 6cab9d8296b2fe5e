#include "App.h"
#include "framework/Dialogs.h"
#include "framework/Quit.h"
#include "pages/mainWindow.h"

int main(int argc, char* argv[])
{
    App app(argc, argv);
    app.startUp();
    if (const QString problem = app.temporaryFolderProblem(); !problem.isEmpty()) {
        framework::Dialogs::current().message(nullptr, framework::Dialogs::Kind::Warning, problem);
        return 1;
    }
    framework::quitOnTerminationSignals();
    mainWindow::instance();
    return App::exec();
}
