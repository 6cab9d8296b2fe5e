/*
 * Starts a BackgroundSearch of the area's text as a child of this object. Either finished arrives
 * and show selects, colours and reports, or an edit, another page or the area's end abandons the
 * search. Either way the object deletes itself later.
 */
#include "PageSearch.h"

#include "BackgroundSearch.h"
#include "MatchCount.h"
#include "pages/text/PageArea.h"

namespace find
{

using pages::text::PageArea;

namespace
{
const QColor matchColour(0xff, 0x00, 0x00);
} // namespace

PageSearch::PageSearch(const Pattern& pattern, PageArea* area, std::optional<int> shown,
                       QObject* parent)
    : QObject(parent), m_area(area), m_shown(shown)
{
    // The old colours go at once, so that stale matches are not shown while the search runs.
    area->setMatches({}, matchColour);
    m_search = new BackgroundSearch(pattern, area->text(), this);
    connect(m_search, &BackgroundSearch::finished, this, &PageSearch::show);
    // An edit or another page makes the positions found meaningless.
    connect(area, &PageArea::textEdited, this, &PageSearch::abandon);
    connect(area, &PageArea::pageReplaced, this, &PageSearch::abandon);
    connect(area, &QObject::destroyed, this, &PageSearch::abandon);
}

void PageSearch::abandon()
{
    // At once, not with this object: a result already on its way must not be shown.
    delete m_search;
    // Made null so that a second abandon, such as an edit followed by the area's end, deletes
    // nothing twice.
    m_search = nullptr;
    deleteLater();
}

void PageSearch::show(const SearchResult& result)
{
    // Deleted on return to the event loop, whichever branch below ends this call.
    deleteLater();
    PageArea* area = m_area;
    if (result.stoppedAt) {
        area->select({*result.stoppedAt, 0}); // shows where it stopped
    } else if (!result.coloured.empty() && m_shown) {
        // shown is capped at the last run: asked for 5 with 3 runs, run 2 is selected.
        const int last = int(result.coloured.size()) - 1;
        area->select(result.coloured[size_t(std::min(*m_shown, last))]);
    } else if (result.last) {
        area->select(*result.last);
    } else if (area->textCursor().hasSelection()) {
        // Nothing to show: the page stays where the reader left it.
        QTextCursor cursor = area->textCursor();
        cursor.clearSelection();
        area->setTextCursor(cursor);
    }
    area->setMatches(result.coloured, matchColour);
    // A stopped search tells its problem instead of a count.
    if (result.stoppedAt) {
        emit ended(result, stopProblem(area->text(), result));
        return;
    }
    tellMatchCount(area, result.count);
    emit ended(result, {});
}

QString PageSearch::stopProblem(const QString& page, const SearchResult& result)
{
    const int at = result.stoppedAt.value_or(0);
    const int lineStart = at > 0 ? int(page.lastIndexOf(QLatin1Char('\n'), at - 1)) + 1 : 0;
    const QString where = tr("The search stopped at line %1, column %2; the matches before it "
                             "are coloured.")
                              .arg(QStringView(page).first(lineStart).count(QLatin1Char('\n')) + 1)
                              .arg(at - lineStart + 1);
    // A backtracking limit gets its own words; any other error is told in the engine's.
    return isBacktrackingLimit(result.engineError)
               ? tr("The pattern needs too much backtracking to search this page. %1").arg(where)
               : tr("The search could not go on: %1. %2")
                     .arg(engineMessage(result.engineError), where);
}

} // namespace find
