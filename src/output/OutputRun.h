#pragma once

#include "commands/CommandJob.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace output
{

// Runs the print or the save of a window, one at a time: its job, its progress box, and what
// is done with the result. The progress box's Cancel stops the job, and nothing is done then.
class OutputRun : public QObject
{
    Q_OBJECT
  public:
    // The window's run, made when first needed.
    static OutputRun* of(QWidget* window);

    bool running() const { return !m_job.isNull(); }
    // True when nothing runs; otherwise the running one shows its progress box.
    bool idle();
    // Runs a job made by start, with a progress box labelled so; done gets its result unless the
    // job was stopped.
    void run(const QString& label, const std::function<void(commands::CommandJob*)>& start,
             std::function<void(const commands::Result&)> done);

  private:
    explicit OutputRun(QWidget* window);

    QWidget* m_window;
    QPointer<commands::CommandJob> m_job;
};

} // namespace output
