#pragma once

class QString;
class QWidget;

namespace commands
{
class CommandJob;
}

namespace output
{

// Tells the user about a job that takes a while: after half a second a window-modal progress
// box shows what runs, and its Cancel stops the job by deleting it. The box goes with the job.
// Call it before connecting the job's own finished handler, so the box is gone when that runs.
void showProgress(commands::CommandJob* job, QWidget* window, const QString& label);

} // namespace output
