/*
 * Runs commands synchronously: prepare sets program, arguments and environment, start waits until
 * the process runs or words why it could not, the collectors connect to the read signals, and
 * waitForAll runs the event loop until the processes end. Afterwards drain picks up the bytes
 * still buffered, and conclude turns the exit into the Outcome's flags and problem text.
 * HeadAndTail keeps error output bounded by holding its first and last 64 KiB.
 */
#include "CommandRunner.h"

#include "framework/Quit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>

namespace commands
{

namespace
{

// Error output beyond this, from the start and from the end each, is left out: a tool that floods
// it must not fill the memory.
constexpr qsizetype errorOutputKept = 64 * 1024;

// The start and the end of a stream that may be far too long to keep whole.
class HeadAndTail
{
  public:
    // The head fills first; once it is full, every new byte goes to the tail, which keeps only its
    // last errorOutputKept bytes and counts the rest in m_leftOut.
    void append(const QByteArray& bytes)
    {
        // The head never exceeds errorOutputKept, so the difference is never negative. With 65,000
        // bytes in the head and a 1,000-byte chunk, 536 go to the head and 464 to the tail.
        const qsizetype toHead = std::min(bytes.size(), errorOutputKept - m_head.size());
        m_head += bytes.first(toHead);
        m_tail += bytes.sliced(toHead);
        if (m_tail.size() > errorOutputKept) {
            m_leftOut += m_tail.size() - errorOutputKept;
            m_tail.remove(0, m_tail.size() - errorOutputKept);
        }
    }
    QByteArray bytes() const
    {
        // Nothing dropped: the bytes are exactly what was written, with no marker.
        if (m_leftOut == 0)
            return m_head + m_tail;
        return m_head + "\n[" + QByteArray::number(m_leftOut) + " bytes left out]\n" + m_tail;
    }

