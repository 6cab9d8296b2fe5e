/*
 * Tests commands::CommandJob with short sh scripts: a job is started with one command or a pipe of
 * two, runToEnd waits for its finished signal and reads the Result it carries, and the Result's
 * ending, exit status and kept output are compared with what the script did. Other tests check
 * that a job's process group ends when the job is deleted or stopAllCommands is called, reading
 * process state from /proc through alive.
 */
#include "TestSupport.h"
#include "commands/CommandJob.h"
#include "commands/CommandLines.h"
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
    void wholeOutputIsBounded();
    void formattingForTheIndex_data();
    void formattingForTheIndex();
};

namespace
{

// Waits up to 30 s for finished and returns the Result that is its first argument; on a timeout it
// returns a default-constructed Result.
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
    // The state letter follows the command name, which is in parentheses and may itself hold
    // spaces or ')', so it is found two characters after the last ')': in "123 (sh) Z" that is
    // index 7 + 2 = 9, the Z of a zombie.
    return !fields.mid(fields.lastIndexOf(')') + 2).startsWith('Z');
}

} // namespace

void CommandsTest::floodsAreKeptByTheirEnds_data()
{
    QTest::addColumn<QString>("stream");
    QTest::newRow("standard output") << "";
    // The redirection follows the whole brace group, so every line of the script goes to standard
    // error.
    QTest::newRow("standard error") << ">&2";
}

void CommandsTest::floodsAreKeptByTheirEnds()
{
    QFETCH(QString, stream);
    commands::CommandJob job;
    // About 20 MB of x between the first and last lines; the echo after tr ends the long line, so
    // "last" stands on its own line.
    job.start({"sh",
               {"-c", QString("{ echo first; head -c 20000000 /dev/zero | tr '\\0' x; echo; "
                              "echo last; } %1")
                          .arg(stream)}});
    const commands::Result result = runToEnd(job);
    QVERIFY(result.succeeded());
    const QByteArray kept = stream.isEmpty() ? result.output : result.errorOutput;
    // The kept stream stays under 200 KiB yet keeps both ends and a note that bytes were dropped
    // in between.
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
    // The first command fails, so its status and standard error are reported even though cat after
    // it succeeds.
    QTest::newRow("first fails") << "echo bad >&2; exit 3"
                                 << "cat" << Ending::Failed << 3 << QByteArray("bad\n");
    QTest::newRow("second fails") << "echo data"
                                  << "cat >/dev/null; exit 4" << Ending::Failed << 4
                                  << QByteArray();
    // The second shell kills itself with SIGSEGV; for a crash the exit status is not compared.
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
    // The first command's output feeds the second command's input.
    job.startPipe({"sh", {"-c", first}}, {"sh", {"-c", second}});
    const commands::Result result = runToEnd(job);
    QCOMPARE(result.ending, ending);
    QCOMPARE(result.program, QStringLiteral("sh"));
    if (ending != commands::Result::Ending::Crashed)
        QCOMPARE(result.exitStatus, status);
    QCOMPARE(result.errorOutput, said);
    // On success errorOutput is empty, yet the first command's standard error is still kept in
    // firstErrorOutput.
    if (result.succeeded()) {
        QCOMPARE(result.output, QByteArray("data\n"));
        QCOMPARE(result.firstErrorOutput, QByteArray("note\n"));
    }
}

void CommandsTest::stoppingEndsTheWholeGroup_data()
{
    QTest::addColumn<QString>("end"); // "job": the job is deleted; "quit": the application ends
    QTest::addColumn<QString>("script");
    // Each script prints the pid of its backgrounded sleep as one line; waits waits for it,
    // ignores traps SIGTERM and loops forever, and leaves exits at once with the sleep still
    // running.
    const QString waits = "sleep 300 & echo $!; wait";
    const QString ignores = "trap '' TERM; sleep 300 & echo $!; while :; do sleep 1; done";
    const QString leaves = "sleep 300 & echo $!; exit 0";
    QTest::newRow("job deleted") << "job" << waits;
    QTest::newRow("job deleted, SIGTERM ignored") << "job" << ignores;
    QTest::newRow("job deleted after the tool ended") << "job" << leaves;
    QTest::newRow("job deleted, then the application ends") << "job quit" << waits;
    QTest::newRow("job deleted, then the application ends, SIGTERM ignored")
        << "job quit" << ignores;
    QTest::newRow("application ends") << "quit" << waits;
    QTest::newRow("application ends after the tool ended") << "quit" << leaves;
}

