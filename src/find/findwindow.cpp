#include "findwindow.h"

#include "MatchColours.h"
#include "framework/Dialogs.h"
#include "pages/mainWindow.h"

#include <QCoreApplication>
#include <QPointer>

namespace
{

const QColor matchColour(0xff, 0x00, 0x00);

// Counts the presses of Find, so that a search interrupted by a newer one gives up.
int latestSearch = 0;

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
    connect(find, &QPushButton::clicked, this, &findwindow::PushButton1_Action);

    auto* search = addControl(QStringLiteral("Search"), new QLineEdit);
    search->setGeometry(20, 14, 168, 28);
    QFont font = search->font();
    font.setPointSize(12);
    search->setFont(font);

    setTabOrder(find, search);
}

void findwindow::PushButton1_Action()
{
    const QRegularExpression pattern(Search()->text(), find::patternOptions);
    if (!pattern.isValid()) {
        framework::Dialogs::current().message(
            this, tr("The pattern is not a valid regular expression: %1 at position %2.")
                      .arg(pattern.errorString())
                      .arg(pattern.patternErrorOffset()));
        return;
    }

    // The search yields to the event loop, where this window, the main window or the page
    // may go away; only guarded pointers are used after it.
    const QPointer<findwindow> self(this);
    const QPointer<QPlainTextEdit> area(mainWindow::instance()->editarea());
    const int thisSearch = ++latestSearch;
    bool pageChanged = false;
    find::MatchColours* colours = find::MatchColours::of(area);
    colours->clear();
    const QMetaObject::Connection watch =
        connect(colours, &find::MatchColours::textEdited, [&pageChanged] { pageChanged = true; });
    auto matches = find::findMatches(area->toPlainText(), pattern, [&] {
        QCoreApplication::processEvents();
        return area && !pageChanged && thisSearch == latestSearch;
    });
    if (area)
        disconnect(watch);
    if (!matches)
        return;

    QTextCursor selection = area->textCursor();
    if (matches->last) {
        selection.setPosition(matches->last->start);
        selection.setPosition(matches->last->end(), QTextCursor::KeepAnchor);
    } else {
        selection.clearSelection(); // nothing to show: the page stays where the user left it
    }
    area->setTextCursor(selection);
    colours->setMatches(std::move(matches->coloured), matchColour);
    if (self)
        self->close();
}
