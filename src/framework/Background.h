#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace framework
{

// The one owner of the work that runs beside the event loop: each piece in a thread of its own,
// cancellable, handing what it found to the event loop by queued calls that are dropped once
// their receiver is gone. The application's quit cancels every piece and waits for them all
// together, a fraction of a second at most.
class Background
{
  public:
    // Runs work in a thread named name, then done on receiver's thread unless cancelled is set or
    // receiver is gone by then. work reads cancelled and returns soon once it is set, by its
    // owner or by the quit.
    static void run(const QString& name, QObject* receiver,
                    std::shared_ptr<std::atomic_bool> cancelled, std::function<void()> work,
                    std::function<void()> done);

    // Takes over a started thread with objects of its own: cancel, called at the quit on the
    // event loop, makes it end (its loop told to quit, its objects to stop). It is deleted once
    // it has ended; objects connected to its finished signal by deleteLater go in it.
    static void own(QThread* thread, std::function<void()> cancel);

    // Calls work on receiver's thread, from its event loop; not at all when receiver is gone by
    // then. For work handed from one thread to another.
    template <class Work> static void call(QObject* receiver, Work work);

    // Whether a thread of that name still runs, cancelled or not.
    static bool running(const QString& name);

    // The quit: cancels every piece and waits for them, a fraction of a second at most.
    static void stopAll();

  private:
    // Taken by a hand-over on both sides: Qt's queue orders the memory handed from one thread to
    // another in code ThreadSanitizer cannot see; this lock shows it the same order.
    static std::mutex& handing();
};

template <class Work> void Background::call(QObject* receiver, Work work)
{
    const std::lock_guard lock(handing());
    QMetaObject::invokeMethod(
        receiver,
        [work = std::move(work)]() mutable {
            handing().lock();
            handing().unlock();
            work();
        },
        Qt::QueuedConnection);
}

} // namespace framework
