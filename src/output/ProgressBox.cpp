#include "ProgressBox.h"

#include "commands/CommandJob.h"

#include <QProgressBar>

namespace output
{

namespace
{
constexpr int quietMs = 500;
} // namespace

ProgressBox::ProgressBox(commands::CommandJob* job, QWidget* window, const QString& label)
    : QProgressDialog(label, tr("Cancel"), 0, 0, window)
{
    setWindowModality(Qt::WindowModal);
    setAccessibleName(label);
    // The bar only moves to and fro: its name says what it waits for.
    auto* bar = new QProgressBar(this);
    bar->setAccessibleName(label);
    bar->setTextVisible(false);
    setBar(bar);
    setMinimumDuration(quietMs);
    setAutoReset(false);
    setValue(0); // starts the wait before the box appears
    connect(this, &QProgressDialog::canceled, job, &commands::CommandJob::stop);
    connect(this, &QDialog::rejected, job, &commands::CommandJob::stop); // Esc
    // Gone at once: a message about the job's end may follow in a loop of its own, where a
    // deferred deletion would wait, and the box must not appear over it.
    const auto dismiss = [this] {
        reset(); // stops the wait before it appears
        hide();
        deleteLater();
    };
    connect(job, &QObject::destroyed, this, dismiss);
    connect(job, &commands::CommandJob::finished, this, dismiss);
}

} // namespace output
