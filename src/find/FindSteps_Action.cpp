#include "MatchSteps.h"
#include "pages/mainWindow.h"

namespace pages
{

bool mainWindow::FindNext_Action()
{
    find::stepToMatch(editarea(), true);
    return true;
}

bool mainWindow::FindPrevious_Action()
{
    find::stepToMatch(editarea(), false);
    return true;
}

} // namespace pages
