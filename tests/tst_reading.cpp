/*
 * Tests reading a page in the main window: zoom by keys and Ctrl+wheel, the font size kept in the
 * settings file and its bounds, stepping through Find's matches with F3 and Shift+F3, the count
 * notice that shows and hides itself, the cue matches carry besides colour, and how the window
 * fits the screen. Each test function starts from init, which picks up the page area and waits for
 * an active window and for waitUntilCompleted. cleanup deletes the settings file so that one
 * function's zoom does not reach the next. reopen closes the window and runs init again, which is
 * how the tests check what a restart keeps.
 */
#include "TestSupport.h"
#include "find/findwindow.h"
#include "pages/mainWindow.h"
#include "pages/text/PageNotice.h"

#include <QAccessible>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>

namespace
{

// Sizes are compared as pointSizeF, so one zoom step shows up as exactly before + 1.
qreal pointSize(const QWidget* widget)
{
    return widget->font().pointSizeF();
}

// Gives every position covered by the first occurrence of each word, in the form paintedPositions
// returns, so the two lists compare directly; for "alpha beta gamma delta\n" with {"alpha",
// "gamma"} this is 0 to 4 and 11 to 15.
QList<int> positionsOf(const QString& text, const QStringList& words)
{
    QList<int> positions;
    for (const QString& word : words)
        for (int i = 0; i < word.size(); ++i)
            positions.append(int(text.indexOf(word)) + i);
    // Sorting makes the result independent of the order in which the words are given.
    std::sort(positions.begin(), positions.end());
    return positions;
}

} // namespace

class ReadingTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void zoomByEveryGesture_data();
    void zoomByEveryGesture();
    void zoomIsKeptAndBounded();
    void damagedKeptSize_data();
    void damagedKeptSize();
    void unwritableSettingsAreToldOnce();
    void stepThroughMatches_data();
    void stepThroughMatches();
    void steppedMatchIsScrolledIntoView();
    void countIsTold_data();
    void countIsTold();
    void matchesCarryACueBesidesColour();
    void windowFitsTheScreen();

  private:
    void reopen();
    void find(const QString& pattern);
    void wheel(int degreesEighths, Qt::KeyboardModifiers modifiers);

    // Long enough to be seen visible, short enough not to hold the test up.
    static constexpr int countShownMs = 300;
    // Set again by every init, so after reopen it points at the page area of the window that init
    // waited for.
    PageArea* area = nullptr;
};

void ReadingTest::initTestCase()
{
    // A short display time lets countIsTold's QTRY_VERIFY see the notice hide itself without
    // holding the run up.
    pages::text::PageNotice::setShownMs(countShownMs);
}

void ReadingTest::init()
{
    WindowTest::init();
    area = window->editarea();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(waitUntilCompleted(window));
}

void ReadingTest::cleanup()
{
    WindowTest::cleanup();
    // The zoom kept by one test function is not the next one's.
    QFile::remove(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("tarvelle/tarvelle.ini"));
}

void ReadingTest::reopen()
{
    // Closing first means the next init finds the settings file as a fresh start would.
    window->close();
    init();
}

void ReadingTest::find(const QString& pattern)
{
    // The dialog is driven through the window's menu handler; the QPointer turns null once the
    // dialog is destroyed, so the QTRY_VERIFY waits for it to close.
    QVERIFY(window->menuHandlers().run("FindFind"));
    const QPointer<findwindow> finder = findwindow::instance();
    finder->Search()->setText(pattern);
    QTest::mouseClick(finder->PushButton1(), Qt::LeftButton);
    QTRY_VERIFY(!finder);
    // Activating the window again makes key sequences such as F3 and Ctrl++ reach it rather than a
    // window that has gone.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(waitUntilCompleted(window));
}

void ReadingTest::wheel(int degreesEighths, Qt::KeyboardModifiers modifiers)
{
    const QPoint at = area->viewport()->rect().center();
    // The angle delta is in eighths of a degree, so 120 is one 15° notch; the pixel delta is left
    // empty, and the event goes straight to the viewport.
    QWheelEvent event(at, area->viewport()->mapToGlobal(at), {}, {0, degreesEighths}, Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &event);
}

