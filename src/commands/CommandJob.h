#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QProcess;

// Runs external programs beside the event loop, always as a program and an argument list: no
// command interpreter ever sees a page name, a path or any other text the user typed.
namespace commands
{

struct Command {
    QString program;
    QStringList arguments;
    // Added to the environment the program inherits.
    std::vector<std::pair<QString, QString>> environment = {};
};

struct Outcome {
    bool started = false;
    bool crashed = false;   // ended by a signal
    bool succeeded = false; // started, ended normally and exited with status 0
    int exitCode = -1;
    // Why it did not succeed, for the user, empty on success: a first line without the exit
    // status, then, after a blank line, the report.
    QString problem;
    // How the program ended and what it said on standard error; empty when it told nothing.
    QString report;
    // Standard output unless a sink took it; standard error. A flood is kept by its start and
    // end, unless the whole output was asked for.
    QByteArray output;
    QByteArray errorOutput;
    // Of a pipe: what the first command wrote on standard error.
    QByteArray firstErrorOutput;
};

// Receives a stream's bytes as they arrive.
using Sink = std::function<void(const QByteArray& bytes)>;

// One command, or two joined by a pipe, running while the windows go on answering. Every pipe
// is read as data arrives, so no tool ever blocks on a full one. finished() tells the end, once,
// from the event loop: its receiver may delete the job. Deleting the job before that stops the
// tools (retire()), and nothing of theirs is reported any more.
class CommandJob : public QObject
{
    Q_OBJECT
  public:
    explicit CommandJob(QObject* parent = nullptr);
    ~CommandJob() override;

    // Set before start. Standard output or error handed to a sink is not kept in the outcome.
    void setOutputSink(Sink sink) { m_outputSink = std::move(sink); }
    void setErrorSink(Sink sink) { m_errorSink = std::move(sink); }
    // Keep standard output whole: it is the data the caller needs (a PDF, say).
    void keepWholeOutput() { m_wholeOutput = true; }

    void start(const Command& command);
    // first | second: the outcome is that of the first failing command, or the second's.
    void startPipe(const Command& first, const Command& second);

  signals:
    void finished(const commands::Outcome& outcome);

  public:
    struct Stage;

  private:
    Stage& addStage(const Command& command);
    void launch();
    void readOutput(Stage& stage);
    void readErrorOutput(Stage& stage);
    void stageEnded();
    void conclude();

    Sink m_outputSink;
    Sink m_errorSink;
    bool m_wholeOutput = false;
    std::vector<std::unique_ptr<Stage>> m_stages;
    bool m_concluded = false;
};

// Which Debian package provides a program the application runs.
QString packageOf(const QString& program);

} // namespace commands
