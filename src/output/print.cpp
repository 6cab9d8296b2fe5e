#include "ToolProgress.h"
#include "WholeFile.h"
#include "app/App.h"
#include "commands/CommandLines.h"
#include "framework/Dialogs.h"
#include "pages/mainWindow.h"

#include <QProgressDialog>

// Print man page: hands the text shown, edits included, to the print spooler as plain text. A
// page still arriving is printed once it is complete.
bool mainWindow::FilePrint_Action()
{
    whenPageComplete([this] { print(); });
    return true;
}

void mainWindow::print()
{
    if (!outputIdle())
        return;
    framework::Dialogs& dialogs = framework::Dialogs::current();
    const QString printFile = App::instance()->temporaryFile(QStringLiteral("printout.txt"));
    if (const QString error = output::replaceWhole(printFile, editarea()->text().toUtf8());
        !error.isEmpty()) {
        dialogs.message(this, framework::Dialogs::Kind::Warning,
                        tr("Printing failed: %1 cannot be written: %2").arg(printFile, error));
        return;
    }

    const QString title = commands::pageWords(ManPageField()->text()).join(QLatin1Char(' '));
    auto* job = new commands::CommandJob(this);
    m_output = job;
    output::showProgress(job, this, tr("Printing…"));
    connect(job, &commands::CommandJob::finished, this,
            [this, job](const commands::Outcome& outcome) {
                job->deleteLater();
                m_output.clear();
                if (!outcome.succeeded)
                    framework::Dialogs::current().message(
                        this, framework::Dialogs::Kind::Warning,
                        tr("Printing failed: %1").arg(outcome.problem));
            });
    job->start(
        commands::printCommand(title.isEmpty() ? QStringLiteral("Tarvelle") : title, printFile));
}

bool mainWindow::outputIdle()
{
    if (!m_output)
        return true;
    // One print or save at a time: the one running shows itself instead.
    if (auto* progress = findChild<QProgressDialog*>(QString(), Qt::FindDirectChildrenOnly))
        progress->show();
    return false;
}
