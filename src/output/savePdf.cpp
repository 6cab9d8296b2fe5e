/*
 * Saves the page named in the field as a PDF through mainWindow's own output slot. After a folder
 * is chosen and the file name checked, a CommandJob pipes the typesetting command into the PDF
 * command, and showProgress gives it a box. savePdf then writes the output with replaceWhole or
 * says why it cannot. The job is held in m_output, which outputIdle consults so that only one
 * print or save runs at a time. The finished handler clears m_output before savePdf opens any
 * message.
 */
#include "ToolProgress.h"
#include "WholeFile.h"
#include "commands/CommandLines.h"
#include "framework/Dialogs.h"
#include "pages/mainWindow.h"

#include <QDir>
#include <QStandardPaths>

namespace
{

// Lines of groff's complaints quoted in the message; the rest is in its details.
constexpr qsizetype typesettingLinesQuoted = 4;

// The file name for a page name: its words joined by single blanks, so "3 printf" gives
// "3 printf.pdf". Only the part after the last "/" counts, so the file always lands in the
// chosen folder. Empty when unusable.
QString pdfFileName(const QString& pageName)
{
    const QString words = commands::pageWords(pageName).join(QLatin1Char(' '));
    // With no "/", lastIndexOf gives -1 and the whole string is kept; "man/3 ls" yields "3 ls".
    const QString base = words.mid(words.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return {};
    return base + QStringLiteral(".pdf");
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A Documents location that does not exist falls back to the home folder.
    return QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace

// Save as pdf: typesets the page named in the field anew and saves it in a folder the user picks.
bool mainWindow::FileSavePdf_Action()
{
    using Kind = framework::Dialogs::Kind;
    if (!outputIdle())
        return true;
    framework::Dialogs& dialogs = framework::Dialogs::current();
    const QString folder = dialogs.chooseFolder(
        this, {tr("Select Folder"), tr("Select"), tr("Prompt Text"), documentsFolder()});
    // The folder dialog is modal and waits for the user, so a run may have begun meanwhile;
    // outputIdle is asked again before anything starts.
    if (folder.isEmpty() || !outputIdle())
        return true;

    const QString pageName = ManPageField()->text();
    // Here the name is checked only after a folder was chosen, so an unusable name costs the user
    // the folder choice.
    const QString fileName = pdfFileName(pageName);
    if (fileName.isEmpty()) {
        dialogs.message(
            this, Kind::Warning,
            tr("The page was not saved: \"%1\" gives no usable file name.").arg(pageName));
        return true;
    }

    auto* job = new commands::CommandJob(this);
    m_output = job;
    job->keepWholeOutput();
    // This call comes before the connect below, so the box is reset before savePdf can open a
    // message.
    output::showProgress(job, this, tr("Typesetting %1…").arg(fileName));
    connect(job, &commands::CommandJob::finished, this,
            [this, job, folder, fileName](const commands::Outcome& outcome) {
                job->deleteLater();
                // With m_output cleared first, outputIdle already reports idle while savePdf's
                // message box waits.
                m_output.clear();
                savePdf(outcome, folder, fileName);
            });
    job->startPipe(commands::typesetCommand(pageName), commands::pdfCommand());
    return true;
}

void mainWindow::savePdf(const commands::Outcome& outcome, const QString& folder,
                         const QString& fileName)
{
    using Kind = framework::Dialogs::Kind;
    framework::Dialogs& dialogs = framework::Dialogs::current();
    if (!outcome.succeeded) {
        dialogs.message(this, Kind::Warning,
                        tr("The page was not saved as PDF: %1").arg(outcome.problem));
        return;
    }
    // Only output that starts with the PDF header is written; empty output gets its own wording.
    if (!outcome.output.startsWith("%PDF-")) {
        dialogs.message(this, Kind::Warning,
                        outcome.output.isEmpty()
                            ? tr("The page was not saved as PDF: ps2pdf wrote nothing.")
                            : tr("The page was not saved as PDF: what ps2pdf wrote is no PDF."));
        return;
    }

    const QString nativeFolder = QDir::toNativeSeparators(folder);
    // replaceWhole writes a new file and renames it into place, so a failed write keeps any
    // earlier file of the same name.
    if (const QString error = output::replaceWhole(QDir(folder).filePath(fileName), outcome.output);
        !error.isEmpty()) {
        dialogs.message(this, Kind::Warning,
                        tr("The page was not saved in %1: %2").arg(nativeFolder, error));
        return;
    }
    QString saved = QStringLiteral("Man page was saved in ") + nativeFolder;
    const QStringList complaints = QString::fromLocal8Bit(outcome.firstErrorOutput)
                                       .trimmed()
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!complaints.isEmpty())
        saved += tr("\n\nThe PDF may be incomplete; groff reported:\n%1")
                     .arg(complaints.first(std::min(complaints.size(), typesettingLinesQuoted))
                              .join(QLatin1Char('\n')));
    dialogs.message(this, complaints.isEmpty() ? Kind::Information : Kind::Warning, saved);
}
