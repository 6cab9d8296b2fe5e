#pragma once

namespace framework
{

// Quits through the event loop; the tools and searches still running are stopped on the way.
void requestQuit();

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C) quit the same way, so the
// application still cleans up after itself.
void quitOnTerminationSignals();

} // namespace framework
