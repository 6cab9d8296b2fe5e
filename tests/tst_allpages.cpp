/*
 * Tests the window that lists every installed page by section. Some tests give a fresh
 * InstalledPages a small listing and build the window on it directly. Others open the real window
 * from the main window, over the indexed copy of the tests' pages that the pages member keeps on
 * MANPATH. Each test checks either the rows and current row the filter leaves, or what a key does:
 * viewing a page, closing, choosing a section, or jumping between sections. It also checks where
 * the window opens on the screen.
 */
#include "TestSupport.h"
#include "pages/allpages/AllPagesWindow.h"
#include "pages/allpages/SectionRows.h"
#include "pages/navigation/InstalledPages.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QListView>
#include <QScreen>

using pages::allpages::AllPagesWindow;

// The window of every installed page by section: its filter, and viewing a page from it by
// keyboard alone, over a copy of the tests' pages indexed by man-db.
class AllPagesTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void filter_data();
    void filter();
    void viewByKeyboard_data();
    void viewByKeyboard();
    void escapeCloses();
    void sectionTakenWhole();
    void keysGoFromSectionToSection_data();
    void keysGoFromSectionToSection();
    void opensWithinTheScreen();

  private:
    // The rows the list shows.
    static QStringList shownRows(const AllPagesWindow& all);
    // Built with the test object, before any test function runs, so every View and listing reads
    // this copy; its folder goes and MANPATH is put back when the test object is destroyed in
    // main.
    IndexedPages pages;
};

void AllPagesTest::filter_data()
{
    // typed goes into the filter field; rows is every row the list then shows, headings included,
    // in order.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("rows");

    const QString ls = "ls (1) \u2014 list directory contents";
    const QString lp = "lp (1) \u2014 send files to a printer";
    const QString printf1 = "printf (1) \u2014 format and print data";
    const QString printf3 = "printf (3) \u2014 formatted output conversion";
    const QString fprintf3 = "fprintf (3) \u2014 formatted output to a stream";
    const QString ssl = "SSL_read (3ssl) \u2014 read bytes from a TLS/SSL connection";
    const QString commands = "1 \u2014 User commands";
    const QString library = "3 \u2014 Library calls";
    // With nothing typed, each section's heading comes before its pages, sorted by name. A page of
    // section 0p stands under heading 0, and one of 3ssl under 3; sections come in this fixed
    // order, not in the listing's order.
    QTest::newRow("everything, by section")
        << ""
        << QStringList{commands,
                       lp,
                       ls,
                       printf1,
                       "2 \u2014 System calls",
                       "intro (2) \u2014 introduction to system calls",
                       library,
                       fprintf3,
                       printf3,
                       ssl,
                       "8 \u2014 System administration",
                       "mount (8) \u2014 mount a filesystem",
                       "n \u2014 New commands (Tcl/Tk)",
                       "Tk (n) \u2014 the Tk toolkit",
                       "l \u2014 Local commands",
                       "mytool (l) \u2014 a local tool",
                       "0 \u2014 Header files",
                       "stdio.h (0p) \u2014 standard buffered input/output",
                       "tcl \u2014 Section tcl",
                       "wish (tcl) \u2014 simple windowing shell"};
    // Within each section, names starting with the text come before other names holding it, so
    // printf (3) precedes fprintf (3). Pages matched only by description follow under their own
    // heading: lp, through "printer"; ls matches nothing.
    QTest::newRow("names starting with it first, then names, then descriptions")
        << "print" << QStringList{commands, printf1,  library,
                                  printf3,  fprintf3, "Descriptions holding \u201cprint\u201d",
                                  lp};
    // A leading section word keeps only that section's rows.
    QTest::newRow("a section typed first") << "3 print" << QStringList{library, printf3, fprintf3};
    // Lower case finds SSL_read, and it is listed once though both its name and description hold
    // the text.
    QTest::newRow("any case, each page once") << "ssl" << QStringList{library, ssl};
    // Every word must be in the description, in any place.
    QTest::newRow("each word of a description")
        << "bytes connection"
        << QStringList{"Descriptions holding \u201cbytes connection\u201d", ssl};
    QTest::newRow("nothing") << "zzqx" << QStringList{};
}

