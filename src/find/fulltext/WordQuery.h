#pragma once

#include "find/Pattern.h"
#include "pages/text/Page.h"

#include <QRegularExpression>
#include <QStringList>
#include <atomic>
#include <optional>
#include <vector>

namespace find::fulltext
{

using pages::text::TextRange;

// A line of a page that holds matches, and where they are in it.
struct MatchLine {
    QString text;
    std::vector<TextRange> marks; // in the line's text
    int match = 0;                // the page's coloured match to select, counted from 0
};

// What a search by words asks of the index.
struct WordsAsked {
    // The full-text query (FTS5), every typed word quoted: the engine's own syntax typed is
    // searched as the words it is.
    QString match;
    // The words typed, in lower case: a page named one of them is about them, and a family of
    // generated pages whose names start with one of them is asked for.
    QStringList words;
    // The words typed in a row: a page that defines a term starting so defines them.
    QString term;
};

// Words typed to search every page, as a reader means them. A word is a run of letters and
// digits, or several joined by one of "-._:/'" ("respawn-pane" is "respawn" followed by "pane"),
// told apart without regard to case, and it finds its plural or singular too ("directory",
// "directories"). The last word, while typed, also finds the words it starts. A word with other
// characters ("C++", "--preserve-root", "/etc/fstab", "2>&1", "-l") and words in double quotes
// ("exit status") are found only where the page's text holds them so; an option typed after a
// word ("ls -l") is found near it. The same words are found
// in a page's text, with a word that man hyphenated at a line end whole.
class WordQuery
{
  public:
    explicit WordQuery(const QString& typed);

    bool isEmpty() const { return m_terms.empty(); }
    const WordsAsked& asked() const { return m_asked; }
    // Matches any of the words in a page's text.
    const Pattern& pattern() const { return m_pattern; }
    // Whether the index's words are enough, or a page found must be read to tell.
    bool exact() const;
    // Whether a page's text holds the words as typed; the index has found their letters there.
    bool heldBy(const QString& text) const;
    // Of the terms a page defines (one a line, a table's after a tab), the first that is the
    // words typed, else the first that holds every word; empty if none.
    QString definedIn(const QString& terms) const;

    // The line that holds the most of the words, the first of those, past the page's header
    // and before its footer; the line that defines them (term) before any other. None when no
    // line holds a word.
    std::optional<MatchLine> bestLine(const QString& text, const std::atomic_bool& abandoned,
                                      const QString& term = {}) const;

  private:
    // A word typed, or the words of a phrase in double quotes.
    struct Term {
        QString pattern;
        bool exact = false;
        QRegularExpression expression;
    };

    std::vector<Term> m_terms;
    WordsAsked m_asked;
    Pattern m_pattern;
    std::vector<Pattern> m_wordPatterns;
};

// Whether a term a page defines ("--preserve-root[=all]", "respawn-pane [-k]...") is the one
// typed ("--preserve-root", "respawn-pane"), in any case.
bool definesTerm(QStringView defined, const QString& term);

// What a page's text says where it defines the term: the line that starts with it and the lines
// below it indented deeper, blanks made single; empty if no line does.
QString definitionOf(QStringView text, const QString& term);

// The line of text around a match, with the coloured runs in it; match is the run's number. A
// long line is cut at blanks.
MatchLine lineAround(const QString& text, const std::vector<TextRange>& coloured, int match,
                     TextRange selected);

} // namespace find::fulltext
