/*
 * Steps through the area's coloured runs by binary search from the current selection.
 */
#include "MatchSteps.h"

#include "MatchCount.h"
#include "pages/text/PageArea.h"

#include <algorithm>

namespace find
{

using pages::text::TextRange;

void stepToMatch(pages::text::PageArea* area, bool forward)
{
    const std::vector<TextRange> matches = area->matches();
    if (matches.empty())
        return;
    const TextRange selection = area->selection();
    auto match = matches.begin();
    if (forward) {
        // The first run that starts at or after the selection's end: with runs at 10 and 40 and
        // 10..15 selected, the run at 40; past the last run, it goes round to the first.
        match = std::lower_bound(matches.begin(), matches.end(), selection.end(),
                                 [](const TextRange& run, int at) { return run.start < at; });
        if (match == matches.end())
            match = matches.begin();
    } else {
        match = std::lower_bound(matches.begin(), matches.end(), selection.start,
                                 [](const TextRange& run, int at) { return run.end() <= at; });
        // The run before the first one ending after the selection's start: with 40..45 selected,
        // the run at 10; none before goes round to the last.
        match = match != matches.begin() ? std::prev(match) : std::prev(matches.end());
    }
    area->select(*match);
    // The place is counted from 1.
    tellMatchPlace(area, int(match - matches.begin()) + 1, int(matches.size()));
}

} // namespace find
