#include "IndexUpdate.h"
#include "SearchAllPagesWindow.h"
#include "pages/mainWindow.h"

namespace pages
{

void mainWindow::showSearchAllPages()
{
    auto* window = find::allpages::SearchAllPagesWindow::instance();
    window->show();
    window->raise();
    window->activateWindow();
    window->Query()->setFocus();
    window->Query()->selectAll();
    // Using the search brings the index up to date.
    find::allpages::IndexUpdate::instance()->startUnlessRecent();
}

} // namespace pages
