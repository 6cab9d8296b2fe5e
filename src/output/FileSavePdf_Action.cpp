/*
 * Saves the page named in the field as a PDF. Before any folder is asked for, the action turns
 * away a field with no words or a name that gives no usable file name. It then has the window's
 * OutputRun pipe the typesetting command into the PDF command. When the run ends, savePdf reports
 * in turn: a page man does not know, a failed command, output that is not a PDF, a failed write,
 * or success. The success message quotes a few lines of groff's complaints when there are any, and
 * replaceWhole leaves an older file of that name untouched if the write fails.
 */
#include "Handlers.h"
#include "OutputRun.h"
#include "WholeFile.h"
#include "commands/CommandLines.h"
#include "commands/CommandProblem.h"
#include "framework/Dialogs.h"
#include "pages/mainWindow.h"

#include <QDir>
#include <QStandardPaths>

namespace output
{

using pages::mainWindow;

namespace
{

// Lines of groff's complaints quoted in the message; the rest is in its details.
constexpr qsizetype typesettingLinesQuoted = 4;

// man's exit status when it knows no page of that name.
constexpr int noSuchPage = 16;

// The file name for a page name: its words joined by single blanks, so "3 printf" gives
// "3 printf.pdf". Only the part after the last "/" counts, so the file always lands in the
// chosen folder. Empty when unusable.
QString pdfFileName(const QString& pageName)
{
    const QString words = commands::pageWords(pageName).join(QLatin1Char(' '));
    // lastIndexOf returns -1 when there is no "/", and mid(0) then keeps the whole string; "a/b c"
    // gives "b c".
    const QString base = words.mid(words.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
    // Without this check, "." and ".." would name the chosen folder itself or its parent.
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return {};
    return base + QStringLiteral(".pdf");
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // If the Documents folder does not exist yet, the folder dialog opens in the home folder
    // instead.
    return QDir(documents).exists() ? documents : QDir::homePath();
}

void savePdf(mainWindow* window, const commands::Result& result, const QString& folder,
             const QString& pageName)
{
    using Kind = framework::Dialogs::Kind;
    framework::Dialogs& dialogs = framework::Dialogs::current();
    // This test must come before succeeded(), because that check would otherwise report the
    // unknown page as a general command failure.
    if (result.ending == commands::Result::Ending::Failed && result.exitStatus == noSuchPage) {
        dialogs.message(
            window, Kind::Warning,
            mainWindow::tr("The page was not saved as PDF: there is no manual page \"%1\".")
                    .arg(commands::pageWords(pageName).join(QLatin1Char(' '))) +
                QStringLiteral("\n\n") + commands::commandReport(result));
        return;
    }
    if (!result.succeeded()) {
        dialogs.message(window, Kind::Warning,
                        mainWindow::tr("The page was not saved as PDF: %1")
                            .arg(commands::commandProblem(result)));
        return;
    }
    // A PDF file begins with "%PDF-", so a run that succeeded but wrote anything else is not
    // saved.
    if (!result.output.startsWith("%PDF-")) {
        dialogs.message(
            window, Kind::Warning,
            result.output.isEmpty()
                ? mainWindow::tr("The page was not saved as PDF: ps2pdf wrote nothing.")
                : mainWindow::tr("The page was not saved as PDF: what ps2pdf wrote is no PDF."));
        return;
    }

    const QString nativeFolder = QDir::toNativeSeparators(folder);
    // pdfFileName is recomputed from the same captured name that was checked before the run
    // started, so it is not empty here.
    const QString file = QDir(folder).filePath(pdfFileName(pageName));
    if (const QString error = replaceWhole(file, result.output); !error.isEmpty()) {
        dialogs.message(
            window, Kind::Warning,
            mainWindow::tr("The page was not saved in %1: %2").arg(nativeFolder, error));
        return;
    }
    QString saved = mainWindow::tr("Man page was saved in ") + nativeFolder +
                    mainWindow::tr("\nFile: %1").arg(QDir::toNativeSeparators(file));
    // Surrounding blank space is trimmed and empty lines are dropped, so output made only of blank
    // lines counts as no complaint.
    const QStringList complaints = QString::fromLocal8Bit(result.firstErrorOutput)
                                       .trimmed()
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!complaints.isEmpty())
        saved += mainWindow::tr("\n\nThe PDF may be incomplete; groff reported:\n%1")
                     .arg(complaints.first(std::min(complaints.size(), typesettingLinesQuoted))
                              .join(QLatin1Char('\n')));
    // The message is a warning when groff complained, because the saved PDF may then be
    // incomplete.
    dialogs.message(window, complaints.isEmpty() ? Kind::Information : Kind::Warning, saved);
}

} // namespace

bool FileSavePdf_Action(mainWindow* window)
{
    using Kind = framework::Dialogs::Kind;
    output::OutputRun* run = OutputRun::of(window);
    if (!run->idle())
        return true;
    framework::Dialogs& dialogs = framework::Dialogs::current();
    // What cannot be saved is told before a folder is asked for.
    const QString pageName = window->ManPageField()->text();
    // The empty-words test comes first, so an empty field gets the "type a name" hint instead of
    // the file-name warning.
    const QString fileName = pdfFileName(pageName);
    if (commands::pageWords(pageName).isEmpty()) {
        dialogs.message(
            window, Kind::Information,
            mainWindow::tr("Type a page name first: Save as pdf typesets the page named in the "
                           "field."));
        return true;
    }
    if (fileName.isEmpty()) {
        dialogs.message(window, Kind::Warning,
                        mainWindow::tr("The page was not saved: \"%1\" gives no usable file name.")
                            .arg(pageName));
        return true;
    }
    const QString folder =
        dialogs.chooseFolder(window, {mainWindow::tr("Select Folder"), mainWindow::tr("Select"),
                                      mainWindow::tr("Prompt Text"), documentsFolder()});
    // The folder dialog waits for the user, and a print may have started meanwhile. idle() then
    // shows that run's box, and nothing new starts.
    if (folder.isEmpty() || !run->idle())
        return true;

    run->run(
        mainWindow::tr("Typesetting %1…").arg(fileName),
        [window, &pageName](commands::CommandJob* job) {
            job->keepWholeOutput();
            job->startPipe(commands::typesetCommand(window->manWords(pageName)),
                           commands::pdfCommand());
        },
        [window, folder, pageName](const commands::Result& result) {
            savePdf(window, result, folder, pageName);
        });
    // Every path returns true, including those that only showed a message.
    return true;
}

} // namespace output
