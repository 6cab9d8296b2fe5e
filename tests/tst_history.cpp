/*
 * Walks the main window's history through a list of steps, each an action plus the field text and
 * scroll position it must leave. First tarvlinks is shown, scrolled down and its tarvfix(3)
 * reference followed by Ctrl+click, so that history holds a scrolled page; then tarvemph is shown.
 * The steps go back, try to go past the first page, and come forward again by keys and by the
 * mouse's side buttons.
 */
#include "TestSupport.h"
#include "pages/navigation/InstalledPages.h"

#include <QScrollBar>
#include <functional>

// Back and forward through the pages viewed, by keys and by the mouse's side buttons, each page
// put where it was scrolled to.
class HistoryTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void backAndForward();

  private:
    IndexedPages pages;
};

void HistoryTest::backAndForward()
{
    viewPage(window, "tarvlinks");
    QTRY_VERIFY(window->findChild<pages::navigation::InstalledPages*>()->isLoaded());
    QScrollBar* scroll = window->editarea()->verticalScrollBar();
    // The reference followed is at the end: the page is scrolled down to it.
    PageArea* area = window->editarea();
    // An empty selection one character into tarvfix(3) puts the caret inside the reference and
    // scrolls the view to it; that scroll value is what Back must restore.
    area->select({int(area->text().indexOf("tarvfix(3)")) + 1, 0});
    const int scrolled = scroll->value();
    QVERIFY(scrolled > 0);
    QSignalSpy shown(window, &mainWindow::pageShown);
    const QRect caret = area->cursorRect();
    // Clicked half a character to the right of the caret, so the click lands on the reference's
    // text.
    QTest::mouseClick(
        area->viewport(), Qt::LeftButton, Qt::ControlModifier,
        {caret.left() + area->fontMetrics().horizontalAdvance('M') / 2, caret.center().y()});
    // The signal may already have fired during the click, so the spy is checked before any wait.
    QVERIFY(!shown.isEmpty() || shown.wait());
    viewPage(window, "tarvemph");

    struct Step {
        std::function<void()> go;
        QString words;
        int scroll;
    };
    QWidget* page = window->editarea()->viewport();
    // A scroll of -1 is never compared: that step has no words, so it only checks that the field
    // still names the first page.
    const QList<Step> steps{
        {[&] { QTest::keyClick(window->ManPageField(), Qt::Key_Left, Qt::AltModifier); },
         "3 tarvfix", 0},
        {[&] { QTest::keyClick(window->editarea(), Qt::Key_Left, Qt::AltModifier); }, "tarvlinks",
         scrolled},
        {[&] { QTest::keyClick(window->editarea(), Qt::Key_Left, Qt::AltModifier); }, "", -1},
        {[&] { QTest::mouseClick(page, Qt::ForwardButton); }, "3 tarvfix", 0},
        {[&] { QTest::keyClick(window, Qt::Key_Right, Qt::AltModifier); }, "tarvemph", 0},
        {[&] { QTest::mouseClick(page, Qt::BackButton); }, "3 tarvfix", 0},
    };
    for (const Step& step : steps) {
        // Cleared so that the wait below sees only this step's pageShown.
        shown.clear();
        step.go();
        if (step.words.isEmpty()) { // nothing before the first page
            QCOMPARE(window->ManPageField()->text(), QStringLiteral("tarvlinks"));
            continue;
        }
        QCOMPARE(window->ManPageField()->text(), step.words);
        QVERIFY(!shown.isEmpty() || shown.wait());
        QCOMPARE(scroll->value(), step.scroll);
    }
}

TARVELLE_TEST_MAIN(HistoryTest)
#include "tst_history.moc"
