/*
 * Turns a finished command's Result into text for the user. commandReport describes the exit
 * status and what the program wrote on standard error; commandProblem adds a headline for each
 * ending and appends that report after a blank line.
 */
#include "CommandProblem.h"

#include <QCoreApplication>

namespace commands
{

QString commandReport(const Result& result)
{
    using Ending = commands::Result::Ending;
    // Trimmed, so error output of only white space counts as nothing said.
    const QString said = QString::fromLocal8Bit(result.errorOutput).trimmed();
    switch (result.ending) {
    case Ending::Failed:
        // Status 2 with error output "x" gives "man exited with status 2 and said:\nx".
        return said.isEmpty() ? QCoreApplication::translate("commands", "%1 exited with status %2.")
                                    .arg(result.program, QString::number(result.exitStatus))
                              : QCoreApplication::translate(
                                    "commands", "%1 exited with status %2 and said:\n%3")
                                    .arg(result.program, QString::number(result.exitStatus), said);
    case Ending::Crashed:
        // A crash with nothing said gives an empty report, leaving commandProblem with its
        // headline alone.
        return said.isEmpty() ? QString()
                              : QCoreApplication::translate("commands", "%1 said:\n%2")
                                    .arg(result.program, said);
    case Ending::Finished:
    case Ending::NotStarted:
    case Ending::Stopped:
    case Ending::Overflowed:
        return {};
    }
    // Only reached for a value outside the enumerators the switch names.
    return {};
}

QString commandProblem(const Result& result)
{
    using Ending = commands::Result::Ending;
    QString problem;
    switch (result.ending) {
    case Ending::Finished:
        return {};
    case Ending::NotStarted:
        // With installed false the package comes from packageOf: "ps2pdf is not installed (Debian
        // package ghostscript)."
        return result.installed
                   ? QCoreApplication::translate("commands", "%1 could not be started: %2")
                         .arg(result.program, result.startError)
                   : QCoreApplication::translate("commands",
                                                 "%1 is not installed (Debian package %2).")
                         .arg(result.program, commands::packageOf(result.program));
    case Ending::Stopped:
        return QCoreApplication::translate("commands", "%1 was stopped.").arg(result.program);
    case Ending::Overflowed:
        return QCoreApplication::translate(
                   "commands", "%1 wrote more than %2 MB, far more than any page makes, and was "
                               "stopped.")
            .arg(result.program)
            .arg(commands::CommandJob::mostWholeOutput / (1024 * 1024));
    case Ending::Crashed:
        problem =
            QCoreApplication::translate("commands", "%1 ended abnormally.").arg(result.program);
        // Crashed and Failed leave the switch and get the report appended below.
        break;
    case Ending::Failed:
        problem =
            QCoreApplication::translate("commands", "%1 reported an error.").arg(result.program);
        break;
    }
    const QString report = commandReport(result);
    // Failed with status 1 and no error output gives "man reported an error.\n\nman exited with
    // status 1."
    return report.isEmpty() ? problem : problem + QStringLiteral("\n\n") + report;
}

} // namespace commands
