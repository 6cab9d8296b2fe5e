#pragma once

#include "CommandJob.h"

namespace commands
{

// How a command ended and what it said on its error output, for the reader of a message; empty
// when it finished and told nothing.
QString commandReport(const Result& result);

// What went wrong with a command: a first line without the exit status, which means little to a
// reader, then, after a blank line, the report. Empty when it finished.
QString commandProblem(const Result& result);

} // namespace commands
