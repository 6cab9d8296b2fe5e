#include "TestSupport.h"
#include "pages/contents/ContentsPanel.h"
#include "pages/contents/PageOutline.h"
#include "pages/contents/SourceTerms.h"
#include "pages/text/PageNotice.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

using pages::contents::PageOutline;

// A page's contents: its sections, subsections and definitions, read from the page's source and
// found in the page as man lays it out (or read from the layout alone), and the list that goes
// to them.
class ContentsTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void outlineOfAPage_data();
    void outlineOfAPage();
    void definitionsOfAPage_data();
    void definitionsOfAPage();
    void sourceTerms_data();
    void sourceTerms();
    void outlineOfAPageInAnyPieces();
    void outlineOfNoPageIsBounded();
    void sourceOfThousandsOfTermsIsBounded();
    void filterRanksWhatIsTyped_data();
    void filterRanksWhatIsTyped();
    void keyboardGoesToAnEntry();
    void addressNamesAnEntry_data();
    void addressNamesAnEntry();
    void missingEntryIsToldUntilTheReaderActs();
    void panelFollowsThePage();

  private:
    QStringList outline() const;
    // Views a page and waits for its outline to settle, from its source or its layout.
    void viewSettled(const QString& page);
};

QStringList ContentsTest::outline() const
{
    QStringList shown;
    const QString text = window->editarea()->text();
    for (const PageOutline::Entry& entry :
         PageOutline::of(window->editarea()->document())->entries()) {
        // Each entry stands where its line starts (its hyphens and quotes plain).
        const QString line = text.mid(entry.position).section('\n', 0, 0);
        if (!pages::contents::SourceTerms::plain(line).startsWith(entry.title))
            return {"misplaced: " + entry.title};
        shown.append(QString(int(entry.level), '>') + entry.title);
    }
    return shown;
}

void ContentsTest::viewSettled(const QString& page)
{
    viewPage(window, page);
    PageOutline* outline = PageOutline::of(window->editarea()->document());
    outline->readSource();
    QTRY_VERIFY_WITH_TIMEOUT(outline->settled(), 10000);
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
                                        ">>-x",
                                        ">>-X",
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

// Pages whose layout alone is ambiguous: what their sources define, and nothing else.
void ContentsTest::definitionsOfAPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("entries");
    // What tarvdefs(1) defines, read from its source whether it is named or opened as a file.
    const QStringList defined{"NAME",
                              "DESCRIPTION",
                              "OPTIONS",
                              ">>-n, --quiet, --silent",
                              ">>--debug",
                              ">>-r",
                              ">>-R",
                              "VARIABLES",
                              ">>OPTERR",
                              ">>TMPDIR",
                              "BUILTINS",
                              ">>cd [-L] [dir]",
                              ">>set [-abe] [arg ...]",
                              ">>-a",
                              "LISTS",
                              "SEE ALSO"};
    QTest::newRow("text one blank beside its tag, a blank line below a tag, another indent")
        << "tarvdefs" << defined;
    QTest::newRow("mdoc's lists of options, commands and variables")
        << "tarvmdoc"
        << QStringList{"NAME",    "SYNOPSIS",    "DESCRIPTION", ">>-x",     ">>-X level",
                       ">>start", "ENVIRONMENT", ">>TARVHOME",  "COMMANDS", ">>bind-key [-n] key"};
    QTest::newRow("a file, which has no source but itself")
        << QFINDTESTDATA("fixtures/contents/man1/tarvdefs.1") << defined;
}

void ContentsTest::definitionsOfAPage()
{
    QFETCH(QString, page);
    QFETCH(QStringList, entries);
    viewSettled(page);
    QVERIFY(PageOutline::of(window->editarea()->document())->fromSource());
    QCOMPARE(outline(), entries);
}