// A small listing of pages in many sections.
void readSmallListing(pages::navigation::InstalledPages& installed)
{
    // Lines in apropos's "name (section) - description" form and deliberately unsorted, so the
    // expected rows show the window's own order.
    installed.readListing("wish (tcl) - simple windowing shell\n"
                          "printf (3) - formatted output conversion\n"
                          "ls (1) - list directory contents\n"
                          "SSL_read (3ssl) - read bytes from a TLS/SSL connection\n"
                          "mount (8) - mount a filesystem\n"
                          "stdio.h (0p) - standard buffered input/output\n"
                          "Tk (n) - the Tk toolkit\n"
                          "printf (1) - format and print data\n"
                          "mytool (l) - a local tool\n"
                          "lp (1) - send files to a printer\n"
                          "intro (2) - introduction to system calls\n"
                          "fprintf (3) - formatted output to a stream\n");
}

// Reads column 0 of every model row, so headings count as rows here.
QStringList AllPagesTest::shownRows(const AllPagesWindow& all)
{
    QStringList shown;
    const QAbstractItemModel* model = all.list()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        shown.append(model->index(row, 0).data().toString());
    return shown;
}

void AllPagesTest::filter()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, rows);
    pages::navigation::InstalledPages installed;
    readSmallListing(installed);
    AllPagesWindow all(&installed, nullptr);
    // Checks the model's consistency on each change while the filter is typed, failing the test
    // through QtTest.
    QAbstractItemModelTester tester(all.list()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTest::keyClicks(all.filterField(), typed);
    QCOMPARE(shownRows(all), rows);
    // Return views the first page listed, never a heading.
    const int current = all.list()->currentIndex().row();
    // Whenever rows are shown, row 0 is a heading in all the data above, so the first page is row
    // 1; with no rows there is no current index.
    QCOMPARE(current, rows.isEmpty() ? -1 : 1);
}

void AllPagesTest::viewByKeyboard_data()
{
    QTest::addColumn<bool>("inList");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("words");

    // Return views the current page; the page field then holds its section and name, such as "1
    // tarvfix".
    QTest::newRow("the first listed")
        << false << "tarvfix" << QList<int>{Qt::Key_Return} << "1 tarvfix";
    // Down from the first match goes to the next page, passing the heading of section 3.
    QTest::newRow("down passes over a heading")
        << false << "tarvfix" << QList<int>{Qt::Key_Down, Qt::Key_Return} << "3 tarvfix";
    QTest::newRow("down and up again")
        << false << "tarvfix" << QList<int>{Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}
        << "1 tarvfix";
    QTest::newRow("found by its description")
        << false << "hyphenated" << QList<int>{Qt::Key_Enter} << "1 tarvdemonstration";
    // Keys typed with the list focused still reach the filter field, as checked below.
    QTest::newRow("typed in the list")
        << true << "tarvl" << QList<int>{Qt::Key_Return} << "7 tarvlinks";
}

void AllPagesTest::viewByKeyboard()
{
    QFETCH(bool, inList);
    QFETCH(QString, typed);
    QFETCH(QList<int>, keys);
    QFETCH(QString, words);
    const QPointer<AllPagesWindow> all = AllPagesWindow::open(window);
    QVERIFY(QTest::qWaitForWindowExposed(all));
    // Waits until the listing from the indexed copy is in: its 6 pages.
    QTRY_VERIFY_WITH_TIMEOUT(all->rows()->pages() == 6, 20000);

    // The cast gives both branches one type.
    QWidget* typing = inList ? static_cast<QWidget*>(all->list()) : all->filterField();
    QTest::keyClicks(typing, typed);
    QCOMPARE(all->filterField()->text(), typed);
    for (int key : keys)
        QTest::keyClick(typing, Qt::Key(key));

    // The page field is set by the key itself, before the View ends.
    QCOMPARE(window->ManPageField()->text(), words);
    QTRY_VERIFY_WITH_TIMEOUT(!window->viewing(), 20000);
    // The page shown holds the page's name in upper case.
    QVERIFY(window->editarea()->text().contains(words.split(' ').last().toUpper()));
    // The window closes itself once a page is chosen; the QPointer goes null when it is deleted.
    QTRY_VERIFY(all.isNull());
}

void AllPagesTest::escapeCloses()
{
    const QPointer<AllPagesWindow> all = AllPagesWindow::open(window);
    QVERIFY(QTest::qWaitForWindowExposed(all));
    QTest::keyClicks(all->filterField(), "tarv");
    QTest::keyClick(all->filterField(), Qt::Key_Escape);
    QTRY_VERIFY(!all->isVisible()); // put away with its filter for the next opening
    // Nothing was viewed, so the text area stays empty.
    QVERIFY(window->editarea()->text().isEmpty());
}

