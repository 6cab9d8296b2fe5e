#include "BackgroundSearch.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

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
constexpr int stopWaitMs = 200;
// Searches whose threads still run, abandoned or not.
std::vector<std::pair<QPointer<QThread>, std::shared_ptr<BackgroundSearch::Job>>> running;
} // namespace

bool searchesRunning()
{
    return !running.empty();
}

void stopAllSearches()
{
    // Every engine call stops at its next step once abandoned, so the wait is short; it is
    // bounded all the same, and a thread still running then ends with the process.
    for (auto& [thread, job] : running)
        job->abandoned = true;
    const QDeadlineTimer deadline(stopWaitMs);
    for (auto& [thread, job] : running)
        if (thread)
            thread->wait(deadline);
    running.clear();
}

BackgroundSearch::BackgroundSearch(const Pattern& pattern, const QString& text, QObject* parent)
    : QObject(parent), m_job(new Job{pattern, text, {}, {}})
{
    QThread* thread = QThread::create(
        [job = m_job] { job->result = findMatches(job->pattern, job->text, job->abandoned); });
    running.emplace_back(thread, m_job);
    connect(thread, &QThread::finished, thread, [thread] {
        std::erase_if(running, [thread](const auto& entry) { return entry.first == thread; });
        thread->deleteLater();
    });
    connect(thread, &QThread::finished, this, [this] {
        if (!m_job->abandoned)
            emit finished(m_job->result);
    });
    thread->start();
}

BackgroundSearch::~BackgroundSearch()
{
    m_job->abandoned = true;
}

void BackgroundSearch::abandon()
{
    m_job->abandoned = true;
    deleteLater();
}

} // namespace find
