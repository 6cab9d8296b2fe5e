#pragma once

#include "find/Pattern.h"
#include "pages/text/Page.h"

#include <QStringList>
#include <atomic>
#include <optional>
#include <vector>

namespace find::allpages
{

using pages::text::TextRange;

// A line of a page that holds matches, and where they are in it.
struct MatchLine {
    QString text;
    std::vector<TextRange> marks; // in the line's text
    int match = 0;                // the page's coloured match to select, counted from 0
};

// Words typed to search every page: each is a run of letters and digits, or several joined by
// other characters ("respawn-pane" is "respawn" followed by "pane"), told apart as the index
// tells them, without regard to case. The same words are found in a page's text, with a word
// that man hyphenated at a line end whole.
class WordQuery
{
  public:
    explicit WordQuery(const QString& typed);

    bool isEmpty() const { return m_phrases.isEmpty(); }
    // One phrase for each typed word, its parts joined by blanks.
    const QStringList& phrases() const { return m_phrases; }
    // Matches any of the words in a page's text.
    const Pattern& pattern() const { return m_pattern; }

    // The line that holds the most of the words, the first of those; none when no word is there.
    std::optional<MatchLine> bestLine(const QString& text, const std::atomic_bool& abandoned) const;

  private:
    QStringList m_phrases;
    Pattern m_pattern;
    std::vector<Pattern> m_wordPatterns;
};

// The line of text around a match, with the coloured runs in it; match is the run's number.
MatchLine lineAround(const QString& text, const std::vector<TextRange>& coloured, int match,
                     TextRange selected);

} // namespace find::allpages
