#pragma once

class QProcess;

// Every command runs in a process group of its own, so that stopping it also stops what it
// started (man's groff, troff and grotty, say), and no command outlives the application.
namespace commands
{

// Makes process start as the leader of a new process group and keeps track of it.
void runInOwnGroup(QProcess* process);

// Stops a command nobody waits for any more: SIGTERM to its group at once, SIGKILL a second
// later to whatever is left, also when the command itself has ended and only what it started
// still runs. Takes the process object over, disconnected, and deletes it once ended.
void retire(QProcess* process);

// For the end of the application, first: SIGTERM to every command's group, without waiting, so
// that the tools end while the rest of the application stops.
void signalAllCommands();
// Then: every command still running, and whatever a command left behind in its group, is
// stopped within a fraction of a second of the signal, SIGKILL following SIGTERM for those that
// do not end.
void stopAllCommands();

} // namespace commands
