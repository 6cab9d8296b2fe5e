/*
 * Tests the search window, opened through the FindFind menu handler: its pattern is a regular
 * expression searched over the page area while the event loop keeps running, each match is drawn
 * red and the last one selected, and the window then closes. Faulty patterns and searches the
 * engine gives up on are reported in one message and leave the window open with its pattern.
 * redPositions reads the red text back from the painted block layouts, and positionsOf expands the
 * expected ranges for comparison. Other tests check that colours follow edits and page changes,
 * and that a new press, an edit, closing or stopAll each abandon a running search quickly.
 */
#include "TestSupport.h"
#include "find/BackgroundSearch.h"
#include "find/findwindow.h"
#include "framework/Background.h"
#include "pages/mainWindow.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

using Ranges = QList<QPair<int, int>>; // start, length

namespace
{

// Matches are recognised by this exact foreground colour.
const QColor red(0xff, 0x00, 0x00);

// Positions of the text area whose text is drawn red, read from the layouts that paint it.
// Scrolls through the whole text so every block has been coloured as painting would.
QList<int> redPositions(PageArea* area)
{
    QScrollBar* bar = area->verticalScrollBar();
    // One page step at a time, at least 1 in case the step is 0; the test comes after the grab so
    // the page at the maximum is painted too.
    for (int value = 0;; value += std::max(1, bar->pageStep())) {
        bar->setValue(value);
        area->viewport()->grab();
        if (value >= bar->maximum())
            break;
    }
    QList<int> positions;
    // Each range is relative to its block, so block.position() turns it into a document position.
    for (QTextBlock block = area->document()->begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (range.format.foreground().color() == red)
                for (int i = 0; i < range.length; ++i)
                    positions.append(block.position() + range.start + i);
    // Sorted so the list compares with positionsOf, whose ranges are given in ascending order.
    std::sort(positions.begin(), positions.end());
    return positions;
}

// Expands each (start, length) into its positions: {2, 3} gives 2, 3, 4.
QList<int> positionsOf(const Ranges& ranges)
{
    QList<int> positions;
    for (const auto& [start, length] : ranges)
        for (int i = 0; i < length; ++i)
            positions.append(start + i);
    return positions;
}

} // namespace

class FindTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void init();

    void findWindow();
    void findWindowLifeCycle();
    void coloursExactlyTheMatches_data();
    void coloursExactlyTheMatches();
    void invalidPattern_data();
    void invalidPattern();
    void secondSearchLeavesNoStaleColour();
    void coloursFollowEdits();
    void viewingAnotherPageDropsColours();
    void findDuringASearch();
    void invalidPatternDuringASearch_data();
    void invalidPatternDuringASearch();
    void closingWaitsForTheWindowsBox();
    void patternsTheEngineCannotFinish_data();
    void patternsTheEngineCannotFinish();
    void slowSearchKeepsTheWindowsAnswering();
    void everySearchCanBeAbandoned_data();
    void everySearchCanBeAbandoned();
    void longTextsArePastedWhole();

  private:
    void find(const QString& pattern);

    PageArea* area = nullptr;
};

// The base init must run first, since it sets up window; area then caches its edit area, and tests
// that view another page read it again.
void FindTest::init()
{
    WindowTest::init();
    area = window->editarea();
}

// Types the pattern and clicks Find, then waits until the search is over: either the window is
// gone, which the QPointer shows as null, or it no longer searches.
void FindTest::find(const QString& pattern)
{
    const QPointer<findwindow> finder = findwindow::instance();
    finder->Search()->setText(pattern);
    QTest::mouseClick(finder->PushButton1(), Qt::LeftButton);
    QTRY_VERIFY(!finder || !finder->searching());
}

