#include "PageZoom.h"
#include "framework/Application.h"
#include "framework/Dialogs.h"
#include "mainWindow.h"
#include "pages/contents/ContentsPanel.h"
#include "pages/navigation/PageLinks.h"
#include "pages/view/PageViewer.h"

#include <QFile>
#include <QMenuBar>
#include <QSaveFile>

namespace pages
{

namespace
{

mainWindow::Features& features()
{
    static mainWindow::Features features;
    return features;
}

QAction* addItem(QMenu* menu, const QString& text, const QList<QKeySequence>& shortcuts,
                 const std::function<void()>& run)
{
    QAction* action = menu->addAction(text);
    action->setShortcuts(shortcuts);
    QObject::connect(action, &QAction::triggered, menu, run);
    return action;
}

} // namespace

void mainWindow::setFeatures(Features given)
{
    features() = std::move(given);
}

// Save as pdf: typesets the page named in the field anew and saves it in a folder the user picks.
bool mainWindow::FileSavePdf_Action()
{
    return features().savePdf && features().savePdf(this);
}

// Print man page: hands the text shown, edits included, to the print spooler as plain text.
bool mainWindow::FilePrint_Action()
{
    return features().print && features().print(this);
}

bool mainWindow::FindFind_Action()
{
    return features().find && features().find(this);
}

bool mainWindow::FindNext_Action()
{
    return features().stepToMatch && features().stepToMatch(this, true);
}

bool mainWindow::FindPrevious_Action()
{
    return features().stepToMatch && features().stepToMatch(this, false);
}

void mainWindow::showSearchAllPages()
{
    if (features().searchAllPages)
        features().searchAllPages(this);
}

void mainWindow::showContents()
{
    contents::ContentsPanel::open(editarea());
}

// The window's own menus, after the application's: every way around the manual and the page,
// with its shortcut. Their shortcuts work whether a menu is open or not.
void mainWindow::addWindowMenus()
{
    QMenu* go = menuBar()->addMenu(tr("&Go"));
    addItem(go, tr("&Type a page name"),
            {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_F6)},
            [this] { goToField(); });
    go->addSeparator();
    addItem(go, tr("&Back"), {QKeySequence(Qt::ALT | Qt::Key_Left)}, [this] { goBack(); });
    addItem(go, tr("&Forward"), {QKeySequence(Qt::ALT | Qt::Key_Right)}, [this] { goForward(); });
    go->addSeparator();
    addItem(go, tr("&Contents…"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
            [this] { showContents(); });
    addItem(go, tr("&All pages…"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)}, [this] {
        if (features().allPages)
            features().allPages(this);
    });
    addItem(go, tr("&Search all pages…"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
            [this] { showSearchAllPages(); });
    go->addSeparator();
    addItem(go, tr("&Next match"), {QKeySequence(Qt::Key_F3)}, [this] { FindNext_Action(); });
    addItem(go, tr("&Previous match"), {QKeySequence(Qt::SHIFT | Qt::Key_F3)},
            [this] { FindPrevious_Action(); });
    go->addSeparator();
    const auto links = [this] { return editarea()->findChild<navigation::PageLinks*>(); };
    addItem(go, tr("Next &reference"), {QKeySequence(Qt::CTRL | Qt::Key_Down)},
            [links] { links()->selectNext(); });
    addItem(go, tr("Previous r&eference"), {QKeySequence(Qt::CTRL | Qt::Key_Up)},
            [links] { links()->selectPrevious(); });
    QAction* recentStart = go->addSeparator();
    // The pages viewed last, filled in each time the menu opens.
    connect(go, &QMenu::aboutToShow, this, [this, go, recentStart] {
        const QList<QAction*> actions = go->actions();
        for (qsizetype i = actions.indexOf(recentStart) + 1; i < actions.size(); ++i)
            delete actions[i];
        const QStringList recent = m_history.recent();
        recentStart->setVisible(!recent.isEmpty());
        int number = 0;
        for (const QString& words : recent) {
            // Numbered for the keyboard; a "&" of the page's own stays a letter.
            const QString caption =
                QStringLiteral("&%1 %2")
                    .arg(++number % 10)
                    .arg(QString(words).replace(QLatin1Char('&'), QLatin1String("&&")));
            addItem(go, caption, {}, [this, words] { viewPage(words); });
        }
    });

    QMenu* view = menuBar()->addMenu(tr("&View"));
    addItem(view, tr("Zoom &in"), {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
            [this] { zoom(1); });
    addItem(view, tr("Zoom &out"), {QKeySequence::ZoomOut}, [this] { zoom(-1); });
    addItem(view, tr("&Actual size"), {QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { zoom(0); });
    view->addSeparator();
    QAction* stop =
        addItem(view, tr("&Stop"), {QKeySequence(Qt::Key_Escape)}, [this] { stopViewAndTell(); });
    stop->setEnabled(false); // Esc is free for others while no View runs
    connect(m_viewer, &view::PageViewer::started, stop, [stop] { stop->setEnabled(true); });
    connect(m_viewer, &view::PageViewer::ended, stop, [stop] { stop->setEnabled(false); });

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    addItem(help, tr("Tarvelle &manual"), {QKeySequence::HelpContents}, [this] { showManual(); });
    addItem(help, tr("&About Tarvelle"), {}, [this] { showAbout(); });
}

void mainWindow::zoom(int steps)
{
    preparePage(); // the page's font and its zoom
    editarea()->findChild<PageZoom*>()->zoom(steps);
}

void mainWindow::showManual()
{
    // The manual that came with this very program, whether or not it is installed.
    const QString file =
        framework::Application::instance()->temporaryFile(QStringLiteral("tarvelle.1"));
    QFile manual(QStringLiteral(":/tarvelle.1"));
    QSaveFile copy(file);
    const QByteArray page = manual.open(QIODevice::ReadOnly) ? manual.readAll() : QByteArray();
    if (page.isEmpty() || !copy.open(QIODevice::WriteOnly) || copy.write(page) != page.size() ||
        !copy.commit()) {
        framework::Dialogs::current().message(
            this, framework::Dialogs::Kind::Warning,
            tr("The manual cannot be shown: %1 cannot be written: %2")
                .arg(file, copy.errorString()));
        return;
    }
    m_manualFile = file;
    viewPage(ownManual());
}

void mainWindow::showAbout()
{
    framework::Dialogs::current().message(
        this, framework::Dialogs::Kind::Information,
        tr("Tarvelle %1\n\nShows the manual pages of the system, with their bold and underlined "
           "words, as man lays them out.\n\nFree software under the MIT licence.")
            .arg(QCoreApplication::applicationVersion()));
}

} // namespace pages