// One section listed whole, chosen by the keyboard among the sections with their counts; the
// filter then works within it.
void AllPagesTest::sectionTakenWhole()
{
    pages::navigation::InstalledPages installed;
    readSmallListing(installed);
    AllPagesWindow all(&installed, nullptr);
    all.show();
    QVERIFY(QTest::qWaitForWindowExposed(&all));
    QComboBox* sections = all.sectionChoice();
    QCOMPARE(sections->itemText(0), QStringLiteral("All sections"));
    // Item 0 is "All sections"; item 3 is section 3 with its 3 pages counted.
    QCOMPARE(sections->itemText(3), QStringLiteral("3 \u2014 Library calls (3)"));

    // Alt+S puts the focus on the section choice.
    QTest::keyClick(&all, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), sections);
    // Three steps down from "All sections" reach item 3.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(sections, Qt::Key_Down);
    const QString library = "3 \u2014 Library calls";
    const QString printf3 = "printf (3) \u2014 formatted output conversion";
    const QString fprintf3 = "fprintf (3) \u2014 formatted output to a stream";
    const QString ssl = "SSL_read (3ssl) \u2014 read bytes from a TLS/SSL connection";
    // The section alone, sorted by name, with its first page current at row 1.
    QCOMPARE(shownRows(all), (QStringList{library, fprintf3, printf3, ssl}));
    QCOMPARE(all.list()->currentIndex().row(), 1);

    QTest::keyClicks(all.filterField(), "pri");
    // Within the section, the name starting with "pri" comes first and SSL_read drops out.
    QCOMPARE(shownRows(all), (QStringList{library, printf3, fprintf3}));
    // A section typed that is another one finds nothing in the section taken.
    all.filterField()->setText("1 ls");
    QCOMPARE(shownRows(all), QStringList{});
}

void AllPagesTest::keysGoFromSectionToSection_data()
{
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<QString>("page");
    const auto ctrl = [](Qt::Key key) { return QKeyCombination(Qt::ControlModifier, key); };
    // The first page, lp (1), starts current; Ctrl+Down goes to the first page of the next
    // section.
    QTest::newRow("the next section") << QList{ctrl(Qt::Key_Down)} << "intro (2)";
    QTest::newRow("and the next") << QList{ctrl(Qt::Key_Down), ctrl(Qt::Key_Down)} << "fprintf (3)";
    QTest::newRow("and back") << QList{ctrl(Qt::Key_Down), ctrl(Qt::Key_Down), ctrl(Qt::Key_Up)}
                              << "intro (2)";
    // Ctrl+End reaches the last page of the last section, whatever is current.
    QTest::newRow("the last page") << QList{ctrl(Qt::Key_End)} << "wish (tcl)";
    QTest::newRow("the first page again")
        << QList{ctrl(Qt::Key_End), ctrl(Qt::Key_Home)} << "lp (1)";
}

// From the filter, Ctrl+Down and Ctrl+Up go from section to section, Ctrl+End and Ctrl+Home to
// the last and the first page.
void AllPagesTest::keysGoFromSectionToSection()
{
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(QString, page);
    pages::navigation::InstalledPages installed;
    readSmallListing(installed);
    AllPagesWindow all(&installed, nullptr);
    // The keys reach the window the reader is in, not the main window's menus.
    all.show();
    all.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&all));
    // Each key goes to the filter field, where a reader's keys land.
    for (const QKeyCombination key : keys)
        QTest::keyClick(all.filterField(), key.key(), key.keyboardModifiers());
    // On failure the message shows the row that is current instead.
    QVERIFY2(all.list()->currentIndex().data().toString().startsWith(page),
             qPrintable(all.list()->currentIndex().data().toString()));
}

// Opened from a window at the screen's right edge, the window is wholly on the screen.
void AllPagesTest::opensWithinTheScreen()
{
    const QRect free = window->screen()->availableGeometry();
    // The main window's left edge ends up 200 pixels short of the free area's right, so a window
    // opened beside it must be moved to fit.
    window->move(free.right() - 200, free.top() + 10);
    const QPointer<AllPagesWindow> all = AllPagesWindow::open(window);
    QVERIFY(QTest::qWaitForWindowExposed(all));
    // The message gives the frame's position and size when it is not wholly within the free area.
    QVERIFY2(free.contains(all->frameGeometry()),
             qPrintable(QString("%1,%2 %3x%4")
                            .arg(all->frameGeometry().x())
                            .arg(all->frameGeometry().y())
                            .arg(all->frameGeometry().width())
                            .arg(all->frameGeometry().height())));
    all->close();
}

// The test object is destroyed before the event loop quits, so the indexed copy and its MANPATH
// are gone before the application ends.
TARVELLE_TEST_MAIN(AllPagesTest)
#include "tst_allpages.moc"
