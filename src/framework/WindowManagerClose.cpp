#include "WindowManagerClose.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>

namespace framework
{

namespace
{

// Whether dialog keeps input from window: it is modal to the whole application, or to a window
// it was opened for, window itself or one of window's own.
bool blocks(const QWidget* dialog, const QWidget* window)
{
    if (dialog == window || !dialog->isVisible() || !dialog->isModal())
        return false;
    if (dialog->windowModality() == Qt::ApplicationModal)
        return true;
    for (const QWidget* owner = dialog->parentWidget(); owner; owner = owner->parentWidget())
        if (owner->window() == window)
            return true;
    return false;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, false, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply); // xcb's reply is the caller's to free
    return found;
}

class CloseRequests : public QAbstractNativeEventFilter
{
  public:
    explicit CloseRequests(xcb_connection_t* connection)
        : m_protocols(atom(connection, "WM_PROTOCOLS")),
          m_deleteWindow(atom(connection, "WM_DELETE_WINDOW"))
    {
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* request = static_cast<const xcb_client_message_event_t*>(message);
        if (request->format != 32 || request->type != m_protocols ||
            request->data.data32[0] != m_deleteWindow)
            return false;
        QWidget* window = QWidget::find(WId(request->window));
        if (!window || !window->isWindow())
            return false;
        const QWidgetList dialogs = QApplication::topLevelWidgets();
        if (std::none_of(dialogs.begin(), dialogs.end(),
                         [window](const QWidget* dialog) { return blocks(dialog, window); }))
            return false; // Qt closes it
        closeBehindDialogs(window);
        return true;
    }

  private:
    xcb_atom_t m_protocols;
    xcb_atom_t m_deleteWindow;
};

} // namespace

void closeBehindDialogs(QWidget* window)
{
    for (QWidget* dialog : QApplication::topLevelWidgets())
        if (blocks(dialog, window))
            dialog->close();
    for (const QWidget* dialog : QApplication::topLevelWidgets())
        if (blocks(dialog, window))
            return; // one refused to go: the window stays as well
    // Once the dialogs' own event loops have returned, so the window never goes from under one.
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
}

void hearWindowManagerCloses()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !x11->connection())
        return;
    static CloseRequests requests(x11->connection());
    qApp->installNativeEventFilter(&requests);
}

} // namespace framework
