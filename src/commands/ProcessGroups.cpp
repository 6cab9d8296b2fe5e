#include "ProcessGroups.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <unistd.h>
#include <vector>

namespace commands
{

namespace
{

constexpr int killAfterMs = 1000;
// At the end of the application: how long commands get to end on SIGTERM.
constexpr int endingGraceMs = 250;

std::vector<QPointer<QProcess>> processes;
// Groups sent SIGTERM whose SIGKILL is still to come.
std::vector<pid_t> groupsToKill;

// Owns retired processes until they have ended.
QObject* retirement()
{
    static QPointer<QObject> owner;
    if (!owner)
        owner = new QObject(QCoreApplication::instance());
    return owner;
}

pid_t groupOf(const QProcess* process)
{
    return process->state() == QProcess::NotRunning ? 0 : pid_t(process->processId());
}

void signalGroup(pid_t group, int signal)
{
    if (group > 0) // never 0: that would be our own group
        ::kill(-group, signal);
}

} // namespace

void runInOwnGroup(QProcess* process)
{
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    std::erase_if(processes, [](const QPointer<QProcess>& known) { return known.isNull(); });
    processes.emplace_back(process);
}

void retire(QProcess* process)
{
    process->disconnect();
    process->setParent(retirement());
    const pid_t group = groupOf(process);
    if (group == 0) {
        process->deleteLater();
        return;
    }
    // Nobody reads its output any more: a command that writes gets EPIPE instead of blocking.
    process->closeReadChannel(QProcess::StandardOutput);
    process->closeReadChannel(QProcess::StandardError);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    signalGroup(group, SIGTERM);
    groupsToKill.push_back(group);
    QTimer::singleShot(killAfterMs, retirement(), [group] {
        signalGroup(group, SIGKILL);
        std::erase(groupsToKill, group);
    });
}

void stopAllCommands()
{
    std::vector<std::pair<QPointer<QProcess>, pid_t>> running;
    for (const QPointer<QProcess>& process : processes)
        if (process && groupOf(process) > 0)
            running.emplace_back(process, groupOf(process));
    for (const auto& [process, group] : running)
        signalGroup(group, SIGTERM);
    // The event loop has ended, so waiting here lets no handler run; the wait is short and
    // bounded, and gives man the chance to clean up after itself before SIGKILL.
    const QDeadlineTimer grace(endingGraceMs);
    for (const auto& [process, group] : running)
        if (process)
            process->waitForFinished(int(std::max<qint64>(grace.remainingTime(), 1)));
    for (const auto& [process, group] : running)
        signalGroup(group, SIGKILL);
    for (pid_t group : groupsToKill)
        signalGroup(group, SIGKILL);
    groupsToKill.clear();
    // Reaped now, a process object is not waited for again when it is destroyed.
    for (const auto& [process, group] : running)
        if (process)
            process->waitForFinished(100);
}

} // namespace commands