void FindTest::findWindow()
{
    QVERIFY(window->menuHandlers().run("FindFind"));
    findwindow* finder = findwindow::instance();
    QCOMPARE(finder->windowTitle(), QStringLiteral("Search"));
    // Fixed sizes and places of the window's contents.
    QCOMPARE(finder->centralWidget()->size(), QSize(308, 62));
    QCOMPARE(finder->Search()->geometry(), QRect(20, 14, 168, 28));
    QCOMPARE(finder->PushButton1()->geometry(), QRect(208, 14, 80, 28));
    QCOMPARE(finder->PushButton1()->text(), QStringLiteral("Find"));
    QCOMPARE(finder->Search()->font().pointSize(), 12);
    QVERIFY(finder->menuBar()->actions().isEmpty());
    // Tab from the button wraps back to the field.
    QCOMPARE(finder->PushButton1()->nextInFocusChain(), finder->Search());

    // Return in the field finds, as the button does: the match is coloured and the window goes.
    area->setPlainText("needle");
    finder->Search()->setText("needle");
    // The QPointer turns null when the window is deleted, which is how its closing is seen.
    const QPointer<findwindow> returned = finder;
    QTest::keyClick(finder->Search(), Qt::Key_Return);
    QTRY_VERIFY(!returned);
    QCOMPARE(area->matches().size(), std::size_t(1));
}

void FindTest::findWindowLifeCycle()
{
    auto chooseFindText = [this] { QVERIFY(window->menuHandlers().run("FindFind")); };

    // Choosing Find again while the window is open reuses it with its text.
    chooseFindText();
    findwindow* first = findwindow::instance();
    first->Search()->setText("kept");
    chooseFindText();
    QCOMPARE(findwindow::instance(), first);
    QCOMPARE(first->Search()->text(), QStringLiteral("kept"));

    // Esc puts it away, as it does a dialog.
    first->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(first));
    const QPointer<findwindow> escaped = first;
    QTest::keyClick(first->Search(), Qt::Key_Escape);
    // After Esc deletes the window, the next one starts with an empty field.
    QTRY_VERIFY(!escaped);
    chooseFindText();
    findwindow* second = findwindow::instance();
    QVERIFY(second->Search()->text().isEmpty());

    second->Search()->setText("x");
    const QPointer<findwindow> closing = second;
    // A click that finds also deletes the window, and the next one again starts empty.
    QTest::mouseClick(second->PushButton1(), Qt::LeftButton);
    QTRY_VERIFY(!closing);
    chooseFindText();
    QVERIFY(findwindow::instance()->Search()->text().isEmpty());
}

