#include "Background.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <vector>

namespace framework
{

namespace
{

// Every piece stops at its next step once cancelled: a search at the engine's next callout, the
// index's writer at SQLite's next step, with its last commit. A thread still running past this
// is stuck in a system call or a step that cannot be cut (a slow disk): it ends with the process,
// as the reader who quit expects, and what it leaves is safe, for SQLite rolls back a commit cut
// short the next time the index is opened.
constexpr int stopWaitMs = 500;

struct Piece {
    QPointer<QThread> thread;
    std::function<void()> cancel;
};

// Touched on the event loop only.
std::vector<Piece>& pieces()
{
    static std::vector<Piece> all;
    return all;
}

} // namespace

std::mutex& Background::handing()
{
    static std::mutex mutex;
    return mutex;
}

void Background::run(const QString& name, QObject* receiver,
                     std::shared_ptr<std::atomic_bool> cancelled, std::function<void()> work,
                     std::function<void()> done)
{
    QThread* thread = QThread::create([work = std::move(work)] {
        work();
        // What work made is read by done on the other side of the thread's finished signal.
        const std::lock_guard lock(handing());
    });
    thread->setObjectName(name);
    QObject::connect(thread, &QThread::finished, receiver, [cancelled, done = std::move(done)] {
        handing().lock();
        handing().unlock();
        if (!*cancelled)
            done();
    });
    own(thread, [cancelled] { *cancelled = true; });
    thread->start();
}

void Background::own(QThread* thread, std::function<void()> cancel)
{
    pieces().push_back({thread, std::move(cancel)});
    QObject::connect(thread, &QThread::finished, thread, [thread] {
        std::erase_if(pieces(), [thread](const Piece& piece) { return piece.thread == thread; });
        thread->deleteLater();
    });
}

bool Background::running(const QString& name)
{
    return std::any_of(pieces().begin(), pieces().end(), [&name](const Piece& piece) {
        return piece.thread && piece.thread->objectName() == name;
    });
}

void Background::stopAll()
{
    // All are told first, so that their ends overlap.
    for (const Piece& piece : pieces())
        piece.cancel();
    const QDeadlineTimer deadline(stopWaitMs);
    std::erase_if(pieces(), [&deadline](const Piece& piece) {
        if (piece.thread && !piece.thread->wait(deadline))
            return false;
        delete piece.thread;
        return true;
    });
}

} // namespace framework
