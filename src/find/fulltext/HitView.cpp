#include "HitView.h"

#include "find/BackgroundSearch.h"
#include "find/MatchCount.h"
#include "pages/mainWindow.h"

namespace find::fulltext
{

namespace
{

// Find's own colour for matches.
const QColor matchColour(0xff, 0x00, 0x00);

QPointer<HitView> current;

} // namespace

HitView::HitView(QObject* window, const Pattern& pattern, int match)
    : QObject(window), m_pattern(pattern), m_match(match)
{
}

HitView* HitView::show(const Hit& hit, const Pattern& pattern)
{
    delete current;
    pages::mainWindow* window = pages::mainWindow::instance();
    auto* view = new HitView(window, pattern, hit.line.match);
    current = view;
    // A View that fails or is stopped shows no page of this hit: its matches are not looked for.
    connect(
        window, &pages::mainWindow::pageShown, view, [view] { view->m_shown = true; },
        Qt::SingleShotConnection);
    // A page that defines the words opens at the definition, as its address names it.
    const bool atEntry = !hit.entry.isEmpty() && !hit.entry.contains(QLatin1Char('#')) &&
                         !hit.words.contains(QLatin1Char('/'));
    window->viewPage(atEntry ? hit.page + QLatin1Char('#') + hit.entry : hit.words);
    window->whenPageComplete([view = QPointer(view)] {
        if (view)
            view->pageComplete();
    });
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
    return view;
}

void HitView::pageComplete()
{
    if (!m_shown) {
        deleteLater();
        return;
    }
    pages::text::PageArea* area = pages::mainWindow::instance()->editarea();
    m_search = new BackgroundSearch(m_pattern, area->text(), this);
    // An edit or another page makes the positions found meaningless.
    connect(area, &pages::text::PageArea::textEdited, this, &QObject::deleteLater);
    connect(area, &pages::text::PageArea::pageReplaced, this, &QObject::deleteLater);
    connect(m_search, &BackgroundSearch::finished, this, [this, area](const SearchResult& result) {
        area->setMatches(result.coloured, matchColour);
        if (!result.coloured.empty())
            area->select(
                result.coloured[size_t(std::min(m_match, int(result.coloured.size()) - 1))]);
        else if (result.last)
            area->select(*result.last);
        tellMatchCount(area, result.count);
        emit selected(result.count > 0);
        deleteLater();
    });
}

} // namespace find::fulltext
