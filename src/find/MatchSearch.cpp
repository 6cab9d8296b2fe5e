#include "MatchSearch.h"

#include <QElapsedTimer>

namespace find
{

namespace
{
// Checking the clock on every match would cost more than the matching.
constexpr int matchesBetweenClockChecks = 4096;
constexpr qint64 millisecondsBetweenYields = 50;
} // namespace

std::optional<Matches> findMatches(const QString& text, const QRegularExpression& pattern,
                                   const std::function<bool()>& yield)
{
    Matches matches;
    QElapsedTimer sinceYield;
    sinceYield.start();
    int untilClockCheck = matchesBetweenClockChecks;
    // globalMatch moves past a match of zero length, so such patterns end too.
    QRegularExpressionMatchIterator iterator = pattern.globalMatch(text);
    while (iterator.hasNext()) {
        const QRegularExpressionMatch match = iterator.next();
        const TextRange range{int(match.capturedStart()), int(match.capturedLength())};
        // Matches that touch make one coloured run: "." on a large page would otherwise
        // keep a range for every character.
        if (range.length > 0 && !matches.coloured.empty() &&
            matches.coloured.back().end() == range.start)
            matches.coloured.back().length += range.length;
        else if (range.length > 0)
            matches.coloured.push_back(range);
        matches.last = range;
        if (--untilClockCheck == 0) {
            untilClockCheck = matchesBetweenClockChecks;
            if (sinceYield.elapsed() >= millisecondsBetweenYields) {
                if (!yield())
                    return std::nullopt;
                sinceYield.restart();
            }
        }
    }
    return matches;
}

} // namespace find
