/*
 * Keeps man -w answers keyed by "section name". The first call for a key starts a job and returns
 * nothing; later calls before its answer also return nothing without a new job. When the job
 * finishes, the answer is stored and answered() is emitted. Keys stay in m_asked, so each is asked
 * once.
 */
#include "PageChecks.h"

#include "commands/CommandJob.h"
#include "commands/CommandLines.h"

namespace pages::navigation
{

PageChecks::PageChecks(QObject* parent) : QObject(parent) {}

std::optional<bool> PageChecks::found(const QString& name, const QString& section)
{
    const QString key = section + QLatin1Char(' ') + name;
    if (const auto answer = m_answers.constFind(key); answer != m_answers.constEnd())
        return *answer;
    if (m_asked.contains(key))
        return std::nullopt;
    m_asked.insert(key);
    auto* job = new commands::CommandJob(this);
    connect(job, &commands::CommandJob::finished, this,
            [this, job, key, name, section](const commands::Result& result) {
                job->deleteLater();
                m_answers.insert(key, result.succeeded());
                emit answered(name, section, result.succeeded());
            });
    job->start(commands::whereCommand(name, section));
    return std::nullopt;
}

} // namespace pages::navigation
