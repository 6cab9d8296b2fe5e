#include "TestSupport.h"
#include "pages/contents/ContentsPanel.h"
#include "pages/contents/PageOutline.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

using pages::contents::PageOutline;

// A page's contents: its sections, subsections and definitions, read from the page as man lays
// it out, and the list that goes to them.
class ContentsTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void outlineOfAPage_data();
    void outlineOfAPage();
    void outlineOfAPageInAnyPieces();
    void outlineOfNoPageIsBounded();
    void filterRanksWhatIsTyped_data();
    void filterRanksWhatIsTyped();
    void keyboardGoesToAnEntry();
    void addressNamesAnEntry_data();
    void addressNamesAnEntry();

  private:
    QStringList outline() const;
};

QStringList ContentsTest::outline() const
{
    QStringList shown;
    const QString text = window->editarea()->text();
    for (const PageOutline::Entry& entry :
         PageOutline::of(window->editarea()->document())->entries()) {
        // Each entry stands where its line starts.
        const QString line = text.mid(entry.position).section('\n', 0, 0);
        if (!line.trimmed().startsWith(entry.title))
            return {"misplaced: " + entry.title};
        shown.append(QString(int(entry.level), '>') + entry.title);
    }
    return shown;
}

void ContentsTest::outlineOfAPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("sections, subsections, definitions")
        << "tarvoutline" << QStringList{"NAME",
                                        "SYNOPSIS",
                                        "DESCRIPTION",
                                        ">Reading files",
                                        ">Writing the list",
                                        "OPTIONS",
                                        ">>-a, --all",
                                        ">>-l",
                                        ">>--block-size=SIZE",
                                        ">>respawn-pane",
                                        "EXIT STATUS",
                                        ">>0",
                                        "SEE ALSO"};
    QTest::newRow("sections only") << "tarvemph" << QStringList{"NAME", "SYNOPSIS", "DESCRIPTION"};
    QTest::newRow("a complaint, no page") << "nosuchpage" << QStringList{};
}

void ContentsTest::outlineOfAPage()
{
    QFETCH(QString, page);
    QFETCH(QStringList, entries);
    viewPage(window, page);
    QCOMPARE(outline(), entries);
}

// However the page is cut into pieces as it arrives, the outline is the same.
void ContentsTest::outlineOfAPageInAnyPieces()
{
    viewPage(window, "tarvoutline");
    const QStringList whole = outline();
    const QString text = window->editarea()->text();
    const auto emphasis = window->editarea()->emphasis();
    for (const int size : {1, 7, 64}) {
        PageOutline pieces;
        for (int at = 0; at < text.size(); at += size) {
            std::vector<pages::text::EmphasisRun> runs;
            for (const auto& run : emphasis) {
                const int from = std::max(run.start, at);
                const int to = std::min(run.end(), at + size);
                if (from < to)
                    runs.push_back({from - at, to - from, run.emphasis});
            }
            pieces.take(at, QStringView(text).mid(at, size), runs);
        }
        QStringList titles;
        for (const auto& entry : pieces.entries())
            titles.append(QString(int(entry.level), '>') + entry.title);
        QCOMPARE(titles, whole);
    }
}

// A text of which every line reads as a heading is outlined up to the bound, not further.
void ContentsTest::outlineOfNoPageIsBounded()
{
    QString text = "HEADER(1)   Header   HEADER(1)\n";
    for (size_t line = 0; line < PageOutline::mostEntries + 5'000; ++line)
        text += QString("LINE %1\n").arg(line);
    PageOutline outline;
    for (qsizetype at = 0; at < text.size(); at += 32 * 1024)
        outline.take(int(at), QStringView(text).mid(at, 32 * 1024), {});
    QVERIFY(outline.entries().size() >= PageOutline::mostEntries);
    QVERIFY(outline.entries().size() < PageOutline::mostEntries + 5'000);
    QCOMPARE(outline.entries().front().title, "LINE 0");
}

void ContentsTest::filterRanksWhatIsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("an option") << "-l" << QStringList{"-l"};
    QTest::newRow("a part of a hyphenated word") << "size" << QStringList{"--block-size=SIZE"};
    QTest::newRow("a word first, then words starting so, then the rest")
        << "all" << QStringList{"-a, --all"};
    QTest::newRow("words starting so before the rest, whatever the page's order")
        << "st" << QStringList{"EXIT STATUS", "Writing the list"};
    QTest::newRow("any case") << "exit" << QStringList{"EXIT STATUS"};
    QTest::newRow("nothing") << "zzq" << QStringList{};
}

void ContentsTest::filterRanksWhatIsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    viewPage(window, "tarvoutline");
    const PageOutline* page = PageOutline::of(window->editarea()->document());
    QStringList titles;
    for (const size_t index : page->matching(typed))
        titles.append(page->entries()[index].title);
    QCOMPARE(titles, found);
}

