#include "Window.h"

#include "MenuBar.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace framework
{

Window::Window(QWidget* parent) : QMainWindow(parent)
{
    // A closed window is gone; the next reference to its instance builds a fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    setCentralWidget(new QWidget(this));
}

void Window::construct()
{
    Layout();
    CreateControls();
    AddMenuHandlers();
    if (m_menuBar)
        m_menuBar->updateEnabled();
    fitOnScreen();
    centreOnScreen();
    show();
}

void Window::setFixedContentSize(const QSize& size)
{
    content()->setFixedSize(size);
    // The window takes the size of its content and menu bar, and the user cannot drag it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QSize roomOnScreen(const QWidget* widget)
{
    const QMargins frame =
        widget->windowHandle() ? widget->windowHandle()->frameMargins() : QMargins();
    // Before the window manager has framed it, a title bar as high as the style draws one.
    const int titleBar =
        std::max(frame.top(), widget->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    return widget->screen()->availableGeometry().size() -
           QSize(frame.left() + frame.right(), titleBar + frame.bottom());
}

void Window::fitOnScreen()
{
    // A scaled or small screen may have less room than the content's fixed size: the content
    // gives up what is missing, so that every edge of the window stays within reach.
    if (content()->minimumSize() != content()->maximumSize())
        return;
    adjustSize();
    auto missing = [this] { return (size() - roomOnScreen(this)).expandedTo(QSize(0, 0)); };
    if (missing().isNull())
        return;
    winId(); // some platforms know the frame of a window as soon as it exists
    content()->setFixedSize(content()->size() - missing());
}

void Window::centreOnScreen()
{
    adjustSize();
    const QRect available = screen()->availableGeometry();
    QRect placed({}, frameGeometry().size());
    placed.moveCenter(available.center());
    // A window larger than the screen keeps its title and menu bar in reach.
    move(std::max(placed.left(), available.left()), std::max(placed.top(), available.top()));
}

void Window::setMenuBar(MenuBar* bar)
{
    m_menuBar = bar;
    for (QMenu* menu : bar->menus())
        menuBar()->addMenu(menu);
}

void Window::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        m_open = false;
}

} // namespace framework