void FindTest::coloursExactlyTheMatches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Ranges>("matches");
    QTest::newRow("literal") << "a needle, a needle."
                             << "needle" << Ranges{{2, 6}, {12, 6}};
    QTest::newRow("class") << "ab1c22"
                           << "[0-9]+" << Ranges{{2, 1}, {4, 2}};
    QTest::newRow("alternation") << "cat dog cow"
                                 << "dog|cat" << Ranges{{0, 3}, {4, 3}};
    // ^ and $ hold at every line start and end: a at 0 and 3, b at 1, 4 and 6.
    QTest::newRow("anchors at line ends")
        << "ab\nab\nb"
        << "^a|b$" << Ranges{{0, 1}, {1, 1}, {3, 1}, {4, 1}, {6, 1}};
    // Matching is case-sensitive.
    QTest::newRow("case counts") << "Needle needle"
                                 << "needle" << Ranges{{7, 6}};
    QTest::newRow("no match") << "haystack"
                              << "needle" << Ranges{};
    QTest::newRow("empty text") << ""
                                << "x" << Ranges{};
    // Zero-length matches colour nothing, alone or among others (the row below colours only c).
    QTest::newRow("zero length") << "aaa"
                                 << "x*" << Ranges{};
    QTest::newRow("empty pattern") << "abc"
                                   << "" << Ranges{};
    QTest::newRow("zero length among others") << "ab cd"
                                              << "\\b(?=a)|c" << Ranges{{3, 1}};
    // Positions count UTF-16 units: ß and é are one each, so needle starts at 3.
    QTest::newRow("multi-byte before") << "ßé needle"
                                       << "needle" << Ranges{{3, 6}};
    QTest::newRow("multi-byte inside") << "x Größe y"
                                       << "Grö.e" << Ranges{{2, 5}};
    QTest::newRow("CJK") << "日本語のテキスト"
                         << "テキ" << Ranges{{4, 2}};
    // The emoji is two units: a at 3, the emoji at 4 and 5 matched by the dot as one character, b
    // at 6.
    QTest::newRow("emoji before and inside") << "😀 a😀b"
                                             << "a.b" << Ranges{{3, 4}};
    QTest::newRow("every character") << "ab\ncd"
                                     << "." << Ranges{{0, 1}, {1, 1}, {3, 1}, {4, 1}};
    // \G holds only where the last match ended: a at 0, a at 1, then b breaks the chain and the
    // later a is not found.
    QTest::newRow("\\G") << "aab a"
                         << "\\Ga" << Ranges{{0, 1}, {1, 1}};
    QTest::newRow("verb") << "xyzABC ABC"
                          << "(*COMMIT)ABC" << Ranges{{3, 3}, {7, 3}};
    // Inside brackets (* is two literal characters, not a verb.
    QTest::newRow("verb-like class") << "f(*x)"
                                     << "[(*]" << Ranges{{1, 1}, {2, 1}};
    // 8000 literal items, matched once at 0.
    QTest::newRow("pattern of many items")
        << QString(8000, 'p') + "q" << QString(8000, 'p') << Ranges{{0, 8000}};
}

void FindTest::coloursExactlyTheMatches()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(Ranges, matches);

    area->setPlainText(text);
    RecordingDialogs dialogs;
    QVERIFY(window->menuHandlers().run("FindFind"));
    QPointer<findwindow> finder = findwindow::instance();
    find(pattern);

    QCOMPARE(redPositions(area), positionsOf(matches));
    // A valid pattern reports nothing, even with no match.
    QVERIFY(dialogs.messages.isEmpty());
    QTRY_VERIFY(!finder);
    const QTextCursor selection = area->textCursor();
    // The last match is left selected when there is one.
    if (!matches.isEmpty()) {
        QCOMPARE(selection.selectionStart(), matches.last().first);
        QCOMPARE(selection.selectionEnd(), matches.last().first + matches.last().second);
    }
    // Colouring changes no text.
    QCOMPARE(area->toPlainText(), text);
}

void FindTest::invalidPattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("told");
    QTest::newRow("open group") << "("
                                << "position";
    QTest::newRow("reversed repeat") << "a{2,1}"
                                     << "position";
    QTest::newRow("lone bracket") << "x["
                                  << "position";
    // Only without the engine's stops would it fit, and one engine call could then last minutes.
    QTest::newRow("too large to stop")
        << "(.{0,40}){3}[\\x01\\x02]|" + QString(20000, 'q') << "too large";
    // When a pattern is both too large and faulty, the fault's position is reported.
    QTest::newRow("too large and faulty") << QString(20000, 'q') + "("
                                          << "position";
}

void FindTest::invalidPattern()
{
    QFETCH(QString, pattern);
    QFETCH(QString, told);
    area->setPlainText("one needle two needle");
    find("needle");
    const QList<int> before = redPositions(area);
    // Two needles of six characters each, coloured before the faulty search.
    QCOMPARE(before.size(), 12);

    RecordingDialogs dialogs;
    QVERIFY(window->menuHandlers().run("FindFind"));
    find(pattern);
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages[0].contains(told), qPrintable(dialogs.messages[0].left(200)));
    // The faulty pattern starts no search, keeps the window with the pattern for correction and
    // leaves the earlier colours as they were.
    QVERIFY(!find::searchesRunning());
    QVERIFY(findwindow::instance()->isOpen());
    QCOMPARE(findwindow::instance()->Search()->text(), pattern);
    QCOMPARE(redPositions(area), before);
}

