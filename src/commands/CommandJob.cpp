#include "CommandJob.h"

#include "HeadAndTail.h"
#include "ToolProcesses.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

namespace commands
{

struct CommandJob::Stage {
    Command command;
    QProcess* process = nullptr;
    HeadAndTail errors;
    HeadAndTail output;
    QByteArray wholeOutput;
    bool started = false;
    bool failedToStart = false;
    bool ended = false;
};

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
    for (const auto& [name, value] : command.environment)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    runInOwnGroup(&process);
}

QString startProblem(const CommandJob::Stage& stage)
{
    const QString& program = stage.command.program;
    if (QStandardPaths::findExecutable(program).isEmpty())
        return QCoreApplication::translate("commands", "%1 is not installed (Debian package %2).")
            .arg(program, packageOf(program));
    return QCoreApplication::translate("commands", "%1 could not be started: %2")
        .arg(program, stage.process->errorString());
}

Outcome outcomeOf(const CommandJob::Stage& stage)
{
    Outcome outcome;
    outcome.started = stage.started;
    outcome.errorOutput = stage.errors.bytes();
    const QString& program = stage.command.program;
    if (!stage.started) {
        outcome.problem = startProblem(stage);
        return outcome;
    }
    outcome.exitCode = stage.process->exitCode();
    outcome.crashed = stage.process->exitStatus() == QProcess::CrashExit;
    outcome.succeeded = !outcome.crashed && outcome.exitCode == 0;
    if (outcome.succeeded)
        return outcome;
    // The status means little to a reader, so it goes with the tool's own words, below the
    // line that the caller's message starts with.
    const QString said = QString::fromLocal8Bit(outcome.errorOutput).trimmed();
    if (outcome.crashed) {
        outcome.problem =
            QCoreApplication::translate("commands", "%1 ended abnormally.").arg(program);
        if (!said.isEmpty())
            outcome.report =
                QCoreApplication::translate("commands", "%1 said:\n%2").arg(program, said);
    } else {
        outcome.problem =
            QCoreApplication::translate("commands", "%1 reported an error.").arg(program);
        const QString status = QString::number(outcome.exitCode);
        outcome.report =
            said.isEmpty()
                ? QCoreApplication::translate("commands", "%1 exited with status %2.")
                      .arg(program, status)
                : QCoreApplication::translate("commands", "%1 exited with status %2 and said:\n%3")
                      .arg(program, status, said);
    }
    if (!outcome.report.isEmpty())
        outcome.problem += QStringLiteral("\n\n") + outcome.report;
    return outcome;
}

} // namespace

CommandJob::CommandJob(QObject* parent) : QObject(parent) {}

CommandJob::~CommandJob()
{
    for (const auto& stage : m_stages)
        if (stage->process)
            retire(stage->process);
}

void CommandJob::start(const Command& command)
{
    addStage(command);
    launch();
}

void CommandJob::startPipe(const Command& first, const Command& second)
{
    QProcess* producer = addStage(first).process;
    producer->setStandardOutputProcess(addStage(second).process);
    launch();
}

CommandJob::Stage& CommandJob::addStage(const Command& command)
{
    auto& stage = *m_stages.emplace_back(std::make_unique<Stage>());
    stage.command = command;
    stage.process = new QProcess(this);
    QProcess* process = stage.process;
    prepare(*process, command);
    connect(process, &QProcess::started, this, [&stage] { stage.started = true; });
    connect(process, &QProcess::readyReadStandardError, this,
            [this, &stage] { readErrorOutput(stage); });
    connect(process, &QProcess::finished, this, [this, &stage] {
        stage.ended = true;
        stageEnded();
    });
    connect(process, &QProcess::errorOccurred, this, [this, &stage](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || stage.ended)
            return;
        stage.failedToStart = stage.ended = true;
        // The rest of a pipe cannot do its work without this one.
        for (const auto& other : m_stages)
            if (!other->ended) {
                other->ended = true;
                retire(std::exchange(other->process, nullptr));
            }
        stageEnded();
    });
    return stage;
}

void CommandJob::launch()
{
    Stage& last = *m_stages.back();
    connect(last.process, &QProcess::readyReadStandardOutput, this,
            [this, &last] { readOutput(last); });
    // The reader first, so that the writer never starts without one.
    for (auto stage = m_stages.rbegin(); stage != m_stages.rend() && !m_concluded; ++stage)
        if (!(*stage)->ended)
            (*stage)->process->start();
}

void CommandJob::readOutput(Stage& stage)
{
    const QByteArray bytes = stage.process->readAllStandardOutput();
    if (bytes.isEmpty())
        return;
    if (m_outputSink)
        m_outputSink(bytes);
    else if (m_wholeOutput)
        stage.wholeOutput += bytes;
    else
        stage.output.append(bytes);
}

void CommandJob::readErrorOutput(Stage& stage)
{
    const QByteArray bytes = stage.process->readAllStandardError();
    if (bytes.isEmpty())
        return;
    if (m_errorSink)
        m_errorSink(bytes);
    else
        stage.errors.append(bytes);
}

void CommandJob::stageEnded()
{
    if (m_concluded)
        return;
    for (const auto& stage : m_stages)
        if (!stage->ended)
            return;
    m_concluded = true;
    // Reported from the event loop: the receiver may delete the job, and the process that
    // just ended must not be deleted inside its own signal.
    QMetaObject::invokeMethod(this, &CommandJob::conclude, Qt::QueuedConnection);
}

void CommandJob::conclude()
{
    // The last data may still be buffered when a process is reported finished.
    for (const auto& stage : m_stages)
        if (stage->process)
            readErrorOutput(*stage);
    Stage& last = *m_stages.back();
    if (last.process)
        readOutput(last);

    // A program that could not start explains everything; otherwise the first that failed.
    auto failing = std::find_if(m_stages.begin(), m_stages.end(),
                                [](const auto& stage) { return stage->failedToStart; });
    Outcome outcome;
    for (auto stage = m_stages.begin(); failing == m_stages.end() && stage != m_stages.end();
         ++stage)
        if (outcome = outcomeOf(**stage); !outcome.succeeded)
            break;
    if (failing != m_stages.end())
        outcome = outcomeOf(**failing);
    outcome.firstErrorOutput = m_stages.front()->errors.bytes();
    if (outcome.succeeded)
        outcome.output = m_wholeOutput ? std::move(last.wholeOutput) : last.output.bytes();
    emit finished(outcome);
}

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
