/*
 * Steps the selection in the window's edit area to a neighbouring match.
 */
#include "Handlers.h"
#include "MatchSteps.h"
#include "pages/mainWindow.h"

namespace find
{

bool FindSteps_Action(pages::mainWindow* window, bool forward)
{
    stepToMatch(window->editarea(), forward);
    return true;
}

} // namespace find
