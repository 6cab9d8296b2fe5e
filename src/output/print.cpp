#include "pages/mainWindow.h"

bool mainWindow::FilePrint_Action()
{
    return true;
}
