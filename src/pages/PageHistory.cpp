#include "PageHistory.h"

#include "mainWindow.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>

namespace pages
{

PageHistory::PageHistory(mainWindow* window) : QObject(window), m_window(window)
{
    auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), window);
    connect(back, &QShortcut::activated, this, &PageHistory::back);
    auto* forward = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Right), window);
    connect(forward, &QShortcut::activated, this, &PageHistory::forward);
    // The button's own View runs on clicked, when the page shown may already be the next one.
    connect(window->PushButton1(), &QPushButton::pressed, this, [this] {
        keepScroll();
        m_scrollToRestore.reset();
    });
    connect(window->PushButton1(), &QPushButton::clicked, this,
            [this] { record(m_window->ManPageField()->text()); });
    connect(window, &mainWindow::pageShown, this, &PageHistory::restoreScroll);
    // A View stopped or failed restores nothing, not even on a later View.
    connect(window, &mainWindow::viewEnded, this, [this] { m_scrollToRestore.reset(); });
    // The mouse's side buttons reach whichever control is under the pointer.
    qApp->installEventFilter(this);
}

void PageHistory::view(const QString& words)
{
    keepScroll();
    m_scrollToRestore.reset();
    record(words);
    m_window->ManPageField()->setText(words);
    m_window->PushButton1_Action();
}

void PageHistory::record(const QString& words)
{
    if (m_current >= 0 && m_steps[size_t(m_current)].words == words)
        return; // the same page again is no step
    m_steps.resize(size_t(m_current + 1));
    m_steps.push_back({words});
    m_current = int(m_steps.size()) - 1;
}

void PageHistory::keepScroll()
{
    if (m_current >= 0)
        m_steps[size_t(m_current)].scroll = m_window->editarea()->verticalScrollBar()->value();
}

void PageHistory::go(int step)
{
    if (step < 0 || step >= int(m_steps.size()))
        return;
    keepScroll();
    m_current = step;
    m_scrollToRestore = m_steps[size_t(step)].scroll;
    m_window->ManPageField()->setText(m_steps[size_t(step)].words);
    m_window->PushButton1_Action();
}

void PageHistory::restoreScroll()
{
    if (m_scrollToRestore)
        m_window->editarea()->verticalScrollBar()->setValue(*m_scrollToRestore);
}

bool PageHistory::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != m_window)
        return false;
    switch (static_cast<QMouseEvent*>(event)->button()) {
    case Qt::BackButton:
        back();
        return true;
    case Qt::ForwardButton:
        forward();
        return true;
    default:
        return false;
    }
}

} // namespace pages
