#pragma once

#include <QString>
#include <QStringList>

// Runs external programs synchronously, always as a program and an argument list: no command
// interpreter ever sees a page name, a path or any other text the user typed.
namespace commands
{

struct Command {
    QString program;
    QStringList arguments;
};

struct Outcome {
    bool started = false;
    bool succeeded = false; // started, ended normally and exited with status 0
    int exitCode = -1;
    QString problem;        // why it did not succeed, for the user; empty on success
    QByteArray errorOutput; // what it wrote on standard error, when not redirected
    QByteArray output;      // what it wrote on standard output, when not redirected
};

// Standard output and standard error, in the order written, replace the contents of outputFile.
Outcome runIntoFile(const Command& command, const QString& outputFile);

// Standard output is dropped; standard error is kept in the outcome.
Outcome run(const Command& command);

// first | second; the outcome is that of the first failing command, or the second's with its
// output.
Outcome runPipe(const Command& first, const Command& second);

} // namespace commands