void FindTest::secondSearchLeavesNoStaleColour()
{
    // Matches of the first search lie far past character 65536.
    QString text;
    // 4000 lines of 38 characters: 152000 before the last line.
    for (int line = 0; line < 4000; ++line)
        text +=
            QStringLiteral("line %1 of the page with some words\n").arg(line, 4, 10, QChar('0'));
    text += "first second\n";
    QVERIFY(text.size() > 100000);
    area->setPlainText(text);

    find("first");
    QCOMPARE(redPositions(area).size(), 5);
    QVERIFY(window->menuHandlers().run("FindFind"));
    find("second");
    const QList<int> red = redPositions(area);
    // Six red characters for "second" alone; colour left over from "first" would make eleven.
    QCOMPARE(red.size(), 6);
    QCOMPARE(red.first(), int(text.indexOf("second")));
}

void FindTest::coloursFollowEdits()
{
    area->setPlainText("alpha needle beta needle gamma");
    find("needle");
    QCOMPARE(redPositions(area), positionsOf({{6, 6}, {18, 6}}));
    // Painting the colours is no edit: the matches stay.
    QCOMPARE(area->matches().size(), std::size_t(2));

    QTextCursor cursor(area->document());
    // Two characters at 0 move both matches along by 2, to 8 and 20.
    cursor.insertText("XY"); // before both matches: they move
    QCOMPARE(redPositions(area), positionsOf({{8, 6}, {20, 6}}));
    // Position 10 lies inside the first match, which now covers 8 to 13.
    cursor.setPosition(10);
    cursor.insertText("-"); // inside the first match: it is no longer one
    QCOMPARE(redPositions(area), positionsOf({{21, 6}}));
    cursor.setPosition(0);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    cursor.removeSelectedText(); // removed before the match
    // Removing three characters before it moves the remaining match from 21 to 18.
    QCOMPARE(redPositions(area), positionsOf({{18, 6}}));
}

void FindTest::viewingAnotherPageDropsColours()
{
    area->setPlainText("needle");
    find("needle");
    QCOMPARE(redPositions(area).size(), 6);
    viewPage(window, "tarvfix");
    // Read again from the window after viewing the other page, which also contains needle but must
    // show no red.
    area = window->editarea();
    QVERIFY(area->toPlainText().contains("needle"));
    QCOMPARE(redPositions(area), QList<int>());
}

void FindTest::findDuringASearch()
{
    QString text;
    text.reserve(3000000);
    while (text.size() < 3000000)
        text += QStringLiteral("every character of this line matches a dot\n");
    area->setPlainText(text);

    // A search left alone runs to the end: one run of colour per line.
    find(".");
    QCOMPARE(qsizetype(area->matches().size()), text.count('\n'));

    // A second press while the first search runs: the newer search wins.
    QVERIFY(window->menuHandlers().run("FindFind"));
    QPointer<findwindow> finder = findwindow::instance();
    finder->Search()->setText(".");
    finder->PushButton1()->click();
    // The click returns while the search of three million characters is still running, so the
    // second click lands during it.
    QVERIFY(finder->searching());
    finder->Search()->setText("dot");
    finder->PushButton1()->click();
    QTRY_VERIFY(!finder);
    const auto& ranges = area->matches();
    // The matches are those of "dot", the newer search; the older one adds none.
    QCOMPARE(qsizetype(ranges.size()), text.count("dot"));
    QCOMPARE(ranges.front(), (pages::text::TextRange{int(text.indexOf("dot")), 3}));

    // Closing the windows during a search breaks nothing.
    QVERIFY(window->menuHandlers().run("FindFind"));
    finder = findwindow::instance();
    finder->Search()->setText(".");
    finder->PushButton1()->click();
    // Both windows are closed while a search runs, and both must be deleted.
    QPointer<mainWindow> main = window;
    finder->close();
    window->close();
    QTRY_VERIFY(!main && !finder);
}

