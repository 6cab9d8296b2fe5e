#pragma once

#include "commands/CommandJob.h"

namespace pages::view
{

// man runs for the page named on the command line while the window that shows it is being
// built, so the first text does not wait for start-up and man one after the other. The job is
// taken by the View of that very command before the event loop first runs, and so has read
// nothing yet when its new owner sets its sinks.
void startEarly(const commands::Command& command);
// The job startEarly() began for this command, now the caller's; null when there is none. One
// begun for another command (the window's width asked for other columns) is stopped.
commands::CommandJob* takeEarly(const commands::Command& command, QObject* owner);

} // namespace pages::view
