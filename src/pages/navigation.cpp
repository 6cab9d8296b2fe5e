#include "PageAddress.h"
#include "PageCompleter.h"
#include "PageHistory.h"
#include "PageIndex.h"
#include "PageLinks.h"
#include "mainWindow.h"

// Ways to a page besides typing its name: the page's references, the history, drops, and names
// offered while typing.
void mainWindow::addNavigation()
{
    auto* index = new pages::PageIndex(this);
    auto* history = new pages::PageHistory(this);
    auto* links = new pages::PageLinks(editarea(), index);
    connect(links, &pages::PageLinks::pageFollowed, history, &pages::PageHistory::view);
    auto* drops = new pages::PageDrops(this, {ManPageField(), editarea()->viewport()});
    connect(drops, &pages::PageDrops::dropped, history, &pages::PageHistory::view);
    new pages::PageCompleter(ManPageField(), index);
    // A shown page's references are links only to installed pages.
    connect(this, &mainWindow::pageShown, index, &pages::PageIndex::load);
}

void mainWindow::viewPageNamed(const QString& words)
{
    findChild<pages::PageHistory*>()->view(words);
}
