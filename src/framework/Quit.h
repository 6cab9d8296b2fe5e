#pragma once

namespace framework
{

// Quits through the event loop. Work that waits in a loop of its own (a running command, a
// search) asks quitRequested() and stops, so the request is never lost.
void requestQuit();
bool quitRequested();

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C) quit the same way, so the
// application still cleans up after itself.
void quitOnTerminationSignals();

} // namespace framework
