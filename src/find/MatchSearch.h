#pragma once

#include <QRegularExpression>
#include <functional>
#include <optional>
#include <vector>

namespace find
{

// A run of characters, in the text area's own positions (UTF-16 code units, as QString counts).
struct TextRange {
    int start = 0;
    int length = 0;
    int end() const { return start + length; }
    bool operator==(const TextRange&) const = default;
};

struct Matches {
    std::vector<TextRange> coloured; // the characters of every match, as runs in text order
    std::optional<TextRange> last;   // the last match, even one of zero length
};

// A page is a text of lines: ^ and $ also match at line ends. Case counts, as in grep.
constexpr QRegularExpression::PatternOptions patternOptions = QRegularExpression::MultilineOption;

// Every match of pattern in text. A long search calls yield now and then, so the window can
// repaint; when yield returns false the search is abandoned and nothing is returned.
std::optional<Matches> findMatches(const QString& text, const QRegularExpression& pattern,
                                   const std::function<bool()>& yield);

} // namespace find
