/*
 * Drives the main window by keys, clicks and grabbed images over the tests' indexed pages,
 * checking what each key does, where the focus goes, what notices say and how the window paints.
 * Most tests are data-driven, one row per key or per way of reaching a page, and wait for the
 * window's viewEnded or pageShown signals before they compare page text, focus and pixels. Tests
 * that change the application palette or font close the window and take a new one from
 * mainWindow::instance() so it is built under the change, then restore the saved setting.
 */
#include "TestSupport.h"
#include "app/MainMenuBar.h"
#include "find/fulltext/SearchAllPagesWindow.h"
#include "pages/allpages/AllPagesWindow.h"
#include "pages/navigation/PageOffers.h"
#include "pages/text/PageNotice.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <cmath>

// The keys a reader presses and what each does, the notices that tell what is going on, and the
// window under any palette and font; over a copy of the tests' pages indexed by man-db.
class KeysTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void init();

    void returnActs_data();
    void returnActs();
    void keysReachTheField_data();
    void keysReachTheField();
    void keysOpenFind_data();
    void keysOpenFind();
    void pageTakesTheFocus_data();
    void pageTakesTheFocus();
    void escKeepsWhatWasGiven_data();
    void escKeepsWhatWasGiven();
    void menusNameTheirKeys();
    void ownManualByItsName();
    void emptyWindowSaysWhatToDo();
    void noticeWhileThePageIsMade();
    void matchesReadOnAnyPalette_data();
    void matchesReadOnAnyPalette();
    void labelNeverTouchesItsField_data();
    void labelNeverTouchesItsField();
    void darkPaletteGivesADarkWindow();

  private:
    void press(QWidget* widget, const QKeySequence& keys);

    IndexedPages pages;
};

void KeysTest::init()
{
    // The fixture's setup runs first, giving the window that is activated below.
    WindowTest::init();
    window->activateWindow();
    // The focus checks compare with QApplication::focusWidget, so the window must be the active
    // one.
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void KeysTest::press(QWidget* widget, const QKeySequence& keys)
{
    // QTest::keyClick sends one key, so each key of the sequence is sent in turn with its own
    // modifiers.
    for (int i = 0; i < keys.count(); ++i)
        QTest::keyClick(widget, keys[i].key(), keys[i].keyboardModifiers());
}

void KeysTest::returnActs_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("down"); // chooses the first offer
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("offered");

    // Default-constructed, so it holds no modifier.
    const Qt::KeyboardModifiers none;
    // Return and keypad Enter both view what was typed; in the last row the offers are open but
    // none is chosen, so Return views the text as typed rather than an offer.
    QTest::newRow("Return in the field")
        << "3 tarvfix" << false << Qt::Key_Return << none << "section three" << false;
    QTest::newRow("Enter in the field")
        << "3 tarvfix" << false << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier)
        << "section three" << false;
    QTest::newRow("offer chosen, Return")
        << "tarvem" << true << Qt::Key_Return << none << "tarvemph" << true;
    QTest::newRow("offers open, none chosen")
        << "tarvfix" << false << Qt::Key_Return << none << "tarvfix" << true;
}

void KeysTest::returnActs()
{
    QFETCH(QString, typed);
    QFETCH(bool, down);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, shown);
    QFETCH(bool, offered);
    QLineEdit* field = window->ManPageField();
    field->setFocus();
    QTest::keyClicks(field, typed);
    auto* offers = window->findChild<pages::navigation::PageOffers*>();
    // Waits until the offers are shown, so that Down and Return act while they are open.
    if (offered)
        QTRY_VERIFY(offers->isVisible());
    QSignalSpy ended(window, &mainWindow::viewEnded);
    if (down)
        QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, key, modifiers);
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.size(), 1); // one press, one View
    // On failure the page's first 200 characters go to the log.
    QVERIFY2(window->editarea()->text().contains(shown, Qt::CaseInsensitive),
             qPrintable(window->editarea()->text().left(200)));
    // Viewed from the field, the field keeps the focus; the offers are gone.
    QCOMPARE(QApplication::focusWidget(), field);
    QVERIFY(!offers->isVisible());

    // Return in the find window's field runs Find.
    QVERIFY(window->menuHandlers().run("FindFind"));
    // A QPointer, because the find window may be deleted once Find has run; the wait below accepts
    // either its deletion or its hiding.
    QPointer<findwindow> finder = findwindow::instance();
    QTest::keyClicks(finder->Search(), "e");
    QTest::keyClick(finder->Search(), key, modifiers);
    QTRY_VERIFY(finder.isNull() || !finder->isVisible());
    // Searching for "e" must leave at least one match in the page.
    QVERIFY(!window->editarea()->matches().empty());
}

