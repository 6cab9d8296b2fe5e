#pragma once

#include "Pattern.h"
#include "pages/text/Page.h"

#include <atomic>
#include <optional>
#include <vector>

namespace find
{

using pages::text::TextRange;

struct SearchResult {
    std::vector<TextRange> coloured; // the characters of every match, as runs in text order
    std::optional<TextRange> last;   // the last match, even one of zero length
    int count = 0;                   // every match, touching and empty ones included
    // Where the engine gave up, and its error code; no stop when the search is complete.
    std::optional<int> stoppedAt;
    int engineError = 0;
};

// Every match of pattern in text, found as QRegularExpression::globalMatch would find them. Stops
// early, with what it found so far, when abandoned becomes true.
SearchResult findMatches(const Pattern& pattern, const QString& text,
                         const std::atomic_bool& abandoned);

// Whether an engine error means that the pattern needs more backtracking than the engine allows.
bool isBacktrackingLimit(int engineError);

} // namespace find
