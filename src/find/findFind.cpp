/*
 * Brings the single Search window forward, its field focused for a pattern.
 */
#include "findwindow.h"
#include "pages/mainWindow.h"

bool mainWindow::FindFind_Action()
{
    findwindow* window = findwindow::instance();
    window->show();
    window->raise();
    window->activateWindow();
    window->Search()->setFocus(); // ready for the pattern
    return true;
}