void KeysTest::keysReachTheField_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("Ctrl+L") << QKeySequence(Qt::CTRL | Qt::Key_L);
    QTest::newRow("F6") << QKeySequence(Qt::Key_F6);
    QTest::newRow("Alt+M, the label's mnemonic") << QKeySequence(Qt::ALT | Qt::Key_M);
}

void KeysTest::keysReachTheField()
{
    QFETCH(QKeySequence, keys);
    // A page is viewed so that the field holds a name to be selected.
    viewPage(window, "tarvfix");
    window->editarea()->setFocus();
    press(window->editarea(), keys);
    QCOMPARE(QApplication::focusWidget(), window->ManPageField());
    // The whole name is selected, ready to be typed over.
    QCOMPARE(window->ManPageField()->selectedText(), QStringLiteral("tarvfix"));
}

void KeysTest::keysOpenFind_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<bool>("inPage");
    QTest::newRow("Ctrl+F in the field") << QKeySequence(Qt::CTRL | Qt::Key_F) << false;
    QTest::newRow("Ctrl+F in the page") << QKeySequence(Qt::CTRL | Qt::Key_F) << true;
    QTest::newRow("/ in the page") << QKeySequence(Qt::Key_Slash) << true;
}

void KeysTest::keysOpenFind()
{
    QFETCH(QKeySequence, keys);
    QFETCH(bool, inPage);
    viewPage(window, "tarvfix");
    // The cast gives both branches of the conditional one type.
    QWidget* start = inPage ? static_cast<QWidget*>(window->editarea()) : window->ManPageField();
    start->setFocus();
    const QString before = window->editarea()->text();
    press(start, keys);
    QTRY_VERIFY(findwindow::instance()->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), findwindow::instance()->Search());
    QCOMPARE(window->editarea()->text(), before); // nothing typed into the page
}

void KeysTest::pageTakesTheFocus_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("an address, as from the command line") << "address";
    QTest::newRow("Back") << "back";
    QTest::newRow("Forward") << "forward";
    QTest::newRow("All pages") << "all pages";
}

void KeysTest::pageTakesTheFocus()
{
    QFETCH(QString, way);
    viewPage(window, "tarvfix");
    // Two pages are viewed so that Back has a page to return to, and Forward can be set up by
    // going back.
    viewPage(window, "3 tarvfix");
    window->ManPageField()->setFocus();
    QSignalSpy ended(window, &mainWindow::viewEnded);
    if (way == "address") {
        // A man: address, given in the form used on the command line.
        window->viewPage("man:tarvemph(1)");
    } else if (way == "back") {
        QTest::keyClick(window->ManPageField(), Qt::Key_Left, Qt::AltModifier);
    } else if (way == "forward") {
        // Goes back by call and waits for the view to end, so that Forward then has a page; the
        // focus is put back on the field before Alt+Right is pressed.
        window->goBack();
        QVERIFY(ended.wait(20000));
        window->ManPageField()->setFocus();
        QTest::keyClick(window->ManPageField(), Qt::Key_Right, Qt::AltModifier);
    } else {
        auto* all = pages::allpages::AllPagesWindow::open(window);
        QVERIFY(QTest::qWaitForWindowActive(all));
        auto* filter = all->findChild<QLineEdit*>();
        // Waits until the list has a current row before the filter is typed and Return pressed.
        QTRY_VERIFY(all->findChild<QListView*>()->currentIndex().isValid());
        QTest::keyClicks(filter, "tarvemph");
        QTest::keyClick(filter, Qt::Key_Return);
        // The main window must be active again for the focus check below to hold.
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    // viewing() turns false once the view has ended.
    QTRY_VERIFY(!window->viewing());
    QCOMPARE(QApplication::focusWidget(), window->editarea());
    // The page's own keys act at once.
    QTest::keyClick(window->editarea(), Qt::Key_End, Qt::ControlModifier);
    QVERIFY(window->editarea()->textCursor().atEnd());
}

void KeysTest::escKeepsWhatWasGiven_data()
{
    QTest::addColumn<bool>("allPages");
    QTest::newRow("All pages") << true;
    QTest::newRow("Search all pages") << false;
}

void KeysTest::escKeepsWhatWasGiven()
{
    QFETCH(bool, allPages);
    QWidget* shown = nullptr;
    QLineEdit* typed = nullptr;
    if (allPages) {
        auto* all = pages::allpages::AllPagesWindow::open(window);
        shown = all;
        typed = all->findChild<QLineEdit*>();
    } else {
        window->showSearchAllPages();
        auto* search = find::fulltext::SearchAllPagesWindow::instance();
        // Checked here so that the option's survival of Escape can be tested after the window
        // reopens.
        search->Expression()->setChecked(true);
        shown = search;
        typed = search->Query();
    }
    QTest::keyClicks(typed, "tarvfi");
    // Activated and awaited, so that Escape goes to a window that is the active one.
    shown->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), shown);
    QTest::keyClick(typed, Qt::Key_Escape);
    QTRY_VERIFY(!shown->isVisible());

    if (allPages) {
        // Opening again must give back the same window, not a new one.
        QCOMPARE(pages::allpages::AllPagesWindow::open(window), shown);
    } else {
        window->showSearchAllPages();
        QCOMPARE(find::fulltext::SearchAllPagesWindow::instance(), shown);
        QVERIFY(find::fulltext::SearchAllPagesWindow::instance()->Expression()->isChecked());
    }
    QVERIFY(shown->isVisible());
    QCOMPARE(typed->text(), QStringLiteral("tarvfi"));
    QCOMPARE(typed->selectedText(), QStringLiteral("tarvfi")); // ready to be typed over
}

