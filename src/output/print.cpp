#include "WholeFile.h"
#include "app/App.h"
#include "commands/CommandLines.h"
#include "framework/BusyCursor.h"
#include "framework/Dialogs.h"
#include "pages/mainWindow.h"

// Print man page: hands the text shown, edits included, to the print spooler as plain text.
bool mainWindow::FilePrint_Action()
{
    framework::Dialogs& dialogs = framework::Dialogs::current();
    const QString printFile = App::instance()->temporaryFile(QStringLiteral("printout.txt"));
    if (const QString error = output::replaceWhole(printFile, editarea()->text().toUtf8());
        !error.isEmpty()) {
        dialogs.message(this, framework::Dialogs::Kind::Warning,
                        tr("Printing failed: %1 cannot be written: %2").arg(printFile, error));
        return true;
    }

    const QString title = commands::pageWords(ManPageField()->text()).join(QLatin1Char(' '));
    commands::Outcome outcome;
    {
        framework::BusyCursor busy;
        outcome = commands::run(commands::printCommand(
            title.isEmpty() ? QStringLiteral("Tarvelle") : title, printFile));
    }
    if (!outcome.succeeded && !outcome.interrupted)
        dialogs.message(this, framework::Dialogs::Kind::Warning,
                        tr("Printing failed: %1").arg(outcome.problem));
    return true;
}
