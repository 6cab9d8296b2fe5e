#include "TestSupport.h"
#include "commands/CommandJob.h"
#include "commands/ProcessGroups.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

// Tools run beside the event loop: their output is bounded, and stopping one stops everything it
// started.
class CommandsTest : public QObject
{
    Q_OBJECT

  private slots:
    void floodsAreKeptByTheirEnds_data();
    void floodsAreKeptByTheirEnds();
    void pipeReportsTheFirstFailure_data();
    void pipeReportsTheFirstFailure();
    void stoppingEndsTheWholeGroup_data();
    void stoppingEndsTheWholeGroup();
};

namespace
{

commands::Result runToEnd(commands::CommandJob& job)
{
    QSignalSpy finished(&job, &commands::CommandJob::finished);
    if (finished.isEmpty() && !finished.wait(30000))
        return {};
    return finished.first().first().value<commands::Result>();
}

// A process that ended but was not yet reaped by its new parent counts as ended.
bool alive(pid_t pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    return !fields.mid(fields.lastIndexOf(')') + 2).startsWith('Z');
}

} // namespace

void CommandsTest::floodsAreKeptByTheirEnds_data()
{
    QTest::addColumn<QString>("stream");
    QTest::newRow("standard output") << "";
    QTest::newRow("standard error") << ">&2";
}

void CommandsTest::floodsAreKeptByTheirEnds()
{
    QFETCH(QString, stream);
    commands::CommandJob job;
    job.start({"sh",
               {"-c", QString("{ echo first; head -c 20000000 /dev/zero | tr '\\0' x; echo; "
                              "echo last; } %1")
                          .arg(stream)}});
    const commands::Result result = runToEnd(job);
    QVERIFY(result.succeeded());
    const QByteArray kept = stream.isEmpty() ? result.output : result.errorOutput;
    QVERIFY2(kept.size() < 200 * 1024, QByteArray::number(kept.size()));
    QVERIFY(kept.startsWith("first\n"));
    QVERIFY(kept.endsWith("\nlast\n"));
    QVERIFY(kept.contains("bytes left out"));
}

void CommandsTest::pipeReportsTheFirstFailure_data()
{
    using Ending = commands::Result::Ending;
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("both succeed") << "echo data; echo note >&2"
                                  << "cat" << Ending::Finished << 0 << QByteArray();
    QTest::newRow("first fails") << "echo bad >&2; exit 3"
                                 << "cat" << Ending::Failed << 3 << QByteArray("bad\n");
    QTest::newRow("second fails") << "echo data"
                                  << "cat >/dev/null; exit 4" << Ending::Failed << 4
                                  << QByteArray();
    QTest::newRow("second crashes") << "echo data"
                                    << "kill -SEGV $$" << Ending::Crashed << 11 << QByteArray();
}

void CommandsTest::pipeReportsTheFirstFailure()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(commands::Result::Ending, ending);
    QFETCH(int, status);
    QFETCH(QByteArray, said);
    commands::CommandJob job;
    job.keepWholeOutput();
    job.startPipe({"sh", {"-c", first}}, {"sh", {"-c", second}});
    const commands::Result result = runToEnd(job);
    QCOMPARE(result.ending, ending);
    QCOMPARE(result.program, QStringLiteral("sh"));
    if (ending != commands::Result::Ending::Crashed)
        QCOMPARE(result.exitStatus, status);
    QCOMPARE(result.errorOutput, said);
    if (result.succeeded()) {
        QCOMPARE(result.output, QByteArray("data\n"));
        QCOMPARE(result.firstErrorOutput, QByteArray("note\n"));
    }
}

void CommandsTest::stoppingEndsTheWholeGroup_data()
{
    QTest::addColumn<bool>("quitting");
    QTest::addColumn<QString>("script");
    QTest::newRow("job deleted") << false << "sleep 300 & echo $!; wait";
    QTest::newRow("job deleted, SIGTERM ignored")
        << false << "trap '' TERM; sleep 300 & echo $!; while :; do sleep 1; done";
    QTest::newRow("application ends") << true << "sleep 300 & echo $!; wait";
    QTest::newRow("application ends, SIGTERM ignored")
        << true << "trap '' TERM; sleep 300 & echo $!; while :; do sleep 1; done";
}

// A tool that started a child of its own: both end, whether the tool is left or the
// application ends, and a tool that ignores SIGTERM is killed.
void CommandsTest::stoppingEndsTheWholeGroup()
{
    QFETCH(bool, quitting);
    QFETCH(QString, script);
    auto* job = new commands::CommandJob;
    QByteArray written;
    job->setOutputSink([&](const QByteArray& bytes) { written += bytes; });
    job->start({"sh", {"-c", script}});
    QTRY_VERIFY(written.endsWith('\n'));
    const pid_t grandchild = written.trimmed().toInt();
    QVERIFY(alive(grandchild));

    delete job;
    if (quitting) {
        commands::stopAllCommands();
        // Without the event loop, which has ended with the application: only the signals sent
        // by stopAllCommands can end it.
        for (int i = 0; i < 100 && alive(grandchild); ++i)
            QThread::msleep(10);
        QVERIFY(!alive(grandchild));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!alive(grandchild), 5000);
}

TARVELLE_TEST_MAIN(CommandsTest)
#include "tst_commands.moc"
