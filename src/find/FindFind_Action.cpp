#include "findwindow.h"
#include "pages/mainWindow.h"

namespace pages
{

bool mainWindow::FindFind_Action()
{
    find::findwindow* window = find::findwindow::instance();
    window->show();
    window->raise();
    window->activateWindow();
    window->Search()->setFocus(); // ready for the pattern
    return true;
}

} // namespace pages
