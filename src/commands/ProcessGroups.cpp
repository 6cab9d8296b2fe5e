#include "ProcessGroups.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <unistd.h>
#include <vector>

namespace commands
{

namespace
{

constexpr int killAfterMs = 1000;
// At the end of the application: how long commands get to end on SIGTERM, and then to be
// reaped after SIGKILL.
constexpr int endingGraceMs = 250;
constexpr int reapingMs = 100;

// A command's process group. Its id is its leader's process id, and stays valid as long as any
// member lives, also after the leader has ended: a child that man left behind is still in it.
struct Group {
    QPointer<QProcess> leader;
    pid_t id = 0;
};

std::vector<Group> groups;
// Groups sent SIGTERM whose SIGKILL is still to come.
std::vector<pid_t> groupsToKill;
// At the end of the application: the groups sent SIGTERM, and until when they may end by
// themselves.
std::vector<pid_t> ending;
QDeadlineTimer endingGrace(QDeadlineTimer::Forever);

// Owns retired processes until they have ended.
QObject* retirement()
{
    static QPointer<QObject> owner;
    if (!owner)
        owner = new QObject(QCoreApplication::instance());
    return owner;
}

bool running(const QProcess* process)
{
    return process && process->state() != QProcess::NotRunning;
}

// Whether any process of the group still runs.
bool lives(pid_t group)
{
    return group > 0 && ::kill(-group, 0) == 0;
}

pid_t groupOf(const QProcess* process)
{
    for (const Group& group : groups)
        if (group.leader == process && group.id > 0)
            return group.id;
    return running(process) ? pid_t(process->processId()) : 0;
}

void signalGroup(pid_t group, int signal)
{
    if (group > 0) // never 0: that would be our own group
        ::kill(-group, signal);
}

void forgetEndedGroups()
{
    std::erase_if(groups,
                  [](const Group& group) { return !running(group.leader) && !lives(group.id); });
}

} // namespace

void runInOwnGroup(QProcess* process)
{
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    forgetEndedGroups();
    groups.push_back({process, 0});
    QObject::connect(process, &QProcess::started, process, [process] {
        for (Group& group : groups)
            if (group.leader == process)
                group.id = pid_t(process->processId());
    });
}

void retire(QProcess* process)
{
    const pid_t group = groupOf(process);
    process->disconnect();
    process->setParent(retirement());
    if (running(process)) {
        // Nobody reads its output any more: a command that writes gets EPIPE instead of
        // blocking.
        process->closeReadChannel(QProcess::StandardOutput);
        process->closeReadChannel(QProcess::StandardError);
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    } else {
        process->deleteLater();
    }
    // Whatever became of the leader: what it started may still run. A group known to be empty
    // is forgotten at once, so that its id, free for the system to give again, is never
    // signalled.
    if (!lives(group)) {
        forgetEndedGroups();
        return;
    }
    signalGroup(group, SIGTERM);
    groupsToKill.push_back(group);
    QTimer::singleShot(killAfterMs, retirement(), [group] {
        signalGroup(group, SIGKILL);
        std::erase(groupsToKill, group);
        forgetEndedGroups();
    });
}

void signalAllCommands()
{
    ending.clear();
    for (const Group& group : groups)
        if (const pid_t id = group.id > 0 ? group.id : groupOf(group.leader); lives(id))
            ending.push_back(id);
    for (pid_t group : ending)
        signalGroup(group, SIGTERM);
    endingGrace = QDeadlineTimer(endingGraceMs);
}

void stopAllCommands()
{
    if (endingGrace.isForever())
        signalAllCommands();
    // The event loop has ended, so waiting here lets no handler run; the wait is short and
    // bounded, and gives man the chance to clean up after itself before SIGKILL. A group whose
    // leader has ended cannot be waited for: it is looked at until it is empty. One bound for
    // all, however many there are.
    for (const Group& group : groups)
        if (running(group.leader))
            group.leader->waitForFinished(int(std::max<qint64>(endingGrace.remainingTime(), 1)));
    while (!endingGrace.hasExpired() && std::any_of(ending.begin(), ending.end(), lives))
        QThread::msleep(5);
    for (pid_t group : ending)
        signalGroup(group, SIGKILL);
    for (pid_t group : groupsToKill)
        signalGroup(group, SIGKILL);
    groupsToKill.clear();
    // Reaped now, a process object is not waited for again when it is destroyed.
    const QDeadlineTimer reaping(reapingMs);
    for (const Group& group : groups)
        if (running(group.leader))
            group.leader->waitForFinished(int(std::max<qint64>(reaping.remainingTime(), 1)));
    forgetEndedGroups();
    endingGrace = QDeadlineTimer(QDeadlineTimer::Forever);
}

} // namespace commands
