#include "Quit.h"

#include <QAction>
#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace framework
{

namespace
{

int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the event loop reads the pipe and does the rest. The
// interrupted code may be about to read errno, so the write must not change it.
void onSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// Adds the quit item to each modal dialog as it is shown: a shortcut counts in the windows its
// action is in.
class DialogQuit : public QObject
{
  public:
    explicit DialogQuit(QAction* quitItem) : QObject(quitItem), m_quitItem(quitItem) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->isModal())
                widget->addAction(m_quitItem);
        }
        return false;
    }

  private:
    QAction* m_quitItem;
};

} // namespace

void requestQuit()
{
    QCoreApplication::quit();
}

void quitFromDialogs(QAction* quitItem)
{
    qApp->installEventFilter(new DialogQuit(quitItem));
}

void quitOnTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        requestQuit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

} // namespace framework
