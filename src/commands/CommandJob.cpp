/*
 * Runs one program, or a pipe of two, as a job and reports a single Result through finished. Each
 * stage is a QProcess in its own process group with a prepared environment. Stages are added and
 * connected first, then launch starts them from the last. Ends, start failures, stop and overflow
 * all lead to conclude, queued to the event loop once under m_concluded. conclude reads what is
 * left and picks the stage that explains the outcome.
 */
#include "CommandJob.h"

#include "HeadAndTail.h"
#include "ProcessGroups.h"

#include <QProcess>
#include <QStandardPaths>

namespace commands
{

// One process of the job. ended is set when it finished, failed to start, or was retired because
// another stage could not start.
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

// Empty until setTemporaryFolder is called; while empty, TMPDIR is inherited unchanged.
QString temporaryFolder;

void prepare(QProcess& process, const Command& command)
{
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    // man reads MANOPT before its own arguments, so an inherited MANOPT could turn our command
    // into another one (-H starts a browser command, for instance).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("MANOPT"));
    if (!temporaryFolder.isEmpty())
        environment.insert(QStringLiteral("TMPDIR"), temporaryFolder);
    // The command's own variables go in last, so they win over both the inherited ones and TMPDIR.
    for (const auto& [name, value] : command.environment)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!command.workingDirectory.isEmpty())
        process.setWorkingDirectory(command.workingDirectory);
    runInOwnGroup(&process);
}

Result resultOf(const CommandJob::Stage& stage)
{
    Result result;
    result.program = stage.command.program;
    result.errorOutput = stage.errors.bytes();
    // A stage that never started has no exit status. installed tells a program missing from PATH
    // apart from one that is there but would not run.
    if (!stage.started) {
        result.installed = !QStandardPaths::findExecutable(stage.command.program).isEmpty();
        result.startError = stage.process ? stage.process->errorString() : QString();
        return result;
    }
    result.exitStatus = stage.process->exitCode();
    // A crash is Crashed whatever its code; a normal exit with code 1 is Failed.
    result.ending = stage.process->exitStatus() == QProcess::CrashExit ? Result::Ending::Crashed
                    : result.exitStatus == 0                           ? Result::Ending::Finished
                                                                       : Result::Ending::Failed;
    return result;
}

} // namespace

CommandJob::CommandJob(QObject* parent) : QObject(parent) {}

CommandJob::~CommandJob()
{
    // Stages retired by halt or by a start failure already hold null and are skipped.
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

void CommandJob::stop()
{
    if (m_concluded)
        return;
    m_stopped = true;
    halt();
}

void CommandJob::halt()
{
    if (m_concluded)
        return;
    m_concluded = true;
    for (const auto& stage : m_stages)
        if (stage->process)
            retire(std::exchange(stage->process, nullptr));
    QMetaObject::invokeMethod(this, &CommandJob::conclude, Qt::QueuedConnection);
}

CommandJob::Stage& CommandJob::addStage(const Command& command)
{
    // Each Stage lives on the heap, so the references captured below stay valid as m_stages grows.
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
        // Crashes and other errors arrive through finished too, so only a start failure is handled
        // here, and once.
        if (error != QProcess::FailedToStart || stage.ended)
            return;
        // In a pipe whose second program cannot start, the first is retired and counted as ended
        // too, so stageEnded can conclude.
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
    // Only the last stage's output is read; an earlier stage writes into the next process.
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
    if (m_outputSink) {
        m_outputSink(bytes);
    } else if (m_wholeOutput && !m_overflowed) {
        // With m_mostOutput at 8 MB and 7 MB held, 2 MB more clears the buffer and halts the job.
        if (stage.wholeOutput.size() + bytes.size() <= m_mostOutput) {
            stage.wholeOutput += bytes;
            return;
        }
        m_overflowed = true;
        stage.wholeOutput.clear();
        // Not from inside the process's own signal.
        QMetaObject::invokeMethod(this, &CommandJob::halt, Qt::QueuedConnection);
    } else if (!m_wholeOutput) {
        stage.output.append(bytes);
    }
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
    // A stop wins over an overflow. A stop names the first program, an overflow the last, whose
    // output grew too large.
    if (m_stopped || m_overflowed) {
        Result stopped;
        stopped.ending = m_stopped ? Result::Ending::Stopped : Result::Ending::Overflowed;
        stopped.program = (m_stopped ? m_stages.front() : m_stages.back())->command.program;
        emit finished(stopped);
        return;
    }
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
    Result result;
    // The first stage that did not succeed gives the result. When all succeed, it is the last
    // stage's.
    for (auto stage = m_stages.begin(); failing == m_stages.end() && stage != m_stages.end();
         ++stage)
        if (result = resultOf(**stage); !result.succeeded())
            break;
    if (failing != m_stages.end())
        result = resultOf(**failing);
    // The first stage's errors are given whichever stage the result came from.
    result.firstErrorOutput = m_stages.front()->errors.bytes();
    if (result.succeeded())
        result.output = m_wholeOutput ? std::move(last.wholeOutput) : last.output.bytes();
    emit finished(result);
}

// Gives the package to name for a missing program. Three programs are mapped to a package named
// otherwise; any other stands for itself.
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

// Read by prepare as each stage is added, so it applies to jobs created after the call.
void setTemporaryFolder(const QString& folder)
{
    temporaryFolder = folder;
}

} // namespace commands
