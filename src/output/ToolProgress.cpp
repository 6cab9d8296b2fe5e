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
    QObject::connect(job, &QObject::destroyed, progress, &QObject::deleteLater);
    QObject::connect(job, &commands::CommandJob::finished, progress, [progress] {
        // The job's own handler may open a message box and wait there, where a deferred
        // delete never comes and the box's timer would still show it over the message.
        progress->reset();
        progress->deleteLater();
    });
}

} // namespace output