void FindTest::invalidPatternDuringASearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    // Done before the box opens, but its result comes through the event loop, which next runs
    // inside the box.
    QTest::newRow("quick search") << "needle"
                                  << "needle";
    QString slow;
    while (slow.size() < 60000)
        slow += QStringLiteral("a line of a page, with words and no control characters\n");
    QTest::newRow("slow search") << slow << "(.{0,40}){3}[\\x01\\x02]";
}

void FindTest::invalidPatternDuringASearch()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    area->setPlainText(text);
    RecordingDialogs dialogs;
    QVERIFY(window->menuHandlers().run("FindFind"));
    const QPointer<findwindow> finder = findwindow::instance();
    finder->Search()->setText(pattern);
    finder->PushButton1()->click();
    // A faulty pattern while the first search runs.
    finder->Search()->setText("(");
    finder->PushButton1()->click();

    // The press abandoned the old search: it neither colours the page nor closes the window.
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(finder && finder->isOpen());
    QVERIFY(!finder->searching());
    QVERIFY(redPositions(area).isEmpty());
}

void FindTest::closingWaitsForTheWindowsBox()
{
    RecordingDialogs dialogs;
    QVERIFY(window->menuHandlers().run("FindFind"));
    const QPointer<findwindow> finder = findwindow::instance();
    // A zero-delay timer fires on the next pass of the event loop, which runs inside the message
    // box opened by the click below.
    QTimer::singleShot(0, finder, &QWidget::close); // comes while the box is open
    finder->Search()->setText("(");
    finder->PushButton1()->click();
    // The click returns after the box with one message, and only then is the window seen gone.
    QCOMPARE(dialogs.messages.size(), 1);
    QTRY_VERIFY(!finder);
}

void FindTest::patternsTheEngineCannotFinish_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Ranges>("colouredBefore");
    QTest::addColumn<QString>("where");
    const QString longLine = QString(61, 'a') + "\n";
    QTest::newRow("nested stars") << "x marks\n" + longLine + "x again\n"
                                  << "(.*)*x" << Ranges{{0, 1}} << "line 2, column 1";
    // "aab" matches at 0 before the engine gives up on the long line.
    QTest::newRow("alternation") << "aab\n" + longLine + "ab\n"
                                 << "(a|aa)*b" << Ranges{{0, 3}} << "line 2, column 1";
    // Patterns that look at where an engine call began are searched in longer calls: the stop
    // is still told where it happened.
    Ranges before{{0, 3}};
    for (int line = 1; line < 1000; ++line)
        before.append({4 + 3 * (line - 1), 2});
    const QString lateLongLine = "aab\n" + QStringLiteral("ab\n").repeated(999) + longLine + "ab\n";
    QTest::newRow("verb, line 1001")
        << lateLongLine << "(*NO_START_OPT)(a|aa)*b" << before << "line 1001, column 1";
    QTest::newRow("\\G, line 1001")
        << lateLongLine << "(a|aa)*b|\\Gq" << before << "line 1001, column 1";
}

void FindTest::patternsTheEngineCannotFinish()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(Ranges, colouredBefore);
    QFETCH(QString, where);
    area->setPlainText(text);
    RecordingDialogs dialogs;
    QVERIFY(window->menuHandlers().run("FindFind"));
    find(pattern);

    // Never a silent end: the user is told, and the search window stays for another pattern.
    QCOMPARE(dialogs.messages.size(), 1);
    // The message names the cause and the line and column where the engine stopped.
    QVERIFY2(dialogs.messages[0].contains("too much backtracking") &&
                 dialogs.messages[0].contains(where),
             qPrintable(dialogs.messages[0]));
    QVERIFY(findwindow::instance()->isOpen());
    // Matches found before the stop stay coloured, but nothing is selected.
    QCOMPARE(redPositions(area), positionsOf(colouredBefore));
    QVERIFY(!area->textCursor().hasSelection());
}

