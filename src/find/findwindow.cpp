#include "findwindow.h"

#include "framework/Dialogs.h"
#include "pages/mainWindow.h"
#include "pages/text/PageArea.h"

#include <QCloseEvent>
#include <QShortcut>
#include <limits>

namespace find
{

using pages::text::PageArea;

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
    m_search = new PageSearch(pattern, area, std::nullopt, this);
    connect(m_search, &PageSearch::ended, this,
            [this](const SearchResult&, const QString& problem) { showResult(problem); });
}

void findwindow::showResult(const QString& problem)
{
    emit searchEnded();
    if (problem.isEmpty())
        close();
    else
        warn(problem);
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
