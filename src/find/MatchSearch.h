#pragma once

#include "Pattern.h"
#include "pages/PageFormats.h"

#include <QObject>
#include <atomic>
#include <optional>
#include <vector>

namespace find
{

using pages::TextRange;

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

// A search that runs beside the event loop, so that no pattern, however slow, stops the windows
// from answering. Destroying the object abandons the search: its thread stops within a fraction
// of a second and cleans up after itself.
class BackgroundSearch : public QObject
{
    Q_OBJECT
  public:
    BackgroundSearch(const Pattern& pattern, const QString& text, QObject* parent);
    ~BackgroundSearch() override;

    // Stops the search; finished will not be emitted, and the object goes soon.
    void abandon();

  signals:
    void finished(const find::SearchResult& result);

  public:
    struct Job;

  private:
    std::shared_ptr<Job> m_job;
};

// Whether the thread of any search still runs, abandoned or not.
bool searchesRunning();

// Stops every search still running and waits for its thread, which takes a fraction of a
// second at most: for the end of the application.
void stopAllSearches();

} // namespace find