void FindTest::slowSearchKeepsTheWindowsAnswering()
{
    // Tries hard at every position and never matches: minutes of work on this text.
    QString text;
    while (text.size() < 400000)
        text += QStringLiteral("a line of a page, with words and no control characters\n");
    area->setPlainText(text);
    QVERIFY(window->menuHandlers().run("FindFind"));
    const QPointer<findwindow> finder = findwindow::instance();
    finder->Search()->setText("(.{0,40}){3}[\\x01\\x02]");

    bool servedDuringTheSearch = false;
    QTimer ticker;
    // The ticker runs only when the event loop does, so a tick that sees the search running proves
    // the windows kept answering during it.
    connect(&ticker, &QTimer::timeout,
            [&] { servedDuringTheSearch |= finder && finder->searching(); });
    ticker.start(10);
    finder->PushButton1()->click();
    QTRY_VERIFY(servedDuringTheSearch);

    // An edit of the page abandons it; so does closing the window.
    QTextCursor(area->document()).insertText("edited ");
    QTRY_VERIFY(!finder->searching());
    QVERIFY(area->matches().empty());
    // A new click starts the search again, and closing the window then ends it.
    finder->PushButton1()->click();
    QVERIFY(finder->searching());
    finder->close();
    QTRY_VERIFY(!finder);
}

void FindTest::everySearchCanBeAbandoned_data()
{
    QTest::addColumn<QString>("pattern");
    // Each tries hard at every position of the page below and never matches.
    QTest::newRow("plain") << "(.{0,45}){4}[\\x01\\x02]";
    QTest::newRow("\\G") << "(.{0,40}){3}[\\x01\\x02]|\\Gx";
    QTest::newRow("verb") << "(*NO_START_OPT)(.{0,40}){3}[\\x01\\x02]";
    QTest::newRow("verb-like class") << "(.{0,40}){3}[\\x01\\x02(*]";
    QTest::newRow("escaped verb-like") << "(.{0,40}){3}[\\x01\\x02]|\\(*x";
}

void FindTest::everySearchCanBeAbandoned()
{
    QFETCH(QString, pattern);
    const QString line = QStringLiteral("a line of a page, with words and no control characters, ");
    QString text;
    // About 230-character lines until the text reaches 200000 characters.
    while (text.size() < 200000)
        text += line.repeated(4) + '\n';
    area->setPlainText(text);
    // Opens the window, starts the pattern and requires it to be running before the test tries to
    // abandon it.
    auto startSearch = [&] {
        QVERIFY(window->menuHandlers().run("FindFind"));
        findwindow::instance()->Search()->setText(pattern);
        findwindow::instance()->PushButton1()->click();
        QVERIFY(find::searchesRunning());
    };

    startSearch();
    findwindow::instance()->close();
    // Closing the window must stop the search within a second.
    QTRY_VERIFY_WITH_TIMEOUT(!find::searchesRunning(), 1000);

    startSearch();
    // A new search from the same window replaces the running one, which must also stop within a
    // second.
    find("zzz");
    QTRY_VERIFY_WITH_TIMEOUT(!find::searchesRunning(), 1000);

    // As at the end of the program.
    startSearch();
    QElapsedTimer stopping;
    stopping.start();
    framework::Background::stopAll();
    // stopAll must return within a second; the time taken is shown on failure.
    QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));
}

void FindTest::longTextsArePastedWhole()
{
    // 100000 characters is past QLineEdit's default maximum length of 32767, so both fields must
    // allow more.
    const QString pasted(100000, 'p');
    QVERIFY(window->menuHandlers().run("FindFind"));
    for (QLineEdit* field : {window->ManPageField(), findwindow::instance()->Search()}) {
        QGuiApplication::clipboard()->setText(pasted);
        field->clear();
        field->paste();
        QCOMPARE(field->text().size(), pasted.size());
    }
}

TARVELLE_TEST_MAIN(FindTest)
#include "tst_find.moc"
