/*
 * Checks the main window itself with Qt Test: the geometry and look of its controls, the tab order
 * and Return key, its palettes under a light and a dark theme, font-dependent man widths,
 * accessible names, menu shortcuts, and tooltips that name shortcuts. Most tests act on the
 * `window` that WindowTest provides. One test builds it anew under a changed palette. Some put a
 * fake `man` first in PATH, a script that prints its environment, so that the page text shows what
 * the window passed to man.
 */
#include "TestSupport.h"
#include "find/fulltext/SearchAllPagesWindow.h"
#include "pages/allpages/AllPagesWindow.h"
#include "pages/contents/ContentsPanel.h"

#include <QAccessible>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QScrollBar>

// The main window itself: its controls, keys, colours, fonts, names and menus.
class MainWindowTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void windowAndControls();
    void textAreaFollowsTheWindow();
    void focusAndKeys();
    void coloursUnderAnyTheme_data();
    void coloursUnderAnyTheme();
    void fontsOfAnySize();
    void namesForAssistiveTechnology();
    void windowMenus();
    void tipsNameTheShortcuts();

  private:
    void view(const QString& name) { viewPage(window, name); }
};

void MainWindowTest::windowAndControls()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("Tarvelle"));
    QCOMPARE(window->centralWidget()->size(), QSize(800, 600));
    QCOMPARE(window->centralWidget()->palette().color(QPalette::Window), QColor(Qt::white));

    // Each control with its rectangle inside the 800×600 central widget.
    const QList<QPair<QWidget*, QRect>> geometry{{window->ManPageField(), {223, 38, 200, 32}},
                                                 {window->Label1(0), {141, 39, 100, 20}},
                                                 {window->editarea(), {20, 90, 760, 490}},
                                                 {window->PushButton1(), {435, 38, 100, 32}},
                                                 {window->Canvas1(), {20, 20, 64, 64}}};
    for (const auto& [control, rect] : geometry) {
        QVERIFY(control);
        QCOMPARE(control->geometry(), rect);
    }
    // There is one Label1; index 1 gives no widget.
    QVERIFY(!window->Label1(1));
    QCOMPARE(window->Label1(0)->text(), QStringLiteral("&Man page:")); // shown "Man page:"
    QCOMPARE(window->PushButton1()->text(), QStringLiteral("View"));
    QCOMPARE(window->Canvas1()->pixmap().size(), QSize(64, 64));

    QPlainTextEdit* area = window->editarea();
    QCOMPARE(area->palette().color(QPalette::Base), QColor(0x0e, 0x33, 0xe7));
    QCOMPARE(area->palette().color(QPalette::Text), QColor(Qt::white));
    // Long lines wrap at the widget's width, so no horizontal bar is needed.
    QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(area->verticalScrollBar()->isVisible());
    QCOMPARE(area->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(!area->isReadOnly());
    // man lays its columns out for a fixed-pitch font; the empty page's first paint does not
    // wait for it.
    QVERIFY(waitUntilCompleted(window));
    const QFontMetrics metrics(area->font());
    // Equal advances for 'i' and 'M' show the font is fixed-pitch.
    QCOMPARE(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('M'));
}

void MainWindowTest::textAreaFollowsTheWindow()
{
    window->centralWidget()->setFixedSize(1000, 700);
    // The margins stay fixed: 1000 less 20 on each side gives 960, and 700 less 90 above and 20
    // below gives 590.
    QTRY_COMPARE(window->editarea()->geometry(), QRect(20, 90, 960, 590));
    // The button keeps its place; only the text area grows.
    QCOMPARE(window->PushButton1()->geometry(), QRect(435, 38, 100, 32));
    window->centralWidget()->setFixedSize(800, 600);
    QTRY_COMPARE(window->editarea()->geometry(), QRect(20, 90, 760, 490));
}