// Every menu has a mnemonic of its own, and each item with a key names it.
void KeysTest::menusNameTheirKeys()
{
    QStringList mnemonics;
    for (QAction* menu : window->menuBar()->actions()) {
        // The key after the ampersand in the menu's title; empty when the title has none.
        const QKeySequence mnemonic = QKeySequence::mnemonic(menu->text());
        QVERIFY2(!mnemonic.isEmpty(), qPrintable(menu->text()));
        // Compared as text, so two menus with the same mnemonic fail here.
        QVERIFY2(!mnemonics.contains(mnemonic.toString()), qPrintable(menu->text()));
        mnemonics.append(mnemonic.toString());
    }
    auto* findText = app::MainMenuBar::instance()->item("FindFind");
    QCOMPARE(findText->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QCOMPARE(findText->text(), QStringLiteral("Find text")); // the key is shown beside it
}

void KeysTest::ownManualByItsName()
{
    QSignalSpy shown(window, &mainWindow::pageShown);
    // F1 in the field views the program's own manual, tarvelle(1).
    QTest::keyClick(window->ManPageField(), Qt::Key_F1);
    QVERIFY(shown.wait(20000));
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("tarvelle(1)"));
    QVERIFY(window->editarea()->text().contains("Regular expressions"));
    QCOMPARE(QApplication::focusWidget(), window->editarea());

    // The history holds the name, and shows the same page again.
    viewPage(window, "tarvfix");
    QMenu* go = nullptr;
    for (QAction* menu : window->menuBar()->actions())
        if (menu->text() == "&Go")
            go = menu->menu();
    // Emitted by hand so that the Go menu fills its recent items without being opened.
    emit go->aboutToShow();
    QAction* recent = nullptr;
    for (QAction* item : go->actions())
        if (item->text() == "&2 tarvelle(1)")
            recent = item;
    QVERIFY(recent);
    recent->trigger();
    QVERIFY(shown.wait(20000));
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("tarvelle(1)"));
    QVERIFY(window->editarea()->text().contains("Regular expressions"));
}

void KeysTest::emptyWindowSaysWhatToDo()
{
    PageArea* area = window->editarea();
    QVERIFY(area->document()->isEmpty());
    QVERIFY(area->placeholderText().contains("press Return"));
    // Painted, and legible on the page's blue.
    const QImage shot = area->viewport()->grab().toImage();
    // Counts pixels in the top quarter that differ from the page's base colour; over 100 means the
    // placeholder was painted there.
    int hint = 0;
    for (int y = 0; y < shot.height() / 4; ++y)
        for (int x = 0; x < shot.width(); ++x)
            hint += QColor(shot.pixel(x, y)) != area->palette().color(QPalette::Base);
    QVERIFY(hint > 100);
}

