/*
 * Keeps at most one output job per window. The run lives as a child of the window and is made on
 * first use. It holds its job through a QPointer, so the window reads as idle once the job is
 * cleared or destroyed.
 */
#include "OutputRun.h"

#include "ProgressBox.h"

#include <QWidget>

namespace output
{

OutputRun::OutputRun(QWidget* window) : QObject(window), m_window(window) {}

OutputRun* OutputRun::of(QWidget* window)
{
    // Only direct children are searched, so a run belonging to a child widget is never taken for
    // this window's.
    if (auto* run = window->findChild<OutputRun*>(QString(), Qt::FindDirectChildrenOnly))
        return run;
    return new OutputRun(window);
}

bool OutputRun::idle()
{
    if (!m_job)
        return true;
    if (auto* box = m_window->findChild<ProgressBox*>(QString(), Qt::FindDirectChildrenOnly))
        box->show();
    return false;
}

void OutputRun::run(const QString& label, const std::function<void(commands::CommandJob*)>& start,
                    std::function<void(const commands::Result&)> done)
{
    auto* job = new commands::CommandJob(this);
    m_job = job;
    new ProgressBox(job, m_window, label); // told of the end first, so it is gone by then
    connect(job, &commands::CommandJob::finished, this,
            [this, job, done = std::move(done)](const commands::Result& result) {
                // The job is cleared before done is called, so done may start another run.
                m_job.clear();
                job->deleteLater();
                // When Cancel or Esc stops the job, it still finishes, but only its cleanup
                // happens.
                if (result.ending != commands::Result::Ending::Stopped)
                    done(result);
            });
    start(job);
}

} // namespace output
