#include "OutputRun.h"
#include "WholeFile.h"
#include "commands/CommandLines.h"
#include "framework/Dialogs.h"
#include "pages/CommandProblem.h"
#include "pages/mainWindow.h"

#include <QDir>
#include <QStandardPaths>

namespace pages
{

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
    const QString base = words.mid(words.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return {};
    return base + QStringLiteral(".pdf");
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace

// Save as pdf: typesets the page named in the field anew and saves it in a folder the user picks.
bool mainWindow::FileSavePdf_Action()
{
    using Kind = framework::Dialogs::Kind;
    output::OutputRun* run = output::OutputRun::of(this);
    if (!run->idle())
        return true;
    framework::Dialogs& dialogs = framework::Dialogs::current();
    // What cannot be saved is told before a folder is asked for.
    const QString pageName = ManPageField()->text();
    const QString fileName = pdfFileName(pageName);
    if (commands::pageWords(pageName).isEmpty()) {
        dialogs.message(this, Kind::Information,
                        tr("Type a page name first: Save as pdf typesets the page named in the "
                           "field."));
        return true;
    }
    if (fileName.isEmpty()) {
        dialogs.message(
            this, Kind::Warning,
            tr("The page was not saved: \"%1\" gives no usable file name.").arg(pageName));
        return true;
    }
    const QString folder = dialogs.chooseFolder(
        this, {tr("Select Folder"), tr("Select"), tr("Prompt Text"), documentsFolder()});
    if (folder.isEmpty() || !run->idle())
        return true;

    run->run(
        tr("Typesetting %1…").arg(fileName),
        [this, &pageName](commands::CommandJob* job) {
            job->keepWholeOutput();
            job->startPipe(commands::typesetCommand(manWords(pageName)), commands::pdfCommand());
        },
        [this, folder, pageName](const commands::Result& result) {
            savePdf(result, folder, pageName);
        });
    return true;
}

void mainWindow::savePdf(const commands::Result& result, const QString& folder,
                         const QString& pageName)
{
    using Kind = framework::Dialogs::Kind;
    framework::Dialogs& dialogs = framework::Dialogs::current();
    if (result.ending == commands::Result::Ending::Failed && result.exitStatus == noSuchPage) {
        dialogs.message(this, Kind::Warning,
                        tr("The page was not saved as PDF: there is no manual page \"%1\".")
                                .arg(commands::pageWords(pageName).join(QLatin1Char(' '))) +
                            QStringLiteral("\n\n") + commandReport(result));
        return;
    }
    if (!result.succeeded()) {
        dialogs.message(this, Kind::Warning,
                        tr("The page was not saved as PDF: %1").arg(commandProblem(result)));
        return;
    }
    if (!result.output.startsWith("%PDF-")) {
        dialogs.message(this, Kind::Warning,
                        result.output.isEmpty()
                            ? tr("The page was not saved as PDF: ps2pdf wrote nothing.")
                            : tr("The page was not saved as PDF: what ps2pdf wrote is no PDF."));
        return;
    }

    const QString nativeFolder = QDir::toNativeSeparators(folder);
    const QString file = QDir(folder).filePath(pdfFileName(pageName));
    if (const QString error = output::replaceWhole(file, result.output); !error.isEmpty()) {
        dialogs.message(this, Kind::Warning,
                        tr("The page was not saved in %1: %2").arg(nativeFolder, error));
        return;
    }
    QString saved = tr("Man page was saved in ") + nativeFolder +
                    tr("\nFile: %1").arg(QDir::toNativeSeparators(file));
    const QStringList complaints = QString::fromLocal8Bit(result.firstErrorOutput)
                                       .trimmed()
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!complaints.isEmpty())
        saved += tr("\n\nThe PDF may be incomplete; groff reported:\n%1")
                     .arg(complaints.first(std::min(complaints.size(), typesettingLinesQuoted))
                              .join(QLatin1Char('\n')));
    dialogs.message(this, complaints.isEmpty() ? Kind::Information : Kind::Warning, saved);
}

} // namespace pages
