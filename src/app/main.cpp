#include "App.h"
#include "framework/Dialogs.h"
#include "pages/mainWindow.h"

int main(int argc, char* argv[])
{
    App app(argc, argv);
    app.startUp();
    if (const QString problem = app.temporaryFolderProblem(); !problem.isEmpty()) {
        framework::Dialogs::current().message(nullptr, problem);
        return 1;
    }
    mainWindow::instance();
    return App::exec();
}
