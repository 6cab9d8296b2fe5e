#pragma once

#include "MatchSearch.h"

#include <QObject>
#include <memory>

namespace find
{

// A search that runs beside the event loop, so that no pattern, however slow, stops the windows
// from answering. Destroying the object abandons the search: its thread stops within a fraction
// of a second and cleans up after itself. The application's quit abandons it too.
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

} // namespace find
