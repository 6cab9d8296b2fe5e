#include "HitView.h"

#include "find/PageSearch.h"
#include "pages/mainWindow.h"
#include "pages/text/PageNotice.h"

#include <QPointer>

namespace find::fulltext
{

namespace
{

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
    auto* search = new PageSearch(m_pattern, area, m_match, this);
    // Abandoned with the page, or ended: either way this view is done.
    connect(search, &QObject::destroyed, this, &QObject::deleteLater);
    connect(search, &PageSearch::ended, this,
            [this, area](const SearchResult& result, const QString& problem) {
                if (!problem.isEmpty())
                    pages::text::PageNotice::of(area)->hold(problem);
                // A stopped search cannot tell that the match is gone.
                emit selected(result.count > 0 || result.stoppedAt);
            });
}

} // namespace find::fulltext
