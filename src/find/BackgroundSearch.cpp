/*
 * Runs findMatches in a named background thread on a Job that the thread's work and this object
 * share. The Job holds copies of the pattern and text, the abandoned flag the engine checks, and
 * the result that finished carries back.
 */
#include "BackgroundSearch.h"

#include "framework/Background.h"

namespace find
{

struct BackgroundSearch::Job {
    Pattern pattern;
    QString text;
    std::atomic_bool abandoned = false;
    SearchResult result;
};

namespace
{
const QString threadName = QStringLiteral("find");
} // namespace

bool searchesRunning()
{
    return framework::Background::running(threadName);
}

BackgroundSearch::BackgroundSearch(const Pattern& pattern, const QString& text, QObject* parent)
    : QObject(parent), m_job(new Job{pattern, text, {}, {}})
{
    // Every engine call stops at its next step once abandoned.
    framework::Background::run(
        threadName, this, std::shared_ptr<std::atomic_bool>(m_job, &m_job->abandoned),
        [job = m_job] { job->result = findMatches(job->pattern, job->text, job->abandoned); },
        [this] { emit finished(m_job->result); });
}

BackgroundSearch::~BackgroundSearch()
{
    // The thread's closure holds its own reference to the Job, so the Job outlives this object;
    // only the flag is set here.
    m_job->abandoned = true;
}

void BackgroundSearch::abandon()
{
    m_job->abandoned = true;
    deleteLater();
}

} // namespace find
