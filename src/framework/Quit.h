#pragma once

class QAction;

namespace framework
{

// Quits through the event loop; the tools and searches still running are stopped on the way,
// and every window and dialog goes.
void requestQuit();

// The quit item's shortcut (Ctrl+Q) works in every modal dialog too: a progress box, the folder
// dialog, a message box. Qt otherwise gives no shortcut of a window blocked by one.
void quitFromDialogs(QAction* quitItem);

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C) quit the same way, so the
// application still cleans up after itself.
void quitOnTerminationSignals();

} // namespace framework
