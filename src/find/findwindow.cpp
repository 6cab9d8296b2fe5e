#include "findwindow.h"

#include "MatchCount.h"
#include "framework/Dialogs.h"
#include "pages/mainWindow.h"
#include "pages/text/PageArea.h"

#include <QCloseEvent>
#include <QShortcut>
#include <limits>

namespace find
{

using pages::text::PageArea;

namespace
{
const QColor matchColour(0xff, 0x00, 0x00);
} // namespace

findwindow* findwindow::instance()
{
    return framework::implicitInstance<findwindow>();
}

QPushButton* findwindow::PushButton1() const
{
    return control<QPushButton>(QStringLiteral("PushButton1"));
}

QLineEdit* findwindow::Search() const
{
    return control<QLineEdit>(QStringLiteral("Search"));
}

void findwindow::Layout()
{
    setWindowTitle(tr("Search"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setFixedContentSize({308, 62});
}

void findwindow::CreateControls()
{
    CreateControls0();
}

void findwindow::CreateControls0()
{
    auto* find = addControl(QStringLiteral("PushButton1"), new QPushButton(tr("Find")));
    find->setGeometry(208, 14, 80, 28);
    find->setAutoDefault(false);
    find->setAccessibleDescription(tr("Colours every match of the expression in the page"));
    connect(find, &QPushButton::clicked, this, &findwindow::PushButton1_Action);

    auto* search = addControl(QStringLiteral("Search"), new QLineEdit);
    search->setGeometry(20, 14, 168, 28);
    search->setMaxLength(std::numeric_limits<int>::max());
    search->setAccessibleName(tr("Regular expression to find"));
    search->setAccessibleDescription(
        tr("A Perl-compatible regular expression; every match in the page is coloured"));
    QFont font = search->font();
    font.setPointSize(12);
    search->setFont(font);
    // Return in the field finds, as the button does; the button is no default button.
    connect(search, &QLineEdit::returnPressed, this, &findwindow::PushButton1_Action);

    setTabOrder(find, search);

    // A small tool window: Esc puts it away, as it does a dialog.
    new QShortcut(QKeySequence::Cancel, this, this, &QWidget::close);
}

void findwindow::PushButton1_Action()
{
    delete m_search; // a newer press wins, even one with an invalid pattern
    const int press = ++m_presses;
    m_waitingForPage = false;
    const Pattern pattern(Search()->text());
    if (!pattern.isValid()) {
        warn(pattern.problem());
        return;
    }

    // A page still arriving is searched once it is complete.
    m_waitingForPage = true;
    pages::mainWindow::instance()->whenPageComplete([finder = QPointer(this), pattern, press] {
        if (finder && finder->m_presses == press) {
            finder->m_waitingForPage = false;
            finder->search(pattern);
        }
    });
}

void findwindow::search(const Pattern& pattern)
{
    delete m_search;
    PageArea* area = pages::mainWindow::instance()->editarea();
    area->setMatches({}, matchColour);
    m_search = new BackgroundSearch(pattern, area->text(), this);
    // An edit or a new page makes the positions found meaningless.
    connect(area, &PageArea::textEdited, m_search, &BackgroundSearch::abandon);
    connect(area, &PageArea::pageReplaced, m_search, &BackgroundSearch::abandon);
    connect(area, &QObject::destroyed, m_search, &BackgroundSearch::abandon);
    connect(m_search, &BackgroundSearch::finished, this,
            [this, area](const SearchResult& result) { showResult(area, result); });
}

void findwindow::showResult(PageArea* area, const SearchResult& result)
{
    m_search->deleteLater();
    if (result.last && !result.stoppedAt) {
        area->select(*result.last);
    } else if (result.stoppedAt) {
        area->select({*result.stoppedAt, 0}); // show where it stopped
    } else {
        // Nothing to show: the page stays where the user left it.
        QTextCursor cursor = area->textCursor();
        cursor.clearSelection();
        area->setTextCursor(cursor);
    }
    area->setMatches(result.coloured, matchColour);
    emit searchEnded();
    if (!result.stoppedAt) {
        tellMatchCount(area, result.count);
        close();
        return;
    }
    const QString page = area->text();
    const int at = *result.stoppedAt;
    const int lineStart = at > 0 ? int(page.lastIndexOf(QLatin1Char('\n'), at - 1)) + 1 : 0;
    const QString where = tr("The search stopped at line %1, column %2; the matches before it "
                             "are coloured.")
                              .arg(QStringView(page).first(lineStart).count(QLatin1Char('\n')) + 1)
                              .arg(at - lineStart + 1);
    warn(isBacktrackingLimit(result.engineError)
             ? tr("The pattern needs too much backtracking to search this page. %1").arg(where)
             : tr("The search could not go on: %1. %2")
                   .arg(engineMessage(result.engineError), where));
}

void findwindow::warn(const QString& text)
{
    m_boxOpen = true;
    framework::Dialogs::current().message(this, framework::Dialogs::Kind::Warning, text);
    m_boxOpen = false;
    if (m_closeAfterBox)
        close();
}

void findwindow::closeEvent(QCloseEvent* event)
{
    // The box lives on the stack of warn(): deleting this window now would free it under its
    // own event loop.
    if (m_boxOpen) {
        m_closeAfterBox = true;
        event->ignore();
        return;
    }
    framework::Window::closeEvent(event);
}

} // namespace find