void ReadingTest::zoomByEveryGesture_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("change");
    QTest::newRow("Ctrl+Plus") << "Ctrl++" << 1;
    QTest::newRow("Ctrl+=") << "Ctrl+=" << 1;
    QTest::newRow("Ctrl+Minus") << "Ctrl+-" << -1;
    QTest::newRow("Ctrl+wheel up") << "wheel 120" << 1;
    QTest::newRow("Ctrl+wheel down") << "wheel -120" << -1;
    // Two deltas of 60 must add up to one step, so half notches are summed rather than each
    // ignored or each counted.
    QTest::newRow("Ctrl+wheel, two half notches") << "wheel 60 60" << 1;
}

void ReadingTest::zoomByEveryGesture()
{
    QFETCH(QString, gesture);
    QFETCH(int, change);
    viewPage(window, "tarvemph");
    const qreal before = pointSize(area);
    const int scrolled = area->verticalScrollBar()->value();

    if (gesture.startsWith("wheel")) {
        // For "wheel 60 60", split gives {"wheel", "60", "60"} and mid(1) leaves the two turns.
        for (const QString& turn : gesture.split(' ').mid(1))
            wheel(turn.toInt(), Qt::ControlModifier);
        QCOMPARE(area->verticalScrollBar()->value(), scrolled); // zoomed, not scrolled
    } else {
        QTest::keySequence(window, QKeySequence(gesture));
    }
    QCOMPARE(pointSize(area), before + change);
    // Still one width for every letter, and the emphasis drawn in the new size.
    const QFontMetrics metrics(area->font());
    // 'i' and 'M' having the same advance shows the font is still fixed pitch at the new size.
    QCOMPARE(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('M'));
    const QString text = area->text();
    const auto bold = [](const QTextCharFormat& f) { return f.fontWeight() == QFont::Bold; };
    QVERIFY(paintedPositions(area, bold).contains(int(text.indexOf("SYNOPSIS"))));

    // Ctrl+0 gives the theme's size back.
    QTest::keySequence(window, QKeySequence("Ctrl+0"));
    QCOMPARE(pointSize(area), before);

    // A wheel without Ctrl scrolls as ever.
    wheel(-120, Qt::NoModifier);
    // A wheel turn without Ctrl may scroll, but it must not change the size.
    QCOMPARE(pointSize(area), before);
}

void ReadingTest::zoomIsKeptAndBounded()
{
    const qreal themeSize = pointSize(area);
    QTest::keySequence(window, QKeySequence("Ctrl++"));
    QTest::keySequence(window, QKeySequence("Ctrl++"));
    reopen();
    // The two steps survive a restart as theme size + 2.
    QCOMPARE(pointSize(area), themeSize + 2);

    // Sizes end somewhere sensible; a large one lays man's page out for the columns that fit.
    for (int i = 0; i < 100; ++i)
        QTest::keySequence(window, QKeySequence("Ctrl++"));
    const qreal largest = pointSize(area);
    QVERIFY2(largest >= 24 && largest <= 72, qPrintable(QString::number(largest)));
    {
        ScopedEnvironment noManWidth("MANWIDTH", "");
        ScopedEnvironment noColumns("COLUMNS", "");
        // With MANWIDTH and COLUMNS set empty, manWidth comes from the area at the largest size
        // and must fall between 40 and 79.
        QVERIFY(window->manWidth() >= 40 && window->manWidth() < 80);
    }
    for (int i = 0; i < 100; ++i)
        QTest::keySequence(window, QKeySequence("Ctrl+-"));
    const qreal smallest = pointSize(area);
    QVERIFY2(smallest >= 5 && smallest <= 8, qPrintable(QString::number(smallest)));

    // Back to the theme's size, and so at the next start.
    QTest::keySequence(window, QKeySequence("Ctrl+0"));
    reopen();
    QCOMPARE(pointSize(area), themeSize);
}

void ReadingTest::damagedKeptSize_data()
{
    QTest::addColumn<QByteArray>("kept");
    // Every row is a value no zoom could have stored; the empty value gets the row name "empty",
    // since a row needs a name.
    for (const char* kept : {"nan", "inf", "-inf", "1e9", "0", "-3", "100", "", "abc", "12pt"})
        QTest::newRow(*kept ? kept : "empty") << QByteArray(kept);
}

