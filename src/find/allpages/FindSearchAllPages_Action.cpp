#include "IndexUpdate.h"
#include "SearchAllPagesWindow.h"
#include "pages/mainWindow.h"

namespace pages
{

bool mainWindow::FindSearchAllPages_Action()
{
    auto* window = find::allpages::SearchAllPagesWindow::instance();
    window->show();
    window->raise();
    window->activateWindow();
    window->Query()->setFocus();
    window->Query()->selectAll();
    // Using the search brings the index up to date.
    find::allpages::IndexUpdate::instance()->startUnlessRecent();
    return true;
}

} // namespace pages
