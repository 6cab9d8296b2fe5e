#include "TestSupport.h"
#include "pages/allpages/AllPagesWindow.h"
#include "pages/allpages/SectionRows.h"
#include "pages/navigation/PageIndex.h"

#include <QListView>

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

  private:
    IndexedPages pages;
};

void AllPagesTest::filter_data()
{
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
    QTest::newRow("names starting with it first, then names, then descriptions")
        << "print" << QStringList{commands, printf1,  library,
                                  printf3,  fprintf3, "Descriptions holding \u201cprint\u201d",
                                  lp};
    QTest::newRow("a section typed first") << "3 print" << QStringList{library, printf3, fprintf3};
    QTest::newRow("any case, each page once") << "ssl" << QStringList{library, ssl};
    QTest::newRow("each word of a description")
        << "bytes connection"
        << QStringList{"Descriptions holding \u201cbytes connection\u201d", ssl};
    QTest::newRow("nothing") << "zzqx" << QStringList{};
}

void AllPagesTest::filter()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, rows);
    pages::navigation::PageIndex index;
    index.readListing("wish (tcl) - simple windowing shell\n"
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
    AllPagesWindow all(&index, nullptr);
    QTest::keyClicks(all.filterField(), typed);

    QStringList shown;
    const QAbstractItemModel* model = all.list()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        shown.append(model->index(row, 0).data().toString());
    QCOMPARE(shown, rows);
    // Return views the first page listed, never a heading.
    const int current = all.list()->currentIndex().row();
    QCOMPARE(current, rows.isEmpty() ? -1 : 1);
}

void AllPagesTest::viewByKeyboard_data()
{
    QTest::addColumn<bool>("inList");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("words");

    QTest::newRow("the first listed")
        << false << "tarvfix" << QList<int>{Qt::Key_Return} << "1 tarvfix";
    QTest::newRow("down passes over a heading")
        << false << "tarvfix" << QList<int>{Qt::Key_Down, Qt::Key_Return} << "3 tarvfix";
    QTest::newRow("down and up again")
        << false << "tarvfix" << QList<int>{Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}
        << "1 tarvfix";
    QTest::newRow("found by its description")
        << false << "hyphenated" << QList<int>{Qt::Key_Enter} << "1 tarvdemonstration";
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
    QTRY_VERIFY_WITH_TIMEOUT(all->rows()->pages() == 6, 20000);

    QWidget* typing = inList ? static_cast<QWidget*>(all->list()) : all->filterField();
    QTest::keyClicks(typing, typed);
    QCOMPARE(all->filterField()->text(), typed);
    for (int key : keys)
        QTest::keyClick(typing, Qt::Key(key));

    QCOMPARE(window->ManPageField()->text(), words);
    QTRY_VERIFY_WITH_TIMEOUT(!window->viewing(), 20000);
    QVERIFY(window->editarea()->text().contains(words.split(' ').last().toUpper()));
    QTRY_VERIFY(all.isNull());
}

void AllPagesTest::escapeCloses()
{
    const QPointer<AllPagesWindow> all = AllPagesWindow::open(window);
    QVERIFY(QTest::qWaitForWindowExposed(all));
    QTest::keyClicks(all->filterField(), "tarv");
    QTest::keyClick(all->filterField(), Qt::Key_Escape);
    QTRY_VERIFY(!all->isVisible()); // put away with its filter for the next opening
    QVERIFY(window->editarea()->text().isEmpty());
}

TARVELLE_TEST_MAIN(AllPagesTest)
#include "tst_allpages.moc"
