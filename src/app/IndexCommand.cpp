#include "IndexCommand.h"

#include "App.h"
#include "EnglishPlurals.h"
#include "find/fulltext/IndexUpdate.h"
#include "find/fulltext/TextIndex.h"
#include "framework/Quit.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <linux/ioprio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace app
{

namespace
{

// Idle as man-db's daily service is (Nice=19, IOSchedulingClass=idle), also when started by
// hand: the threads and processes started later inherit it. The service adds the idle
// scheduling policy, which leaves the run even less of a busy machine.
void runIdle()
{
    setpriority(PRIO_PROCESS, 0, 19);
    syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, 0, IOPRIO_PRIO_VALUE(IOPRIO_CLASS_IDLE, 0));
}

int failWith(const QString& reason)
{
    std::fputs(QStringLiteral("tarvelle: %1\n").arg(reason).toLocal8Bit().constData(), stderr);
    return 1;
}

} // namespace

int updateIndex(const char* program, bool system)
{
    runIdle();
    // No windowing system is reached: a service has no display.
    int argc = 1;
    char* argv[] = {const_cast<char*>(program), nullptr};
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarvelle"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVELLE_VERSION));
    installEnglishPlurals(&application);
    // As the window's program quits: the tools' groups are signalled, the index's writer
    // commits what it holds, then the tools are waited for.
    App::stopAtQuit(application);
    using find::fulltext::IndexUpdate;
    IndexUpdate* update = IndexUpdate::instance();
    framework::quitOnTerminationSignals();
    update->setScope(system ? IndexUpdate::Scope::System : IndexUpdate::Scope::User);
    bool ended = false;
    // Queued: an update that found the index damaged, or pages changed meanwhile, starts again
    // right after its end.
    QObject::connect(
        update, &IndexUpdate::ended, &application,
        [&ended, update] {
            if (update->progress().running)
                return;
            ended = true;
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
    QTimer::singleShot(0, update, &IndexUpdate::start);
    QCoreApplication::exec();
    const QString path =
        system ? find::fulltext::TextIndex::systemPath() : find::fulltext::TextIndex::defaultPath();
    if (!ended)
        return failWith(QCoreApplication::translate(
                            "IndexCommand", "stopped; what %1 holds stays, and the next update "
                                            "goes on from there")
                            .arg(path));
    if (!update->problem().isEmpty())
        return failWith(update->problem());
    const IndexUpdate::Progress& progress = update->progress();
    if (progress.elsewhere)
        return failWith(
            QCoreApplication::translate("IndexCommand", "another copy of Tarvelle is updating %1")
                .arg(path));
    if (progress.indexed < progress.total)
        return failWith(QCoreApplication::translate("IndexCommand",
                                                    "%1 of %n page(s) indexed in %2", nullptr,
                                                    progress.total)
                            .arg(progress.indexed)
                            .arg(path));
    return 0;
}

} // namespace app
