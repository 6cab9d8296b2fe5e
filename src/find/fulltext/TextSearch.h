#pragma once

#include "Expected.h"
#include "WordQuery.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <memory>

namespace find::fulltext
{

// A page found, with the line to show.
struct Hit {
    QString page; // "ls(1)"
    QString words;
    QString description;
    MatchLine line;
    // The term the page defines that holds the words, where the page opens; empty for a mention.
    QString entry;
};

// How a search ended.
struct SearchEnd {
    // Pages found, and of those, listed: words list the most relevant only.
    int pages = 0;
    int listed = 0;
    // Pages whose search the engine gave up (too much backtracking).
    int unfinished = 0;
    // Why the index could not be read; none when it could.
    std::optional<IndexProblem> problem;
    // Why nothing was searched: the query holds no word, is too long, or is no pattern the
    // engine can search (told in the pattern's words).
    enum class Refusal { None, NoWords, TooLong, Pattern };
    Refusal refusal = Refusal::None;
    QString patternProblem;
};

// A search of every page's text in a thread of its own, reading the index as it stands, also
// while an update writes it. The query too is read and compiled there: none holds the window. Words
// find the pages holding every word, most relevant first, and list the first thousand; an
// expression (PCRE2, as Find) finds every page with a match, in the order the index holds them.
// Pages found are handed over as they come. Destroying the object abandons the search within a
// fraction of a second, and so does the application's quit.
class TextSearch : public QObject
{
    Q_OBJECT
  public:
    // Words longer than this are no query but a paste gone wrong; as many words would each be
    // looked for in every page found.
    static constexpr qsizetype mostWordsLength = 1000;

    TextSearch(const QString& query, bool byWords, QObject* parent);
    ~TextSearch() override;

  signals:
    // The pattern that finds the matches in the pages found, before the first of them.
    void compiled(const find::Pattern& pattern);
    void found(const QList<find::fulltext::Hit>& hits);
    void finished(const find::fulltext::SearchEnd& end);

  public:
    struct Job;

  private:
    template <class Search> void start(Search search);
    // Hands the pages ready over now, or a little later when a hand-over was just made.
    void handOverSoon();
    void handOver();

    std::shared_ptr<Job> m_job;
    bool m_compiledTold = false;
    QElapsedTimer m_handedAt;
    bool m_handOverDue = false;
};

// Whether the thread of any search still runs, abandoned or not.
bool textSearchesRunning();

} // namespace find::fulltext