// A tool that started a child of its own: both end, whether the tool is left or the
// application ends, and a tool that ignores SIGTERM is killed. A child the tool left behind
// when it ended is stopped too.
void CommandsTest::stoppingEndsTheWholeGroup()
{
    QFETCH(QString, end);
    QFETCH(QString, script);
    // Built on the heap because each row deletes the job at its own moment.
    auto* job = new commands::CommandJob;
    QByteArray written;
    job->setOutputSink([&](const QByteArray& bytes) { written += bytes; });
    QSignalSpy finished(job, &commands::CommandJob::finished);
    job->start({"sh", {"-c", script}});
    // The pid line has arrived once the written bytes end in a newline.
    QTRY_VERIFY(written.endsWith('\n'));
    const pid_t grandchild = written.trimmed().toInt();
    QVERIFY(alive(grandchild));
    // For the script that exits at once, wait until the job finishes, so deleting it happens after
    // the tool ended.
    if (script.endsWith("exit 0"))
        QVERIFY(!finished.isEmpty() || finished.wait());

    // "job" and "job quit" rows delete the job before any quit.
    if (end.startsWith("job"))
        delete job;
    if (end.endsWith("quit")) {
        commands::stopAllCommands();
        // Without the event loop, which has ended with the application: only the signals sent
        // by stopAllCommands can end it.
        for (int i = 0; i < 100 && alive(grandchild); ++i)
            QThread::msleep(10);
        QVERIFY(!alive(grandchild));
    }
    // Only the "quit" rows still hold the job here.
    if (end == "quit")
        delete job;
    QTRY_VERIFY_WITH_TIMEOUT(!alive(grandchild), 5000);
}

// Output kept whole is the data the caller needs; one without end stops the job.
void CommandsTest::wholeOutputIsBounded()
{
    commands::CommandJob job;
    job.keepWholeOutput();
    job.start({"sh",
               {"-c", QString("head -c %1 /dev/zero; sleep 300")
                          .arg(commands::CommandJob::mostWholeOutput + 1)}});
    const commands::Result result = runToEnd(job);
    QCOMPARE(result.ending, commands::Result::Ending::Overflowed);
    QCOMPARE(result.program, QStringLiteral("sh"));
    // The output that went over the bound is not handed on.
    QVERIFY(result.output.isEmpty());
}

void CommandsTest::formattingForTheIndex_data()
{
    QTest::addColumn<bool>("mandoc");
    QTest::newRow("man") << false;
    QTest::newRow("mandoc") << true;
}

// A page file is one argument whatever its name, and what it includes is found beside its
// section folder, as man-db finds it.
void CommandsTest::formattingForTheIndex()
{
    QFETCH(bool, mandoc);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath("man1") && QDir(folder.path()).mkpath("man7"));
    // The page name starts with a hyphen and holds a space and a semicolon.
    const QString page = folder.filePath("man1/-tarv page;.1");
    QFile source(page);
    // The page holds only a .so request naming man7/tarvpart.7, relative to the folder above the
    // section folders.
    QVERIFY(source.open(QIODevice::WriteOnly) && source.write(".so man7/tarvpart.7\n") > 0);
    source.close();
    QFile part(folder.filePath("man7/tarvpart.7"));
    QVERIFY(part.open(QIODevice::WriteOnly) &&
            part.write(".TH TARVPART 7\n.SH NAME\ntarvpart \\- a part\n"
                       ".SH DESCRIPTION\nA quince.\n") > 0);
    part.close();

    commands::CommandJob job;
    job.keepWholeOutput();
    job.start(mandoc ? commands::mandocCommand({page}, folder.path(), 10)
                     : commands::formatFileCommand(page, folder.path(), 10));
    const commands::Result result = runToEnd(job);
    QVERIFY2(result.succeeded(), result.errorOutput.constData());
    // The word appears only in the included part, so finding it shows the .so request was
    // resolved.
    QVERIFY2(result.output.contains("quince"), result.output.constData());
}

TARVELLE_TEST_MAIN(CommandsTest)
#include "tst_commands.moc"
