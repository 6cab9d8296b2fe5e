#include "pages/mainWindow.h"

bool mainWindow::FindFind_Action()
{
    return true;
}
