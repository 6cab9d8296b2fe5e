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
    placeOnScreen();
    show();
}

void Window::setFixedContentSize(const QSize& size)
{
    content()->setFixedSize(size);
    // The window takes the size of its content and menu bar, and the user cannot drag it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

namespace
{

// The frame a window manager gives a top-level widget, so far as it is known: before the window
// is framed, a title bar as high as the style draws one.
QMargins frameOf(const QWidget* widget)
{
    const QMargins frame =
        widget->windowHandle() ? widget->windowHandle()->frameMargins() : QMargins();
    const int titleBar =
        std::max(frame.top(), widget->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    return {frame.left(), titleBar, frame.right(), frame.bottom()};
}

} // namespace

QSize roomOnScreen(const QWidget* widget)
{
    const QMargins frame = frameOf(widget);
    return widget->screen()->availableGeometry().size() -
           QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

void Window::fitOnScreen()
{
    // A scaled or small screen may have less room than the content's fixed size: the content
    // gives up what is missing, so that every edge of the window stays within reach.
    if (content()->minimumSize() != content()->maximumSize())
        return;
    adjustSize();
    const QSize missing = (size() - roomOnScreen(this)).expandedTo(QSize(0, 0));
    if (!missing.isNull())
        content()->setFixedSize(content()->size() - missing);
}

void Window::placeOnScreen()
{
    // Placed before the window exists, its position is that of its frame, which the window
    // manager puts there: the title bar stays on the screen.
    fitOnScreen();
    centreOnScreen();
    // Some platforms know a window's frame as soon as the window exists: with it known, the
    // window may give up a little more.
    winId();
    if (windowHandle()->frameMargins().isNull())
        return;
    fitOnScreen();
    centreOnScreen();
}

void Window::centreOnScreen()
{
    adjustSize();
    const QRect available = screen()->availableGeometry();
    QRect placed({}, size().grownBy(frameOf(this)));
    placed.moveCenter(available.center());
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