// While man makes the page, a notice tells which; its first text takes the notice away.
void KeysTest::noticeWhileThePageIsMade()
{
    QTemporaryDir tools;
    const Gate gate(tools.filePath("gate"));
    // man reads the gate twice: once before any output, so the notice can be seen, and once after
    // its first line, so the page has text while man is still running.
    writeTool(tools.path(), "man",
              "read _ < '" + QFile::encodeName(gate.path()) +
                  "'\necho 'the page at last'\nread _ < '" + QFile::encodeName(gate.path()) +
                  "'\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    window->ManPageField()->setText("3 printf");
    QTest::mouseClick(window->PushButton1(), Qt::LeftButton);
    auto notice = [this] { return window->editarea()->findChild<pages::text::PageNotice*>(); };
    QTRY_VERIFY(notice() && notice()->isVisible());
    // "3 printf" as typed is named printf(3) in the notice.
    QCOMPARE(notice()->text(), QString::fromUtf8("Opening printf(3)…"));
    QVERIFY(gate.open());
    QTRY_VERIFY(window->editarea()->text().contains("the page at last"));
    // The first text alone takes the notice away, while man is still held.
    QVERIFY(!notice()->isVisible());
    QVERIFY(gate.open());
    // The second open lets man finish, ending the view.
    QTRY_VERIFY(!window->viewing());
}

namespace
{

// The text of a match as painted: the colour of its cell behind the letters (read at the cell's
// top left corner, beside every glyph), and the letters' colour that differs most from it.
std::pair<QColor, QColor> paintedMatch(const QImage& shot, const QRect& cell)
{
    const QColor band = shot.pixelColor(cell.topLeft() + QPoint(1, 1));
    QColor letters = band;
    // Keeps the pixel of the cell that contrasts most with the band, starting from the band
    // itself.
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (const QColor pixel = shot.pixelColor(x, y);
                contrast(pixel, band) > contrast(letters, band))
                letters = pixel;
    return {letters, band};
}

} // namespace

void KeysTest::matchesReadOnAnyPalette_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("default palette") << false;
    QTest::newRow("dark palette") << true;
}

// Every match is red and reads at 4.5 to 1 or more, measured on the pixels painted; the selected
// match stands out from the others.
void KeysTest::matchesReadOnAnyPalette()
{
    QFETCH(bool, dark);
    const QPalette saved = QApplication::palette();
    if (dark) {
        // A new window is taken after the dark palette is set, so that it is built under it.
        QApplication::setPalette(darkPalette());
        window->close();
        window = mainWindow::instance();
    }
    // The scope guard restores the palette even when a failing QVERIFY returns early.
    const auto restore = qScopeGuard([&saved] { QApplication::setPalette(saved); });
    QVERIFY(QTest::qWaitForWindowExposed(window));
    viewPage(window, "tarvfix");
    QVERIFY(window->menuHandlers().run("FindFind"));
    QTest::keyClicks(findwindow::instance()->Search(), "needle");
    QTest::keyClick(findwindow::instance()->Search(), Qt::Key_Return);
    PageArea* area = window->editarea();
    // Two matches at least, so that one lies away from the selected one.
    QTRY_VERIFY(area->matches().size() >= 2);
    // The first match, away from the selected last one; its first letter's cell.
    const pages::text::TextRange first = area->matches().front();
    const pages::text::TextRange selected = area->selection();
    QVERIFY(selected.start != first.start);
    area->select({first.start, 0});
    area->select(selected); // scrolled so that both are seen, if the page is short
    const QImage shot = area->viewport()->grab().toImage();
    const int advance = area->fontMetrics().horizontalAdvance(QLatin1Char('M'));
    auto cell = [area, advance](int position) {
        // Above the wavy underline, which is drawn in the page's text colour.
        const QRect cursor = area->rectAt(position);
        // One M wide less a pixel, starting a pixel right of the cursor, and three fifths of the
        // line tall: for a 20 px line, 12 px.
        return QRect(cursor.left() + 1, cursor.top(), advance - 1, cursor.height() * 3 / 5);
    };
    const auto [letters, band] = paintedMatch(shot, cell(first.start));
    // The selected match is read one letter in from its start.
    const auto [selectedLetters, selectedBand] = paintedMatch(shot, cell(selected.start + 1));
    const double ratio = contrast(letters, band);
    // Logged on every run, so the measured colours and ratios show even when the test passes.
    qInfo("match %s on %s: %.2f to 1; selected %s on %s: %.2f to 1; page %s",
          qPrintable(letters.name()), qPrintable(band.name()), ratio,
          qPrintable(selectedLetters.name()), qPrintable(selectedBand.name()),
          contrast(selectedLetters, selectedBand),
          qPrintable(area->palette().color(QPalette::Base).name()));
    QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
    // Red: red channel above 200, green and blue below 60.
    QVERIFY(letters.red() > 200 && letters.green() < 60 && letters.blue() < 60); // red
    QVERIFY(contrast(selectedLetters, selectedBand) >= 4.5);
    // The selected match's band against the others' band, at 3 to 1 or more.
    QVERIFY(contrast(selectedBand, band) >= 3); // the selected one stands out
}

