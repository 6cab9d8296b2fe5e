#include "findwindow.h"

#include "framework/Dialogs.h"
#include "pages/PageArea.h"
#include "pages/mainWindow.h"

#include <QTextBlock>
#include <limits>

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
    setWindowTitle(QStringLiteral("Search"));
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
    QFont font = search->font();
    font.setPointSize(12);
    search->setFont(font);

    setTabOrder(find, search);
}

void findwindow::PushButton1_Action()
{
    const find::Pattern pattern(Search()->text());
    if (!pattern.isValid()) {
        framework::Dialogs::current().message(
            this, framework::Dialogs::Kind::Warning,
            tr("The pattern is not a valid regular expression: %1 at position %2.")
                .arg(pattern.errorString())
                .arg(pattern.errorOffset()));
        return;
    }

    delete m_search; // a newer press wins
    PageArea* area = mainWindow::instance()->editarea();
    auto* formats = pages::PageFormats::of(area);
    formats->clearMatches();
    m_search = new find::BackgroundSearch(pattern, area->text(), this);
    // An edit or a new page makes the positions found meaningless.
    connect(formats, &pages::PageFormats::textEdited, m_search, &find::BackgroundSearch::abandon);
    connect(area, &PageArea::pageReplaced, m_search, &find::BackgroundSearch::abandon);
    connect(area, &QObject::destroyed, m_search, &find::BackgroundSearch::abandon);
    connect(m_search, &find::BackgroundSearch::finished, this,
            [this, area](const find::SearchResult& result) { showResult(area, result); });
}

void findwindow::showResult(PageArea* area, const find::SearchResult& result)
{
    m_search->deleteLater();
    QTextCursor selection = area->textCursor();
    if (result.last && !result.stoppedAt) {
        selection.setPosition(result.last->start);
        selection.setPosition(result.last->end(), QTextCursor::KeepAnchor);
    } else if (result.stoppedAt) {
        selection.setPosition(*result.stoppedAt); // show where it stopped
    } else {
        selection.clearSelection(); // nothing to show: the page stays where the user left it
    }
    area->setTextCursor(selection);
    pages::PageFormats::of(area)->setMatches(result.coloured, matchColour);
    emit searchEnded();
    if (!result.stoppedAt) {
        close();
        return;
    }
    const QTextBlock block = area->document()->findBlock(*result.stoppedAt);
    const QString where = tr("The search stopped at line %1, column %2; the matches before it "
                             "are coloured.")
                              .arg(block.blockNumber() + 1)
                              .arg(*result.stoppedAt - block.position() + 1);
    framework::Dialogs::current().message(
        this, framework::Dialogs::Kind::Warning,
        find::isBacktrackingLimit(result.engineError)
            ? tr("The pattern needs too much backtracking to search this page. %1").arg(where)
            : tr("The search could not go on: %1. %2")
                  .arg(find::engineMessage(result.engineError), where));
}
