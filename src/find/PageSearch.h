#pragma once

#include "MatchSearch.h"

#include <QObject>
#include <QPointer>
#include <optional>

namespace pages::text
{
class PageArea;
}

namespace find
{

class BackgroundSearch;

// Finds a pattern in the page an area shows, beside the event loop; then colours every match,
// selects the one to show and tells in the page's corner how many there are. An edit of the
// page, another page or the area's end abandons it, as deleting it does. It goes once it has
// ended or been abandoned.
class PageSearch : public QObject
{
    Q_OBJECT
  public:
    // shown is the coloured match to select, counted from 0 (the last there is, when there are
    // fewer); without it, the last match.
    PageSearch(const Pattern& pattern, pages::text::PageArea* area, std::optional<int> shown,
               QObject* parent);

  signals:
    // The matches are coloured and one is selected, and the count is told; or the search
    // stopped, the matches before the stop are coloured and the cursor is put there: problem
    // says where and why, for the reader (empty when the whole page was searched).
    void ended(const find::SearchResult& result, const QString& problem);

  private:
    void show(const SearchResult& result);
    void abandon();
    static QString stopProblem(const QString& page, const SearchResult& result);

    QPointer<pages::text::PageArea> m_area;
    std::optional<int> m_shown;
    BackgroundSearch* m_search;
};

} // namespace find
