#pragma once

namespace pages
{
class mainWindow;
}

namespace find
{

// The main window's Find: the find window, ready for a pattern.
bool FindFind_Action(pages::mainWindow* window);
// F3 and Shift+F3: the next or the previous match of the last Find in the window's page.
bool FindSteps_Action(pages::mainWindow* window, bool forward);

} // namespace find