// A size in the settings file that no zoom could have kept gives the theme's size.
void ReadingTest::damagedKeptSize()
{
    QFETCH(QByteArray, kept);
    const qreal themeSize = pointSize(area);
    const QString folder = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("tarvelle");
    QVERIFY(QDir().mkpath(folder));
    QFile settings(QDir(folder).filePath("tarvelle.ini"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    // Writes the key fontPointSize in the [page] group, exactly as the row gives it.
    settings.write("[page]\nfontPointSize=" + kept + "\n");
    settings.close();
    reopen();
    QCOMPARE(pointSize(area), themeSize);
    // A later step still starts from the theme's size, so the damaged value is not used as a base.
    QTest::keySequence(window, QKeySequence("Ctrl++"));
    QCOMPARE(pointSize(area), themeSize + 1);
}

void ReadingTest::unwritableSettingsAreToldOnce()
{
    const QString file =
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("tarvelle/tarvelle.ini");
    // mkpath creates a directory at the file's own path, so every attempt to write the settings
    // fails.
    QVERIFY(QDir().mkpath(file)); // a folder where the file should be: not even root writes it
    RecordingDialogs dialogs;
    QTest::keySequence(window, QKeySequence("Ctrl++"));
    // The message may arrive after the key press, hence the QTRY.
    QTRY_COMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages[0].contains(file), qPrintable(dialogs.messages[0]));
    QTest::keySequence(window, QKeySequence("Ctrl+-"));
    QTest::keySequence(window, QKeySequence("Ctrl+0"));
    // Posted events are flushed so that a second message, if one were queued, would be counted
    // before the check.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(dialogs.messages.size(), 1);
    // The directory has to go, or cleanup's QFile::remove would leave it in the way of the next
    // function.
    QVERIFY(QDir(file).removeRecursively());
}

void ReadingTest::stepThroughMatches_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QList<int>>("selected");
    // "x" at 2, 6 and 10; Find leaves the last one selected.
    QTest::newRow("F3 goes round to the first") << "F3" << QList<int>{2};
    QTest::newRow("F3 onwards") << "F3 F3 F3" << QList<int>{2, 6, 10};
    QTest::newRow("Shift+F3 back") << "Shift+F3 Shift+F3" << QList<int>{6, 2};
    QTest::newRow("Shift+F3 goes round to the last")
        << "Shift+F3 Shift+F3 Shift+F3" << QList<int>{6, 2, 10};
    // The cursor is moved to the start first, so F3 finds the match at 2 rather than going round
    // from 10.
    QTest::newRow("from the cursor") << "home F3" << QList<int>{2};
}

void ReadingTest::stepThroughMatches()
{
    QFETCH(QString, keys);
    QFETCH(QList<int>, selected);
    // The x's sit at 2, 6 and 10, so starts.last() / 4 + 1 maps them to 1, 2 and 3 for the "%1 of
    // 3" notice.
    area->setPlainText("a x b x c x d");
    find("x");
    QCOMPARE(area->textCursor().selectionStart(), 10);
    QList<int> starts;
    for (const QString& key : keys.split(' ')) {
        if (key == "home") {
            area->moveCursor(QTextCursor::Start);
            continue;
        }
        QTest::keySequence(window, QKeySequence(key));
        QCOMPARE(area->textCursor().selectedText(), QStringLiteral("x"));
        starts.append(area->textCursor().selectionStart());
        // Which one it is, of how many.
        QCOMPARE(pages::text::PageNotice::of(area)->text(),
                 QStringLiteral("%1 of 3").arg(starts.last() / 4 + 1));
    }
    QCOMPARE(starts, selected);

    // Nothing to step through without coloured matches.
    find("nowhere");
    const QTextCursor before = area->textCursor();
    QTest::keySequence(window, QKeySequence("F3"));
    // After a Find with no matches, F3 must leave the cursor exactly where it was.
    QCOMPARE(area->textCursor(), before);
}

