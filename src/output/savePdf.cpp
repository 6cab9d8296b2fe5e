#include "commands/CommandLines.h"
#include "framework/BusyCursor.h"
#include "framework/Dialogs.h"
#include "pages/mainWindow.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace
{

// The file name for a page name as typed: "3 printf" gives "3 printf.pdf". Only the part after
// the last "/" counts, so the file always lands in the chosen folder. Empty when unusable.
QString pdfFileName(const QString& pageName)
{
    const QString base = pageName.mid(pageName.lastIndexOf(QLatin1Char('/')) + 1);
    if (base.trimmed().isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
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
    framework::Dialogs& dialogs = framework::Dialogs::current();
    const QString folder = dialogs.chooseFolder(
        this, {tr("Select Folder"), tr("Select"), tr("Prompt Text"), documentsFolder()});
    if (folder.isEmpty())
        return true;

    const QString pageName = ManPageField()->text();
    const QString fileName = pdfFileName(pageName);
    if (fileName.isEmpty()) {
        dialogs.message(
            this, tr("The page was not saved: \"%1\" gives no usable file name.").arg(pageName));
        return true;
    }

    commands::Outcome outcome;
    {
        framework::BusyCursor busy;
        outcome = commands::runPipe(commands::typesetCommand(pageName), commands::pdfCommand());
    }
    if (!outcome.succeeded) {
        dialogs.message(this, tr("The page was not saved as PDF: %1").arg(outcome.problem));
        return true;
    }

    // Written beside the target and renamed into place once complete: a failure leaves neither a
    // half file nor a damaged older one.
    QSaveFile file(QDir(folder).filePath(fileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(outcome.output) < 0 || !file.commit()) {
        dialogs.message(this, tr("The page was not saved in %1: %2")
                                  .arg(QDir::toNativeSeparators(folder), file.errorString()));
        return true;
    }
    dialogs.message(this,
                    QStringLiteral("Man page was saved in ") + QDir::toNativeSeparators(folder));
    return true;
}