// Keyboard only: the contents open, "-l" and Return scroll the page to where -l is defined.
void ContentsTest::keyboardGoesToAnEntry()
{
    viewPage(window, "tarvoutline");
    window->centralWidget()->setFixedSize(800, 260); // the page is longer than the screen
    PageArea* area = window->editarea();
    area->setFocus();
    QTest::keySequence(window, QKeySequence("Ctrl+Shift+O"));
    auto* panel = window->findChild<pages::contents::ContentsPanel*>();
    QVERIFY(panel && panel->isVisible());
    auto* filter = panel->findChild<QLineEdit*>();
    QCOMPARE(QApplication::focusWidget(), filter);
    // It opens on the section being read: the first, at the top of the page.
    QCOMPARE(panel->findChild<QListWidget*>()->currentItem()->text(), QStringLiteral("NAME"));

    QTest::keyClicks(filter, "-l");
    QTest::keyClick(filter, Qt::Key_Return);
    QVERIFY(!panel->isVisible());
    const QString text = area->text();
    const int definition = int(text.indexOf("       -l     use a long"));
    QCOMPARE(area->selection().start, definition);
    // Its line is the first on the screen.
    QCOMPARE(area->lineAt(area->positionAt({1, area->fontMetrics().height() / 2}))->position,
             definition);

    // Esc puts it away again, and leaves the page where it was.
    QTest::keySequence(window, QKeySequence("Ctrl+Shift+O"));
    QVERIFY(panel->isVisible());
    const int scrolled = area->verticalScrollBar()->value();
    QTest::keyClick(filter, Qt::Key_Escape);
    QVERIFY(!panel->isVisible());
    QCOMPARE(area->verticalScrollBar()->value(), scrolled);
}

void ContentsTest::addressNamesAnEntry_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("top"); // the start of the line first on the screen
    QTest::newRow("a man: address") << "man:tarvoutline(1)#respawn-pane"
                                    << "       respawn-pane";
    QTest::newRow("a page's name") << "tarvoutline(1)#-l"
                                   << "       -l     use a long";
    QTest::newRow("escaped") << "man:tarvoutline(1)#Writing%20the%20list"
                             << "   Writing the list";
    QTest::newRow("no such entry") << "tarvoutline(1)#nothing-such"
                                   << "TARVOUTLINE(1)";
    QTest::newRow("an empty entry") << "tarvoutline(1)#"
                                    << "TARVOUTLINE(1)";
    QTest::newRow("two signs") << "tarvoutline(1)##"
                               << "TARVOUTLINE(1)";
    QTest::newRow("a man: address's empty entry") << "man:tarvoutline(1)#"
                                                  << "TARVOUTLINE(1)";
}

// "#" after a page's address names an entry of its contents, where the page opens.
void ContentsTest::addressNamesAnEntry()
{
    QFETCH(QString, address);
    QFETCH(QString, top);
    window->centralWidget()->setFixedSize(800, 260); // the page is longer than the screen
    QSignalSpy shown(window, &mainWindow::pageShown);
    window->viewPage(address);
    QVERIFY(shown.wait());
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("1 tarvoutline"));
    PageArea* area = window->editarea();
    const int first =
        area->lineAt(area->positionAt({1, area->fontMetrics().height() / 2}))->position;
    QVERIFY2(area->text().mid(first).startsWith(top), qPrintable(area->text().mid(first, 40)));
}

TARVELLE_TEST_MAIN(ContentsTest)
#include "tst_contents.moc"
