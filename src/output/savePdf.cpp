#include "pages/mainWindow.h"

bool mainWindow::FileSavePdf_Action()
{
    return true;
}