// What a line of roff shows, and what a source defines.
void ContentsTest::sourceTerms_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("terms");
    QTest::newRow("escapes and fonts")
        << QByteArray(".TP\n\\fB\\-\\-color\\fR[=\\fIWHEN\\fR]\ntext\n"
                      ".TP\n.BR \\-a \", \" \\-\\-all\ntext\n"
                      ".TP\n.SM\n.B TMPDIR\ntext\n")
        << QStringList{"--color[=WHEN]", "-a, --all", "TMPDIR"};
    QTest::newRow("strings the page defines, special characters, non-ASCII")
        << QByteArray(".ds sd \\fIsed\\fP\n.SH \\*(sd AND \\(lqQUOTES\\(rq\n"
                      ".TP\n.B na\\(:ive \\[u00E9]t\\('e\ntext\n")
        << QStringList{"sed AND \"QUOTES\"", "naïve été"};
    QTest::newRow("macros and ignored blocks define nothing")
        << QByteArray(".de XX\n.TP\n.B \\-q\n..\n.ig\n.SH GONE\n..\n.SH KEPT\n")
        << QStringList{"KEPT"};
    QTest::newRow("bullets and numbers are no terms")
        << QByteArray(".IP \\(bu 2\nx\n.IP 1. 4\ny\n.IP (a) 4\nz\n.IP \\fB\\-v\\fR 4\nv\n")
        << QStringList{"-v"};
    QTest::newRow("help2man's options, and hanging paragraphs of text")
        << QByteArray(".HP\n\\fB\\-n\\fR, \\fB\\-\\-quiet\\fR\n.IP\ntext\n.HP\nPlain text.\n")
        << QStringList{"-n, --quiet"};
    QTest::newRow("mdoc") << QByteArray(".Nm tool\n.Sh DESCRIPTION\n.Bl -tag -width Ds\n"
                                        ".It Fl f Ar file\n.It Fl Fl long , Fl L\n"
                                        ".It Xr ls 1\n.El\n.Bl -enum\n.It\none\n.El\n")
                          << QStringList{"DESCRIPTION", "-f file", "--long, -L", "ls(1)"};
}