void KeysTest::labelNeverTouchesItsField_data()
{
    QTest::addColumn<int>("points");
    // One row per point size, from 8 to 24.
    for (int points : {8, 10, 12, 16, 20, 24})
        QTest::addRow("%d pt", points) << points;
}

void KeysTest::labelNeverTouchesItsField()
{
    QFETCH(int, points);
    const QFont saved = QApplication::font();
    QFont font = saved;
    font.setPointSize(points);
    QApplication::setFont(font);
    window->close();
    window = mainWindow::instance();
    // Every geometry is read before the font is restored, while the window built under that font
    // is still laid out at its size.
    QLabel* label = window->Label1(0);
    const QRect field = window->ManPageField()->geometry();
    const QFontMetrics metrics = label->fontMetrics();
    // Where the label's text ends: the label's left edge plus the width of its text in the label's
    // font.
    const int textEnd = label->x() + metrics.horizontalAdvance("Man page:");
    // True when the label is tall enough for one line of the font, so its text is not cut.
    const bool whole = label->height() >= metrics.height();
    const int canvasEnd = window->Canvas1()->geometry().right();
    const QRect button = window->PushButton1()->geometry();
    // Restored before the checks, since a failing QVERIFY returns at once and would leave the font
    // changed for later tests.
    QApplication::setFont(saved);

    // More than 2 pixels must lie between the end of the label's text and the field.
    QVERIFY2(textEnd < field.left() - 2,
             qPrintable(QString("%1 %2").arg(textEnd).arg(field.left())));
    QVERIFY(label->x() > canvasEnd);
    QVERIFY(whole);
    QVERIFY(button.left() > field.right());
    if (points <= 10) // the sizes the window was drawn for keep its places
        QCOMPARE(field, QRect(223, 38, 200, 32));
}

void KeysTest::darkPaletteGivesADarkWindow()
{
    const QPalette saved = QApplication::palette();
    // QPalette built from one button colour, from which Qt derives the other roles; the roles set
    // below override theirs.
    QPalette dark(QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    QApplication::setPalette(dark);
    window->close();
    window = mainWindow::instance();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QImage shot = window->grab().toImage();
    // Read from the window's grab at a point 400 px across and 10 px down in the central widget,
    // mapped into window coordinates.
    const QColor body = shot.pixelColor(window->centralWidget()->mapTo(window, QPoint(400, 10)));
    // A point 5 px from the page's left and 20 px above the height of the page area.
    const QColor page = shot.pixelColor(window->editarea()->viewport()->mapTo(
        window, QPoint(5, window->editarea()->height() - 20)));
    const QColor fieldBase = window->ManPageField()->palette().color(QPalette::Base);
    const QColor labelText = window->Label1(0)->palette().color(QPalette::WindowText);
    // Restored before the checks, so a failing check cannot leave the dark palette on later tests.
    QApplication::setPalette(saved);

    // Lightness runs from 0 to 255; below 100 counts as dark.
    QVERIFY2(body.lightness() < 100, qPrintable(body.name()));
    QCOMPARE(page, QColor(0x0e, 0x33, 0xe7)); // the page keeps its colours
    QVERIFY(fieldBase.lightness() < 100);
    QCOMPARE(labelText, QColor(Qt::white));
}

TARVELLE_TEST_MAIN(KeysTest)
#include "tst_keys.moc"
