/*
 * Tests the reader of the installed pages' index by putting a scripted apropos first on PATH. One
 * test holds apropos halfway on a gate file and checks that the window keeps viewing pages and
 * offers nothing until the listing ends. A data-driven test feeds odd listings and compares the
 * names read. Another passes a listing straight to readListing and checks the name, section and
 * description parsed from one line, the offer that matches what is typed, and contains().
 */
#include "TestSupport.h"
#include "commands/CommandJob.h"
#include "pages/navigation/InstalledPages.h"

using pages::navigation::InstalledPages;

// man-db's index of pages, from stand-ins for apropos: read while the window goes on answering,
// every entry as written, and a listing without line ends kept within bounds.
class InstalledPagesTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void readWhileTheWindowAnswers();
    void listings_data();
    void listings();
    void entriesAsWritten_data();
    void entriesAsWritten();

  private:
    // Looked up among the window's children each call; findChild gives null if there is none.
    InstalledPages* installed() const { return window->findChild<InstalledPages*>(); }
    // Gives each entry's name in row order, so a whole listing is compared at once.
    static QStringList names(const InstalledPages& installed);

    // Holds the scripted apropos and the gate file; a member, so the files outlive each test
    // function that writes them.
    QTemporaryDir tools;
};

QStringList InstalledPagesTest::names(const InstalledPages& installed)
{
    QStringList names;
    for (int row = 0; row < installed.size(); ++row)
        names.append(installed.entry(row).name);
    return names;
}

void InstalledPagesTest::readWhileTheWindowAnswers()
{
    // The script's read from the gate file stalls apropos after its first line until gate.open()
    // is called.
    const Gate gate(tools.filePath("gate"));
    writeTool(tools.path(), "apropos",
              "echo 'tarvone (1) - the first page'\n"
              "read _ < \"$(dirname \"$0\")/gate\"\n"
              "echo 'tarvtwo (8) - the second page'\n");
    // Puts the scripted apropos ahead of any other on PATH.
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));

    // Nothing is read at start-up; the first page shown starts it.
    QVERIFY(!installed()->findChild<commands::CommandJob*>());
    viewPage(window, "tarvfix");
    // Viewing a page starts the read, but with apropos held at the gate the listing cannot end.
    QVERIFY(!installed()->isLoaded());
    // While apropos waits, the window views another page and offers nothing yet.
    viewPage(window, "tarvemph");
    QVERIFY(window->editarea()->text().contains("TARVEMPH"));
    QVERIFY(!installed()->isLoaded());
    // tarvone has already been printed, yet nothing is offered while loading is unfinished.
    QVERIFY(installed()->offers("tarv", 10).empty());

    QVERIFY(gate.open());
    QTRY_VERIFY(installed()->isLoaded());
    QCOMPARE(names(*installed()), (QStringList{"tarvone", "tarvtwo"}));
    // Looked up by name together with its section.
    QVERIFY(installed()->contains("tarvtwo", "8"));
}

void InstalledPagesTest::listings_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("pages");

    QTest::newRow("last line without its end")
        << QByteArray("printf 'tarvone (1) - first\\ntarvtwo (1) - second'\n")
        << QStringList{"tarvone", "tarvtwo"};
    // Longer than any description: dropped as it comes, never kept whole.
    QTest::newRow("a line of a megabyte")
        << QByteArray("echo 'tarvone (1) - first'\n"
                      "printf 'tarvlong (1) - '; head -c 1048576 /dev/zero | tr '\\0' x\n"
                      "printf '\\ntarvtwo (1) - second\\n'\n")
        << QStringList{"tarvone", "tarvtwo"};
    // Stopped past the most any listing writes; what came before is the listing.
    QTest::newRow("a line that never ends")
        << QByteArray("echo 'tarvone (1) - first'\nexec cat /dev/zero\n") << QStringList{"tarvone"};
    // A failing apropos leaves the index empty; its message on stderr gives no entries.
    QTest::newRow("apropos failing")
        << QByteArray("echo 'no index' >&2; exit 16\n") << QStringList{};
}

void InstalledPagesTest::listings()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, pages);
    writeTool(tools.path(), "apropos", script);
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));

    installed()->load();
    // A long limit, so that the endless row has time to pass the bound before it is stopped.
    QTRY_VERIFY_WITH_TIMEOUT(installed()->isLoaded(), 60000);
    QCOMPARE(names(*installed()), pages);
}

void InstalledPagesTest::entriesAsWritten_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("entry");
    QTest::addColumn<QString>("typed");

    // The run of spaces between name and section is not kept in the entry.
    QTest::newRow("lower case") << "ls (1)               - list directory contents"
                                << QStringList{"ls", "1", "list directory contents"} << "ls";
    // What is typed matches the description in any case: "stupid content" finds "Stupid content".
    QTest::newRow("capitals") << "Git (1) - the Stupid content tracker"
                              << QStringList{"Git", "1", "the Stupid content tracker"}
                              << "stupid content";
    // Lower-case "ärg" must still find "Ärger", so case is ignored beyond ASCII too.
    QTest::newRow("beyond ASCII") << "\u00c4rger (3pm) - \u00dcber DINGE"
                                  << QStringList{"\u00c4rger", "3pm", "\u00dcber DINGE"}
                                  << "\u00e4rg";
    // A line without a dash and description gives an entry with an empty description.
    QTest::newRow("no description") << "bare (8)" << QStringList{"bare", "8", ""} << "bare";
}

void InstalledPagesTest::entriesAsWritten()
{
    QFETCH(QString, line);
    QFETCH(QStringList, entry);
    QFETCH(QString, typed);
    InstalledPages installed;
    // The line under test sits between two entries with a non-entry line after it, so a size of 3
    // shows that line skipped.
    installed.readListing(("apropos (1) - search the manual page names\n" + line +
                           "\nnot an entry\nzed (1) - ZED the last one\n")
                              .toUtf8());

    QCOMPARE(installed.size(), 3);
    const std::vector<int> offered = installed.offers(typed, 10);
    // Exactly one of the three entries answers what is typed, so it must be the line under test.
    QCOMPARE(int(offered.size()), 1);
    const pages::navigation::InstalledPage found = installed.entry(offered.front());
    QCOMPARE((QStringList{found.name, found.section, found.description}), entry);
    // The name in capitals and the section's first character alone, 3 for 3pm, still find the
    // entry.
    QVERIFY(installed.contains(entry[0].toUpper(), entry[1].left(1)));
    QVERIFY(!installed.contains(entry[0], "5"));
    // The last entry, read after the skipped line, keeps its description as written.
    QCOMPARE(installed.entry(2).description, QStringLiteral("ZED the last one"));
}

TARVELLE_TEST_MAIN(InstalledPagesTest)
#include "tst_installedpages.moc"
