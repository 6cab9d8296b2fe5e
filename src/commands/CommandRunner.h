#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

// Runs external programs synchronously, always as a program and an argument list: no command
// interpreter ever sees a page name, a path or any other text the user typed.
//
// While a command runs, every one of its pipes is read as data arrives, so no tool ever blocks on
// a full pipe, and the windows keep repainting; the user's input waits until the command ends.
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
    bool crashed = false;     // ended by a signal
    bool interrupted = false; // the application is quitting; the command was stopped
    bool succeeded = false;   // started, ended normally and exited with status 0
    int exitCode = -1;
    QString problem;        // why it did not succeed, for the user; empty on success
    QByteArray output;      // what it wrote on standard output
    QByteArray errorOutput; // what it wrote on standard error; a flood is cut in the middle
};

// Receives standard output as it arrives.
using OutputSink = std::function<void(const QByteArray& chunk)>;

// Standard output and standard error merged in the order written, handed to sink as they arrive
// rather than kept in the outcome.
Outcome runMerged(const Command& command, const OutputSink& sink);

// Standard output and standard error kept in the outcome.
Outcome run(const Command& command);

// first | second: the outcome is that of the first failing command, or the second's with its
// output. The first command's standard error is in firstErrorOutput either way.
Outcome runPipe(const Command& first, const Command& second, QByteArray* firstErrorOutput);

// Which Debian package provides a program the application runs.
QString packageOf(const QString& program);

} // namespace commands
