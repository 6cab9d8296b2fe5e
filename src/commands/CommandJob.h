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
    // Where it runs; empty: where the application runs.
    QString workingDirectory = {};

    bool operator==(const Command&) const = default;
};

// How a command, or a pipe of two, ended, with what it wrote. Messages for the user are worded
// by whoever ran it.
struct Result {
    enum class Ending {
        Finished,   // exited with status 0
        Failed,     // exited with another status
        Crashed,    // ended by a signal
        NotStarted, // could not be started
        Stopped,    // stopped by us before it ended
        Overflowed, // stopped by us: its output, kept whole, grew past any sensible size
    };
    Ending ending = Ending::NotStarted;
    // The program the ending is about: of a pipe, the one that could not start, or else the
    // first that did not finish.
    QString program;
    int exitStatus = -1;
    // Why it could not start; whether it is installed at all.
    QString startError;
    bool installed = true;
    // Standard output unless a sink took it, when the ending is Finished; the program's standard
    // error. A flood is kept by its start and end, unless the whole output was asked for.
    QByteArray output;
    QByteArray errorOutput;
    // Of a pipe: what the first command wrote on standard error.
    QByteArray firstErrorOutput;

    bool succeeded() const { return ending == Ending::Finished; }
};

// Receives a stream's bytes as they arrive.
using Sink = std::function<void(const QByteArray& bytes)>;

// One command, or two joined by a pipe, running while the windows go on answering. Every pipe
// is read as data arrives, so no command ever blocks on a full one. finished() tells the end,
// once, from the event loop: its receiver may delete the job. Deleting the job before that stops
// its processes (retire()), and nothing of theirs is reported any more.
class CommandJob : public QObject
{
    Q_OBJECT
  public:
    explicit CommandJob(QObject* parent = nullptr);
    ~CommandJob() override;

    // Set before start, or after it but before the event loop runs again, as nothing is read
    // before then. Standard output or error handed to a sink is not kept in the result.
    void setOutputSink(Sink sink) { m_outputSink = std::move(sink); }
    void setErrorSink(Sink sink) { m_errorSink = std::move(sink); }
    // Keep standard output whole: it is the data the caller needs (a PDF, say). Output past
    // most stops the job, which then ends Overflowed.
    static constexpr qsizetype mostWholeOutput = 64 * 1024 * 1024;
    void keepWholeOutput(qsizetype most = mostWholeOutput)
    {
        m_wholeOutput = true;
        m_mostOutput = most;
    }

    void start(const Command& command);
    // first | second: the result is that of the first failing command, or the second's.
    void startPipe(const Command& first, const Command& second);
    // Stops the processes; finished() then tells that the job was stopped.
    void stop();

  signals:
    void finished(const commands::Result& result);

  public:
    struct Stage;

  private:
    Stage& addStage(const Command& command);
    void launch();
    void readOutput(Stage& stage);
    void readErrorOutput(Stage& stage);
    void stageEnded();
    void halt();
    void conclude();

    Sink m_outputSink;
    Sink m_errorSink;
    bool m_wholeOutput = false;
    qsizetype m_mostOutput = mostWholeOutput;
    std::vector<std::unique_ptr<Stage>> m_stages;
    bool m_concluded = false;
    bool m_stopped = false;
    bool m_overflowed = false;
};

// Commands get this folder as their TMPDIR (ghostscript leaves files there when it is stopped),
// so that what they leave goes with the application's own temporary folder. Empty: they inherit
// TMPDIR.
void setTemporaryFolder(const QString& folder);

// Which Debian package provides a program the application runs.
QString packageOf(const QString& program);

} // namespace commands
