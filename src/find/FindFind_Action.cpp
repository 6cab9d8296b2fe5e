#include "Handlers.h"
#include "findwindow.h"

namespace find
{

bool FindFind_Action(pages::mainWindow*)
{
    findwindow* window = findwindow::instance();
    window->show();
    window->raise();
    window->activateWindow();
    window->Search()->setFocus(); // ready for the pattern
    return true;
}

} // namespace find
