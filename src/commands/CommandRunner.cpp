#include "CommandRunner.h"

#include <QProcess>

namespace commands
{

namespace
{

void prepare(QProcess& process, const Command& command)
{
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    // man reads MANOPT before its own arguments, so an inherited MANOPT could turn our command
    // into another one (-H starts a browser command, for instance).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("MANOPT"));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
}

bool start(QProcess& process, const Command& command, Outcome& outcome)
{
    process.start();
    outcome.started = process.waitForStarted(-1);
    if (!outcome.started)
        outcome.problem = QStringLiteral("%1 could not be started: %2")
                              .arg(command.program, process.errorString());
    return outcome.started;
}

void finish(QProcess& process, const Command& command, Outcome& outcome)
{
    process.waitForFinished(-1);
    if (process.processChannelMode() == QProcess::SeparateChannels) {
        outcome.output = process.readAllStandardOutput();
        outcome.errorOutput = process.readAllStandardError();
    }
    outcome.exitCode = process.exitCode();
    if (process.exitStatus() == QProcess::CrashExit)
        outcome.problem = QStringLiteral("%1 ended abnormally.").arg(command.program);
    else if (outcome.exitCode != 0)
        outcome.problem =
            QStringLiteral("%1 exited with status %2.").arg(command.program).arg(outcome.exitCode);
    else
        outcome.succeeded = true;
    const QString details = QString::fromLocal8Bit(outcome.errorOutput).trimmed();
    if (!outcome.succeeded && !details.isEmpty())
        outcome.problem += QLatin1Char('\n') + details;
}

Outcome runPrepared(QProcess& process, const Command& command)
{
    Outcome outcome;
    if (start(process, command, outcome))
        finish(process, command, outcome);
    return outcome;
}

} // namespace

Outcome runIntoFile(const Command& command, const QString& outputFile)
{
    QProcess process;
    prepare(process, command);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(outputFile, QIODevice::Truncate);
    return runPrepared(process, command);
}

Outcome run(const Command& command)
{
    QProcess process;
    prepare(process, command);
    process.setStandardOutputFile(QProcess::nullDevice());
    return runPrepared(process, command);
}

Outcome runPipe(const Command& first, const Command& second)
{
    QProcess producer;
    QProcess consumer;
    prepare(producer, first);
    prepare(consumer, second);
    producer.setStandardOutputProcess(&consumer);

    Outcome firstOutcome;
    Outcome secondOutcome;
    if (!start(consumer, second, secondOutcome))
        return secondOutcome;
    if (!start(producer, first, firstOutcome)) {
        consumer.kill(); // it would wait for input forever
        consumer.waitForFinished(-1);
        return firstOutcome;
    }
    // The consumer is read to its end first, so its output never fills the pipe to us.
    finish(consumer, second, secondOutcome);
    finish(producer, first, firstOutcome);
    return firstOutcome.succeeded ? secondOutcome : firstOutcome;
}

} // namespace commands