void ReadingTest::steppedMatchIsScrolledIntoView()
{
    QString text;
    for (int line = 0; line < 500; ++line)
        text += line == 5 || line == 450 ? QStringLiteral("needle\n") : QStringLiteral("hay\n");
    area->setPlainText(text);
    find("needle");
    for (const char* key : {"F3", "Shift+F3"}) {
        QTest::keySequence(window, QKeySequence(key));
        QVERIFY(area->viewport()->rect().contains(area->cursorRect()));
    }
}

void ReadingTest::countIsTold_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("told");
    QTest::newRow("several") << "x"
                             << "3 matches";
    QTest::newRow("one") << "b"
                         << "1 match";
    QTest::newRow("none") << "nowhere"
                          << "No match";
    // "." matches each of the 13 characters of "a x b x c x d" separately, spaces included, so
    // touching matches are not merged into one.
    QTest::newRow("touching matches count one by one") << "."
                                                       << "13 matches";
}

void ReadingTest::countIsTold()
{
    QFETCH(QString, pattern);
    QFETCH(QString, told);
    area->setPlainText("a x b x c x d");
    // The notice must lie over the viewport, and its appearance must not change the area's
    // geometry.
    const QRect layoutBefore = area->geometry();
    find(pattern);

    pages::text::PageNotice* count = pages::text::PageNotice::of(area);
    QVERIFY(count->isVisible());
    QCOMPARE(count->text(), told);
    QVERIFY(area->viewport()->geometry().contains(count->geometry()));
    QCOMPARE(area->geometry(), layoutBefore);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(count);
    QCOMPARE(accessible->role(), QAccessible::Notification);
    QCOMPARE(accessible->text(QAccessible::Name), told);
    // It goes by itself.
    QTRY_VERIFY(!count->isVisible());
}

void ReadingTest::matchesCarryACueBesidesColour()
{
    const QString text = "alpha beta gamma delta\n";
    auto at = [&text](const char* word) { return int(text.indexOf(word)); };
    // "gamma" is both underlined by the page and matched, while "beta" is only underlined, so the
    // two cues can be told apart.
    area->showPage(
        {text,
         {{at("beta"), 4, pages::text::Underline}, {at("gamma"), 5, pages::text::Underline}}});
    find("alpha|gamma");

    const QColor red(0xff, 0, 0);
    const auto wave = [](const QTextCharFormat& f) {
        return f.underlineStyle() == QTextCharFormat::WaveUnderline;
    };
    // Matched characters get a wave underline and red, which replaces the page's straight
    // underline on gamma; only beta keeps the single underline.
    QCOMPARE(paintedPositions(area, wave), positionsOf(text, {"alpha", "gamma"}));
    QCOMPARE(paintedPositions(
                 area, [&red](const QTextCharFormat& f) { return f.foreground().color() == red; }),
             positionsOf(text, {"alpha", "gamma"}));
    // Underlined words keep their straight line, unlike a match.
    QCOMPARE(paintedPositions(area,
                              [](const QTextCharFormat& f) {
                                  return f.underlineStyle() == QTextCharFormat::SingleUnderline;
                              }),
             positionsOf(text, {"beta"}));
}

void ReadingTest::windowFitsTheScreen()
{
    const QRect available = window->screen()->availableGeometry();
    const QSize content = window->centralWidget()->size();
    // A screen of at least 900 by 700 leaves room for the 800 by 600 content plus the frame;
    // smaller screens get a window shrunk to fit inside the available area.
    if (available.height() >= 700 && available.width() >= 900) {
        QCOMPARE(content, QSize(800, 600)); // where it fits, nothing changes
    } else {
        QVERIFY2(available.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2 window on a %3x%4 screen")
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
        QVERIFY(content.width() < 800 || content.height() < 600);
    }
    // The controls keep their places; the page takes what is left.
    QCOMPARE(window->PushButton1()->geometry(), QRect(435, 38, 100, 32));
    QCOMPARE(window->ManPageField()->geometry(), QRect(223, 38, 200, 32));
    // The area keeps a 20 pixel margin at each side and at the bottom, and starts 90 pixels from
    // the top; with 800 by 600 content that is QRect(20, 90, 760, 490). QTRY is used because the
    // layout may settle after the window is resized.
    QTRY_COMPARE(area->geometry(), QRect(20, 90, content.width() - 40, content.height() - 110));
}

TARVELLE_TEST_MAIN(ReadingTest)
#include "tst_reading.moc"
