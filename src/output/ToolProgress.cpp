#include "ToolProgress.h"

#include "commands/CommandJob.h"

#include <QProgressDialog>

namespace output
{

namespace
{
constexpr int quietMs = 500;
} // namespace

void showProgress(commands::CommandJob* job, QWidget* window, const QString& label)
{
    auto* progress = new QProgressDialog(label, QObject::tr("Cancel"), 0, 0, window);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(quietMs);
    progress->setAutoReset(false);
    progress->setValue(0); // starts the wait before the box appears
    QObject::connect(progress, &QProgressDialog::canceled, job, &QObject::deleteLater);
    QObject::connect(progress, &QDialog::rejected, job, &QObject::deleteLater); // Esc
    // Gone at once: a message about the job's end may follow in a loop of its own, where a
    // deferred deletion would wait, and the box must not appear over it.
    const auto dismiss = [progress] {
        progress->reset(); // stops the wait before it appears
        progress->hide();
        progress->deleteLater();
    };
    QObject::connect(job, &QObject::destroyed, progress, dismiss);
    QObject::connect(job, &commands::CommandJob::finished, progress, dismiss);
}

} // namespace output
