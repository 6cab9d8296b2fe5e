#include "app/App.h"
#include "commands/CommandLines.h"
#include "framework/BusyCursor.h"
#include "framework/Dialogs.h"
#include "pages/mainWindow.h"

#include <QFile>

// Print man page: hands the text shown, edits included, to the print spooler as plain text.
bool mainWindow::FilePrint_Action()
{
    const QString printFile = App::instance()->temporaryFile(QStringLiteral("printout.txt"));
    QFile file(printFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(editarea()->toPlainText().toUtf8()) < 0 || !file.flush()) {
        framework::Dialogs::current().message(
            this,
            tr("Printing failed: %1 cannot be written: %2").arg(printFile, file.errorString()));
        return true;
    }
    file.close();

    const QString title = commands::pageWords(ManPageField()->text()).join(QLatin1Char(' '));
    commands::Outcome outcome;
    {
        framework::BusyCursor busy;
        outcome = commands::run(commands::printCommand(
            title.isEmpty() ? QStringLiteral("Tarvelle") : title, printFile));
    }
    if (!outcome.succeeded)
        framework::Dialogs::current().message(this, tr("Printing failed: %1").arg(outcome.problem));
    return true;
}
