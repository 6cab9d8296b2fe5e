/*
 * Tests Background::run, which is given a name, a receiver, a shared cancel flag, the work and a
 * function that gets the result; running(name) reports whether work of that name is still going,
 * and stopAll ends work for the quit. Held is work that blocks on semaphores so each test decides
 * when it starts and ends, and each test waits on started before asking whether the work runs.
 */
#include "TestSupport.h"
#include "framework/Background.h"

#include <QSemaphore>
#include <QThread>

using framework::Background;

// Work beside the event loop: it stops when cancelled, its result never reaches a receiver that
// is gone, and the quit waits for it only so long.
class BackgroundTest : public QObject
{
    Q_OBJECT

  private slots:
    void resultReachesItsReceiver();
    void cancelledWorkEndsWithoutResult_data();
    void cancelledWorkEndsWithoutResult();
    void quitDoesNotWaitForStuckWork();
};

namespace
{

// Work that runs until it is cancelled or let go, whichever comes first.
struct Held {
    // Held in a shared_ptr so the same flag can be handed to Background::run and set by the test.
    std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
    QSemaphore started;
    QSemaphore letGo;
    // When false, the work ignores the cancel flag and ends only on letGo, modelling work stuck
    // past a cancel.
    bool heedsCancel = true;

    void work()
    {
        started.release();
        // Waits at most 5 ms on letGo per pass, so the cancel flag is checked about every 5 ms
        // until one of the two ends the loop.
        while (!(heedsCancel && *cancelled) && !letGo.tryAcquire(1, 5)) {
        }
    }
};

} // namespace

void BackgroundTest::resultReachesItsReceiver()
{
    QObject receiver;
    // Shared with the work, which runs on another thread, so it outlives this frame for as long as
    // the work needs it.
    auto result = std::make_shared<int>(0);
    bool told = false;
    Background::run(
        "test", &receiver, std::make_shared<std::atomic_bool>(false), [result] { *result = 42; },
        [&] { told = *result == 42; });
    QTRY_VERIFY(told);
    QVERIFY(!Background::running("test"));
}

void BackgroundTest::cancelledWorkEndsWithoutResult_data()
{
    QTest::addColumn<bool>("receiverGone");
    QTest::newRow("cancelled") << false;
    QTest::newRow("receiver gone, then work done") << true;
}

void BackgroundTest::cancelledWorkEndsWithoutResult()
{
    QFETCH(bool, receiverGone);
    auto receiver = std::make_unique<QObject>();
    auto held = std::make_shared<Held>();
    bool told = false;
    Background::run(
        "test", receiver.get(), held->cancelled, [held] { held->work(); }, [&] { told = true; });
    held->started.acquire();
    QVERIFY(Background::running("test"));
    if (receiverGone) {
        // The receiver is destroyed while the work is still running, and only then is the work let
        // go.
        receiver.reset();
        held->letGo.release();
    } else {
        *held->cancelled = true;
    }
    QTRY_VERIFY(!Background::running("test"));
    // Delivers any result call that was queued, so told staying false shows none was made.
    QCoreApplication::processEvents();
    QVERIFY(!told);
}

void BackgroundTest::quitDoesNotWaitForStuckWork()
{
    QObject receiver;
    auto heeding = std::make_shared<Held>();
    auto stuck = std::make_shared<Held>();
    stuck->heedsCancel = false;
    bool told = false;
    Background::run(
        "heeding", &receiver, heeding->cancelled, [heeding] { heeding->work(); },
        [&] { told = true; });
    Background::run(
        "stuck", &receiver, stuck->cancelled, [stuck] { stuck->work(); }, [&] { told = true; });
    heeding->started.acquire();
    stuck->started.acquire();
    // Returns with the stuck work still running; the other was waited for.
    Background::stopAll();
    QVERIFY(!Background::running("heeding"));
    // stopAll returned while the work that ignores its flag was still running.
    QVERIFY(Background::running("stuck"));
    stuck->letGo.release();
    QTRY_VERIFY(!Background::running("stuck"));
    QCoreApplication::processEvents();
    QVERIFY(!told);
}

TARVELLE_TEST_MAIN(BackgroundTest)
#include "tst_background.moc"