  private:
    QByteArray m_head;
    QByteArray m_tail;
    qsizetype m_leftOut = 0;
};

void prepare(QProcess& process, const Command& command)
{
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    // man reads MANOPT before its own arguments, so an inherited MANOPT could turn our command
    // into another one (-H starts a browser command, for instance).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("MANOPT"));
    // Inserted after the inherited values, so a command's own variables win over them.
    for (const auto& [name, value] : command.environment)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    // Reading the null device gives end of file at once, so a program that reads input does not
    // wait for it.
    process.setStandardInputFile(QProcess::nullDevice());
}

bool start(QProcess& process, const Command& command, Outcome& outcome)
{
    process.start();
    // A timeout of -1 means no limit: this returns once the process has started or has failed to.
    outcome.started = process.waitForStarted(-1);
    if (outcome.started)
        return true;
    // Not found on the search path is reported as not installed, with its package; otherwise
    // QProcess's own error text is used.
    if (QStandardPaths::findExecutable(command.program).isEmpty())
        outcome.problem =
            QCoreApplication::translate("commands", "%1 is not installed (Debian package %2).")
                .arg(command.program, packageOf(command.program));
    else
        outcome.problem = QCoreApplication::translate("commands", "%1 could not be started: %2")
                              .arg(command.program, process.errorString());
    return false;
}

// Waits until every process has ended. The event loop runs meanwhile for everything but the
// user's input: pipes are read, windows repaint, and a request to quit is seen.
bool waitForAll(const std::vector<QProcess*>& processes)
{
    auto running = [&] {
        return std::any_of(processes.begin(), processes.end(),
                           [](QProcess* p) { return p->state() != QProcess::NotRunning; });
    };
    // WaitForMoreEvents sleeps until something arrives instead of spinning; a quit request is
    // checked after each round of events.
    while (running() && !framework::quitRequested())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
    // Checked again, so processes that ended just as quit was requested still count as ended.
    if (!running())
        return true;
    for (QProcess* process : processes) {
        // Each process gets up to a second to end after the kill; the false result marks the
        // outcome interrupted.
        process->kill();
        process->waitForFinished(1000);
    }
    return false;
}

void conclude(QProcess& process, const Command& command, Outcome& outcome)
{
    outcome.exitCode = process.exitCode();
    // An interrupted command gets only "was stopped": crashed and succeeded stay false, and its
    // error output is not added.
    if (outcome.interrupted) {
        outcome.problem =
            QCoreApplication::translate("commands", "%1 was stopped.").arg(command.program);
        return;
    }
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    if (outcome.crashed)
        outcome.problem =
            QCoreApplication::translate("commands", "%1 ended abnormally.").arg(command.program);
    else if (outcome.exitCode != 0)
        outcome.problem = QCoreApplication::translate("commands", "%1 exited with status %2.")
                              .arg(command.program)
                              .arg(outcome.exitCode);
    else
        outcome.succeeded = true;
    const QString details = QString::fromLocal8Bit(outcome.errorOutput).trimmed();
    // Error output is appended only to a failure, on the line after the problem.
    if (!outcome.succeeded && !details.isEmpty())
        outcome.problem += QLatin1Char('\n') + details;
}

void collectErrorOutput(QProcess& process, HeadAndTail& into)
{
    // The lambda keeps references to process and into, so both must live as long as the process
    // can emit.
    QObject::connect(&process, &QProcess::readyReadStandardError,
                     [&] { into.append(process.readAllStandardError()); });
}

void collectOutput(QProcess& process, const OutputSink& sink)
{
    // The sink is captured by reference, not copied: it must outlive the process's signals.
    QObject::connect(&process, &QProcess::readyReadStandardOutput,
                     [&process, &sink] { sink(process.readAllStandardOutput()); });
}

// The last data may still be buffered when the process is reported finished.
void drain(QProcess& process, const OutputSink& sink, HeadAndTail* errors)
{
    // The producer of a pipe is drained with an empty sink, since its output went to the consumer;
    // the test on sink skips calling it.
    if (const QByteArray rest = process.readAllStandardOutput(); !rest.isEmpty() && sink)
        sink(rest);
    // Null in merged mode, where standard error arrives on the output channel.
    if (errors)
        errors->append(process.readAllStandardError());
}

} // namespace

Outcome runMerged(const Command& command, const OutputSink& sink)
{
    QProcess process;
    prepare(process, command);
    // Standard error is read through readyReadStandardOutput, so output and errorOutput stay empty
    // in the outcome.
    process.setProcessChannelMode(QProcess::MergedChannels);
    collectOutput(process, sink);
    Outcome outcome;
    if (!start(process, command, outcome))
        return outcome;
    outcome.interrupted = !waitForAll({&process});
    drain(process, sink, nullptr);
    conclude(process, command, outcome);
    return outcome;
}

Outcome run(const Command& command)
{
    QProcess process;
    prepare(process, command);
    Outcome outcome;
    HeadAndTail errors;
    const OutputSink keep = [&outcome](const QByteArray& chunk) { outcome.output += chunk; };
    collectOutput(process, keep);
    collectErrorOutput(process, errors);
    if (!start(process, command, outcome))
        return outcome;
    outcome.interrupted = !waitForAll({&process});
    drain(process, keep, &errors);
    outcome.errorOutput = errors.bytes();
    conclude(process, command, outcome);
    return outcome;
}

Outcome runPipe(const Command& first, const Command& second, QByteArray* firstErrorOutput)
{
    QProcess producer;
    QProcess consumer;
    prepare(producer, first);
    prepare(consumer, second);
    // The producer's standard output becomes the consumer's standard input.
    producer.setStandardOutputProcess(&consumer);

    Outcome firstOutcome;
    Outcome secondOutcome;
    HeadAndTail firstErrors;
    HeadAndTail secondErrors;
    const OutputSink keep = [&secondOutcome](const QByteArray& chunk) {
        secondOutcome.output += chunk;
    };
    collectErrorOutput(producer, firstErrors);
    collectErrorOutput(consumer, secondErrors);
    collectOutput(consumer, keep);

    // The consumer starts first, so it is running before the producer writes anything.
    if (!start(consumer, second, secondOutcome))
        return secondOutcome;
    if (!start(producer, first, firstOutcome)) {
        consumer.kill(); // it would wait for input forever
        consumer.waitForFinished(1000);
        return firstOutcome;
    }
    const bool ended = waitForAll({&producer, &consumer});
    firstOutcome.interrupted = secondOutcome.interrupted = !ended;
    // Only the producer's standard error is left to collect here.
    drain(producer, {}, &firstErrors);
    drain(consumer, keep, &secondErrors);
    firstOutcome.errorOutput = firstErrors.bytes();
    secondOutcome.errorOutput = secondErrors.bytes();
    if (firstErrorOutput)
        *firstErrorOutput = firstOutcome.errorOutput;
    conclude(producer, first, firstOutcome);
    conclude(consumer, second, secondOutcome);
    // A producer that failed, crashed or was interrupted decides the outcome even if the consumer
    // succeeded.
    return firstOutcome.succeeded ? secondOutcome : firstOutcome;
}

// Programs whose package has another name are mapped; any other program is given as its own
// package name.
QString packageOf(const QString& program)
{
    if (program == QLatin1String("man"))
        return QStringLiteral("man-db");
    if (program == QLatin1String("ps2pdf"))
        return QStringLiteral("ghostscript");
    if (program == QLatin1String("lp"))
        return QStringLiteral("cups-client");
    return program;
}

} // namespace commands
