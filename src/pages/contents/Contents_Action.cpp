/*
 * Opens the contents panel over the main window's page area.
 */
#include "ContentsPanel.h"
#include "pages/mainWindow.h"

namespace pages
{

void mainWindow::showContents()
{
    contents::ContentsPanel::open(editarea());
}

} // namespace pages