void ContentsTest::sourceTerms()
{
    QFETCH(QByteArray, source);
    QFETCH(QStringList, terms);
    // However the source is cut as it arrives.
    for (const int size : {1, 5, 4096}) {
        pages::contents::SourceTerms read;
        for (qsizetype at = 0; at < source.size(); at += size)
            read.take(source.mid(at, size));
        read.finish();
        QStringList texts;
        for (const auto& term : read.terms())
            texts.append(term.text);
        QCOMPARE(texts, terms);
    }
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

// A source of more tags than any page, each the first word of thousands of lines: the terms and
// the entries stop at the bound, and each entry stands on a line of its own, in order.
void ContentsTest::sourceOfThousandsOfTermsIsBounded()
{
    QByteArray source;
    for (size_t tag = 0; tag < PageOutline::mostEntries + 5'000; ++tag)
        source += ".TP\n.B \\-x\ntext\n";
    pages::contents::SourceTerms terms;
    terms.take(source);
    terms.finish();
    QCOMPARE(terms.terms().size(), pages::contents::SourceTerms::mostTerms);
    QString text = "HEADER(1)   Header   HEADER(1)\n";
    for (size_t line = 0; line < 30'000; ++line)
        text += "       -x     text\n";
    PageOutline outline;
    outline.take(0, text, {});
    outline.place(terms.terms());
    QVERIFY(outline.fromSource());
    QVERIFY(outline.entries().size() <= PageOutline::mostEntries);
    for (size_t i = 1; i < outline.entries().size(); ++i)
        QVERIFY(outline.entries()[i].position > outline.entries()[i - 1].position);
}

void ContentsTest::filterRanksWhatIsTyped_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("an option") << "tarvoutline"
                               << "-l" << QStringList{"-l"};
    QTest::newRow("options keep their case") << "tarvdefs"
                                             << "-R" << QStringList{"-R"};
    QTest::newRow("the term that starts with it before terms that hold it as a word")
        << "tarvdefs"
        << "set" << QStringList{"set [-abe] [arg ...]"};
    QTest::newRow("equal, then starting with it, then a word")
        << "tarvdefs"
        << "-n" << QStringList{"-n, --quiet, --silent"};
    QTest::newRow("a part of a hyphenated word") << "tarvoutline"
                                                 << "size" << QStringList{"--block-size=SIZE"};
    QTest::newRow("a word first, then words starting so, then the rest")
        << "tarvoutline"
        << "all" << QStringList{"-a, --all"};
    QTest::newRow("words starting so before the rest, whatever the page's order")
        << "tarvoutline"
        << "st" << QStringList{"EXIT STATUS", "Writing the list"};
    QTest::newRow("any case") << "tarvoutline"
                              << "exit" << QStringList{"EXIT STATUS"};
    QTest::newRow("nothing") << "tarvoutline"
                             << "zzq" << QStringList{};
    QTest::newRow("characters that patterns give a meaning")
        << "tarvdefs"
        << "[-L]" << QStringList{"cd [-L] [dir]"};
}

void ContentsTest::filterRanksWhatIsTyped()
{
    QFETCH(QString, page);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    viewSettled(page);
    const PageOutline* outline = PageOutline::of(window->editarea()->document());
    QStringList titles;
    for (const size_t index : outline->matching(typed))
        titles.append(outline->entries()[index].title);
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
    QTest::newRow("an option whose other case comes first") << "tarvoutline(1)#-X"
                                                            << "       -X     sort";
    QTest::newRow("text one blank beside") << "tarvdefs(1)#OPTERR"
                                           << "       OPTERR If set";
    QTest::newRow("a blank line below") << "tarvdefs(1)#--quiet"
                                        << "       -n, --quiet";
    QTest::newRow("a builtin mentioned before") << "tarvdefs(1)#set"
                                                << "       set [-abe]";
    QTest::newRow("a builtin with its arguments") << "tarvdefs(1)#cd"
                                                  << "       cd [-L]";
    QTest::newRow("at another indent") << "tarvdefs(1)#-a"
                                       << "              -a     Export";
    QTest::newRow("mdoc, the large X") << "tarvmdoc(1)#-X"
                                       << "     -X level";
    QTest::newRow("mdoc, a command") << "tarvmdoc(1)#bind-key"
                                     << "     bind-key [-n]";
    QTest::newRow("mdoc, a variable") << "tarvmdoc(1)#TARVHOME"
                                      << "     TARVHOME";
    QTest::newRow("a pattern's characters") << "tarvdefs(1)#[a-z]*("
                                            << "TARVDEFS(1)";
    QTest::newRow("100 KB") << "tarvdefs(1)#" + QString(100 * 1024, 'x') << "TARVDEFS(1)";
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
    QVERIFY(window->ManPageField()->text().startsWith(QStringLiteral("1 tarv")));
    PageArea* area = window->editarea();
    QTRY_VERIFY_WITH_TIMEOUT(PageOutline::of(area->document())->settled(), 10000);
    // The text cursor is on the line it names, which is on the screen: at its top, unless the
    // page ends before a screenful below it.
    const int cursor = area->lineAt(area->selection().start)->position;
    QVERIFY2(area->text().mid(cursor).startsWith(top), qPrintable(area->text().mid(cursor, 40)));
    QVERIFY(area->viewport()->rect().contains(area->rectAt(cursor).center()));
    const int first =
        area->lineAt(area->positionAt({1, area->fontMetrics().height() / 2}))->position;
    QVERIFY(first == cursor ||
            area->verticalScrollBar()->value() == area->verticalScrollBar()->maximum());
}

// "ls(1) defines no -zz": the page opens at its top, and says so until the reader acts.
void ContentsTest::missingEntryIsToldUntilTheReaderActs()
{
    pages::text::PageNotice::setShownMs(50); // what fades would be gone by the checks below
    QSignalSpy shown(window, &mainWindow::pageShown);
    window->viewPage("tarvdefs(1)#-zz");
    QVERIFY(shown.wait());
    const auto notice = [this] {
        return window->editarea()->findChild<pages::text::PageNotice*>();
    };
    QTRY_VERIFY_WITH_TIMEOUT(notice() && notice()->isVisible(), 10000);
    QCOMPARE(notice()->text(), QStringLiteral("tarvdefs(1) defines no -zz"));
    QCOMPARE(window->editarea()->verticalScrollBar()->value(), 0);
    QTest::qWait(200);
    QVERIFY(notice()->isVisible());
    QTest::keyClick(window->editarea(), Qt::Key_Down);
    QVERIFY(!notice()->isVisible());
}

// An open panel takes the entries of the page shown: after Back, and after a reference.
void ContentsTest::panelFollowsThePage()
{
    viewSettled("tarvoutline");
    viewSettled("tarvdefs");
    window->editarea()->setFocus();
    QTest::keySequence(window, QKeySequence("Ctrl+Shift+O"));
    auto* panel = window->findChild<pages::contents::ContentsPanel*>();
    QVERIFY(panel && panel->isVisible());
    auto* filter = panel->findChild<QLineEdit*>();
    auto* list = panel->findChild<QListWidget*>();
    QTest::keyClicks(filter, "-");
    const auto titles = [list] {
        QStringList shown;
        for (int row = 0; row < list->count(); ++row)
            shown.append(list->item(row)->text());
        return shown;
    };
    QVERIFY(titles().contains("-R"));

    QSignalSpy shown(window, &mainWindow::pageShown);
    QTest::keyClick(filter, Qt::Key_Left, Qt::AltModifier); // Back
    QVERIFY(shown.wait());
    QVERIFY(panel->isVisible());
    QCOMPARE(filter->text(), QStringLiteral("-"));
    QTRY_VERIFY(titles().contains("--block-size=SIZE"));
    QVERIFY(!titles().contains("-R"));

    // A reference followed, as PageLinks asks for it.
    window->viewPage("tarvdefs(1)");
    QVERIFY(shown.wait());
    QTRY_VERIFY(titles().contains("-R"));
    QVERIFY(!titles().contains("--block-size=SIZE"));
}

TARVELLE_TEST_MAIN(ContentsTest)
#include "tst_contents.moc"
