/*
 * Prints the text the page shows. The action waits until the page is complete. It then writes the
 * editor's text to a temporary file and has the window's OutputRun start the print command on that
 * file behind a progress box. When the command ends, a failure becomes a warning worded after what
 * lp wrote to its error output, and a success becomes a notice on the page naming the printer and
 * the job. While a print or save runs, a new request only raises the running one's progress box.
 */
#include "Handlers.h"
#include "OutputRun.h"
#include "WholeFile.h"
#include "commands/CommandLines.h"
#include "commands/CommandProblem.h"
#include "framework/Application.h"
#include "framework/Dialogs.h"
#include "pages/mainWindow.h"
#include "pages/text/PageNotice.h"

#include <QRegularExpression>

namespace output
{

using pages::mainWindow;

namespace
{

// lp's words for a missing printer say nothing of how to get one: the message adds that.
QString printProblem(const commands::Result& result)
{
    const QString said = QString::fromLocal8Bit(result.errorOutput);
    QString missing;
    // The checks ignore case and run in this order, so output holding both phrases gets the
    // no-default-printer wording; any other failure gets the general problem text without the
    // printer advice.
    if (said.contains(QLatin1String("No default destination"), Qt::CaseInsensitive))
        missing = mainWindow::tr("Printing failed: no printer is set up.");
    else if (said.contains(QLatin1String("does not exist"), Qt::CaseInsensitive))
        missing = mainWindow::tr("Printing failed: the printer asked for is not set up.");
    else
        return mainWindow::tr("Printing failed: %1").arg(commandProblem(result));
    return missing +
           mainWindow::tr("\nAdd a printer in the desktop's printer settings or with lpadmin, "
                          "then make it the default (lpadmin -d NAME) or name it in the LPDEST "
                          "or PRINTER variable.\n\n") +
           commandReport(result);
}

// Where the spooler put the job, from lp's "request id is PDF-12 (1 file(s))".
QString printedWhere(const commands::Result& result)
{
    // Built once. The greedy \S+ backtracks to the last hyphen that is followed by digits, so
    // "request id is my-queue-7" gives printer "my-queue" and job "7".
    static const QRegularExpression request(QStringLiteral("request id is (\\S+)-(\\d+)"));
    const auto found = request.match(QString::fromLocal8Bit(result.output));
    if (!found.hasMatch())
        return mainWindow::tr("Sent to the printer");
    return mainWindow::tr("Sent to printer %1 as job %2").arg(found.captured(1), found.captured(2));
}

void print(mainWindow* window)
{
    output::OutputRun* run = OutputRun::of(window);
    // When a job is already running, idle() shows its progress box, and this request is dropped
    // rather than queued.
    if (!run->idle())
        return;
    framework::Dialogs& dialogs = framework::Dialogs::current();
    const QString text = window->editarea()->text();
    if (text.isEmpty()) {
        dialogs.message(window, framework::Dialogs::Kind::Information,
                        mainWindow::tr("No page is shown: view a page first, then print it."));
        return;
    }
    const QString printFile =
        framework::Application::instance()->temporaryFile(QStringLiteral("printout.txt"));
    // replaceWhole writes to a file beside printFile and renames it over printFile, so a failure
    // leaves any earlier printout as it was.
    if (const QString error = replaceWhole(printFile, text.toUtf8()); !error.isEmpty()) {
        dialogs.message(
            window, framework::Dialogs::Kind::Warning,
            mainWindow::tr("Printing failed: %1 cannot be written: %2").arg(printFile, error));
        return;
    }

    const QString title =
        commands::pageWords(window->ManPageField()->text()).join(QLatin1Char(' '));
    run->run(
        mainWindow::tr("Printing…"),
        [&](commands::CommandJob* job) {
            // An empty field gives no words, and the job title then falls back to the program's
            // name.
            job->start(commands::printCommand(title.isEmpty() ? QStringLiteral("Tarvelle") : title,
                                              printFile));
        },
        [window](const commands::Result& result) {
            if (!result.succeeded()) {
                framework::Dialogs::current().message(window, framework::Dialogs::Kind::Warning,
                                                      printProblem(result));
                return;
            }
            pages::text::PageNotice::of(window->editarea())->tell(printedWhere(result));
        });
}

} // namespace

bool FilePrint_Action(mainWindow* window)
{
    window->whenPageComplete([window] { print(window); });
    return true;
}

} // namespace output