void MainWindowTest::focusAndKeys()
{
    window->activateWindow();
    // Focus changes only take effect in an active window.
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->ManPageField()->setFocus();
    QTest::keyClick(window->ManPageField(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window->PushButton1());
    QTest::keyClick(window->PushButton1(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window->editarea());
    // Tab in the text area moves on instead of inserting a tab.
    QTest::keyClick(window->editarea(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != window->editarea());
    // Had Tab been typed, the area would hold a tab character.
    QVERIFY(window->editarea()->toPlainText().isEmpty());

    // Return in the field views the page, though View is no default button.
    QVERIFY(!window->PushButton1()->isDefault() && !window->PushButton1()->autoDefault());
    window->ManPageField()->setFocus();
    QTest::keyClicks(window->ManPageField(), "tarvfix");
    QTest::keyClick(window->ManPageField(), Qt::Key_Return);
    // man is slow to run, so up to 20 seconds are allowed.
    QTRY_VERIFY_WITH_TIMEOUT(!window->editarea()->toPlainText().isEmpty(), 20000);
}

void MainWindowTest::coloursUnderAnyTheme_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("default") << false;
    QTest::newRow("dark") << true;
}

void MainWindowTest::coloursUnderAnyTheme()
{
    QFETCH(bool, dark);
    // The palette is given back before any comparison, so a failure cannot leave later tests under
    // the dark palette.
    const QPalette saved = QApplication::palette();
    if (dark) {
        QApplication::setPalette(darkPalette());
    }
    window->close();
    // A new window picks up the palette in force as it is built.
    window = mainWindow::instance();
    const QPalette label = window->Label1(0)->palette();
    const QPalette page = window->editarea()->palette();
    const QPalette field = window->ManPageField()->palette();
    QApplication::setPalette(saved);

    // The page keeps its colours; the window's own controls follow a dark theme.
    QCOMPARE(label.color(QPalette::WindowText), dark ? QColor(Qt::white) : QColor(Qt::black));
    QCOMPARE(page.color(QPalette::Base), QColor(0x0e, 0x33, 0xe7));
    QCOMPARE(page.color(QPalette::Text), QColor(Qt::white));
    QCOMPARE(field.color(QPalette::Text), dark ? QColor(Qt::white) : QColor(Qt::black));
    QCOMPARE(field.color(QPalette::Base), dark ? QColor(0x20, 0x20, 0x20) : QColor(Qt::white));
    // The selection reads well, and stands out from the page around it.
    QVERIFY(contrast(page.color(QPalette::Highlight), page.color(QPalette::HighlightedText)) >= 7);
    QVERIFY(contrast(page.color(QPalette::Highlight), page.color(QPalette::Base)) >= 3);
}

void MainWindowTest::fontsOfAnySize()
{
    const QFont proportional = PageArea::fixedPitch(QFont("DejaVu Sans"));
    // fixedPitch turns even a proportional family into a fixed-pitch font.
    QVERIFY(QFontInfo(proportional).fixedPitch());

    // The default font leaves man's own width; a large one asks for the columns that fit.
    ScopedEnvironment noManWidth("MANWIDTH", "");
    // With both emptied, the window's own width choice is what is tested.
    ScopedEnvironment noColumns("COLUMNS", "");
    QVERIFY(waitUntilCompleted(window));
    // At the default font, 0 means no width is passed to man.
    QCOMPARE(window->manWidth(), 0);
    QFont large = window->editarea()->font();
    large.setPointSize(20);
    window->editarea()->setFont(large);
    const int width = window->manWidth();
    // At 20 points, fewer columns fit in the 760-pixel area than man's usual 80.
    QVERIFY2(width >= 40 && width < 80, qPrintable(QString::number(width)));

    QTemporaryDir tools;
    // The fake man prints the MANWIDTH it received as the whole page.
    writeTool(tools.path(), "man", "echo \"MANWIDTH=$MANWIDTH\"\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    view("tarvfix");
    QCOMPARE(window->editarea()->text(), QStringLiteral("MANWIDTH=%1\n").arg(width));
    {
        ScopedEnvironment chosen("MANWIDTH", "66");
        view("tarvfix");
        // A MANWIDTH the user set is passed through unchanged.
        QCOMPARE(window->editarea()->text(), QStringLiteral("MANWIDTH=66\n"));
    }
}

void MainWindowTest::namesForAssistiveTechnology()
{
    window->FindFind_Action();
    const QList<QPair<QWidget*, QString>> named{
        {window->ManPageField(), "Manual page name"},
        {window->editarea(), "Manual page text"},
        {window->PushButton1(), "View"},
        {findwindow::instance()->Search(), "Regular expression to find"},
        {findwindow::instance()->PushButton1(), "Find"},
    };
    for (const auto& [widget, name] : named) {
        // Each name is read the way assistive technology reads it.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }
    // The label's buddy lets its &M mnemonic move focus to the field.
    QCOMPARE(window->Label1(0)->buddy(), window->ManPageField());
    findwindow::instance()->close();
}

// The window's own menus name every way around, with its shortcut; Help shows the manual that
// came with the program, and the Go menu the pages viewed last.
void MainWindowTest::windowMenus()
{
    QMap<QString, QString> shortcuts;
    // The first two entries of the menu bar are left out; separators have no text and are skipped.
    for (QAction* menu : window->menuBar()->actions().sliced(2))
        for (QAction* item : menu->menu()->actions())
            if (!item->isSeparator())
                shortcuts.insert(item->text(), item->shortcut().toString());
    const QMap<QString, QString> expected{{"&Type a page name", "Ctrl+L"},
                                          {"Next &reference", "Ctrl+Down"},
                                          {"Previous r&eference", "Ctrl+Up"},
                                          {"&Back", "Alt+Left"},
                                          {"&Forward", "Alt+Right"},
                                          {"&Next match", "F3"},
                                          {"&Previous match", "Shift+F3"},
                                          {"Zoom &in", "Ctrl++"},
                                          {"Zoom &out", "Ctrl+-"},
                                          {"&Actual size", "Ctrl+0"},
                                          {"&Stop", "Esc"},
                                          {"Tarvelle &manual", "F1"},
                                          {"&About Tarvelle", ""},
                                          {"&Contents…", "Ctrl+Shift+O"},
                                          {"&All pages…", "Ctrl+Shift+A"},
                                          {"&Search all pages…", "Ctrl+Shift+F"}};
    // Comparing whole maps, any item added, missing or with another shortcut fails.
    QCOMPARE(shortcuts, expected);

    RecordingDialogs dialogs;
    auto choose = [this](const QString& menuText, const QString& itemText) {
        for (QAction* menu : window->menuBar()->actions())
            if (menu->text() == menuText) {
                // Emitted first, so a menu filled as it opens, such as Go, has its items.
                emit menu->menu()->aboutToShow();
                for (QAction* item : menu->menu()->actions())
                    if (item->text() == itemText)
                        return item->trigger(), true;
            }
        return false;
    };
    QVERIFY(choose("&Help", "&About Tarvelle"));
    QCOMPARE(dialogs.messages.size(), 1);
    // The message begins with the program's name and its version.
    QVERIFY(dialogs.messages[0].startsWith("Tarvelle " + QCoreApplication::applicationVersion()));

    QSignalSpy shown(window, &mainWindow::pageShown);
    QVERIFY(choose("&Help", "Tarvelle &manual"));
    QVERIFY(shown.wait(20000));
    QVERIFY(window->editarea()->text().contains("Regular expressions"));

    view("tarvfix");
    view("3 tarvfix");
    view("tarvemph");
    view("tarvfix"); // viewed again: once in the list, the latest first
    // Latest first, each page once: tarvfix, tarvemph, then "3 tarvfix" as the third entry.
    QVERIFY(choose("&Go", "&3 3 tarvfix"));
    QVERIFY(shown.wait(20000));
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("3 tarvfix"));
    // Viewing "3 tarvfix" from the Go menu moves it to the head of the list.
    QVERIFY(choose("&Go", "&1 3 tarvfix"));
}

// The controls of the windows the Go menu opens name the keys that reach them.
void MainWindowTest::tipsNameTheShortcuts()
{
    QMap<QString, QString> shortcuts;
    for (QAction* menu : window->menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            shortcuts.insert(item->text(), item->shortcut().toString(QKeySequence::NativeText));
    // The contents panel, the All pages window and the search window are opened, so that their
    // controls exist.
    window->showContents();
    auto* contents = window->findChild<pages::contents::ContentsPanel*>();
    QVERIFY(contents);
    auto* allPages = pages::allpages::AllPagesWindow::open(window);
    auto* search = find::fulltext::SearchAllPagesWindow::instance();
    search->show();

    const QList<std::tuple<QWidget*, QString>> controls{
        {contents->findChild<QLineEdit*>(), shortcuts["&Contents…"]},
        {contents->findChild<QListWidget*>(), shortcuts["&Contents…"]},
        {allPages->findChild<QLineEdit*>(), shortcuts["&All pages…"]},
        {allPages->findChild<QListView*>(), shortcuts["&All pages…"]},
        {search->Query(), shortcuts["&Search all pages…"]},
        {search->Query(), "Alt+F"},
        {search->Words(), "Alt+W"},
        {search->Expression(), "Alt+R"},
        {search->Results(), "F3"},
        {search->StopIndexing(), "Alt+S"},
    };
    for (const auto& [control, key] : controls) {
        QVERIFY(control);
        // A menu item that is missing gives an empty key, which every tooltip would contain; this
        // check stops it passing.
        QVERIFY(!key.isEmpty());
        QVERIFY2(control->toolTip().contains(key),
                 qPrintable(control->objectName() + ": " + control->toolTip()));
    }
}

TARVELLE_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
