#pragma once

#include <QProgressDialog>

namespace commands
{
class CommandJob;
}

namespace output
{

// Tells the user about a job that takes a while: after half a second a window-modal box shows
// what runs, and its Cancel (or Esc) stops the job. The box goes the moment the job ends, before
// anything else is told about that end.
class ProgressBox : public QProgressDialog
{
    Q_OBJECT
  public:
    ProgressBox(commands::CommandJob* job, QWidget* window, const QString& label);
};

} // namespace output
