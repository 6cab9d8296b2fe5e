#include "TestSupport.h"
#include "find/fulltext/IndexUpdate.h"
#include "find/fulltext/PageFiles.h"
#include "find/fulltext/SearchAllPagesWindow.h"
#include "find/fulltext/TextIndex.h"
#include "find/fulltext/TextSearch.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QLockFile>
#include <QRadioButton>
#include <QSysInfo>
#include <csignal>
#include <optional>

using find::fulltext::IndexUpdate;
using find::fulltext::SearchAllPagesWindow;
using find::fulltext::TextIndex;

// Lets Hit be held in a QVariant, which QTest needs to make it a data column in
// rowsKeepWhatWasFound_data.
Q_DECLARE_METATYPE(find::fulltext::Hit)

namespace
{

// Stand-ins for man and mandoc in folder that note each formatting in folder/formatted.
void recordFormatting(const QString& folder)
{
    for (const QString tool : {"man", "mandoc"})
        writeTool(folder, tool,
                  "echo formatted >> \"$(dirname \"$0\")/formatted\"\n"
                  "exec /usr/bin/" +
                      tool.toUtf8() + " \"$@\"\n");
}

// A page source of the given name and section whose NAME line holds the description and whose
// DESCRIPTION holds the paragraphs.
QByteArray pageSource(const QString& name, const QString& section, const QString& description,
                      const QStringList& paragraphs)
{
    // The four placeholders are filled in one call, so a description holding "%1" is not expanded
    // again. For example, pageSource("zebra", "1", "a word", {"A zebra."}) gives ".TH ZEBRA 1
    // …\n.SH NAME\nzebra \- a word\n.SH DESCRIPTION\nA zebra.\n.PP\n".
    QString source = QStringLiteral(".TH %1 %2 2026-12-01 Tests Tests\n.SH NAME\n%3 \\- %4\n"
                                    ".SH DESCRIPTION\n")
                         .arg(name.toUpper(), section, name, description);
    // Every paragraph, including the last, is followed by .PP, so each one is set as a paragraph
    // of its own.
    for (const QString& paragraph : paragraphs)
        source += paragraph + QStringLiteral("\n.PP\n");
    return source.toUtf8();
}

} // namespace

// Pages of the test's own in a MANPATH of their own, for the life of the object.
class OwnPages
{
  public:
    // m_folder is declared before m_manpath, so the temporary folder exists before its path is put
    // into MANPATH. In destruction the environment variable is handled before the folder is
    // removed.
    OwnPages() : m_manpath("MANPATH", QFile::encodeName(m_folder.path())) {}

    // Only the section's first character names the folder. For example, path("Usage", "3perl") is
    // <folder>/man3/Usage.3perl.
    QString path(const QString& name, const QString& section = "1") const
    {
        return m_folder.filePath("man" + section.left(1) + "/" + name + "." + section);
    }
    // Writes a page; a page written again gets a later time, as an upgrade gives it.
    void write(const QString& name, const QByteArray& source, const QString& section = "1")
    {
        // mkpath succeeds when the folder is already there, so several pages can share a section.
        QDir(m_folder.path()).mkpath("man" + section.left(1));
        QFile file(path(name, section));
        // A failed QVERIFY returns from write() and records the failure, so nothing is written to
        // a file that could not be opened.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(source), source.size());
        // Each write in this object is stamped one second later than the one before it: the first
        // now+1 s, the third now+3 s. A page rewritten within the same second still looks changed
        // to the index.
        file.setFileTime(QDateTime::currentDateTime().addSecs(++m_written),
                         QFileDevice::FileModificationTime);
    }
    void add(const QString& name, const QString& description, const QStringList& paragraphs)
    {
        write(name, pageSource(name, "1", description, paragraphs));
    }
    // A page compressed by a tool ("gzip", "xz") as packages install them.
    void addCompressed(const QString& name, const QString& tool, const QString& description,
                       const QStringList& paragraphs)
    {
        write(name, pageSource(name, "1", description, paragraphs));
        // With -f the tool replaces the page by its compressed file, name.1.gz or name.1.xz, and
        // overwrites such a file if one is already there; the uncompressed file is gone
        // afterwards.
        QVERIFY(QProcess::execute(tool, {"-f", path(name)}) == 0);
    }
    // A page that includes its text from an xz file outside the section folders: man finds it,
    // mandoc does not (it reads no xz), and man formats it in the end.
    void addForManOnly(const QString& name, const QString& description,
                       const QStringList& paragraphs)
    {
        QDir(m_folder.path()).mkpath("extra");
        QFile text(m_folder.filePath("extra/" + name + ".1"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        const QByteArray source = pageSource(name, "1", description, paragraphs);
        QCOMPARE(text.write(source), source.size());
        text.close();
        // xz replaces extra/name.1 with extra/name.1.xz. The .so written next still names the
        // uncompressed file, relative to the MANPATH folder.
        QVERIFY(QProcess::execute("xz", {"-f", text.fileName()}) == 0);
        write(name, ".so extra/" + name.toUtf8() + ".1\n");
    }

  private:
    QTemporaryDir m_folder;
    ScopedEnvironment m_manpath;
    // Seconds added to the current time for the next write; it only grows, so later writes get
    // later times.
    int m_written = 0;
};

// Tests the search against the main window that WindowTest provides as window; every test gets
// fresh pages and an empty index.
class SearchTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void initTestCase();
    // Runs before each test: empties the index and makes a fresh page folder.
    void init();
    // Runs after each test: stops the update and waits for searches before removing the pages.
    void cleanup();

    void wordsRanked();
    void formattedByMandocAndMan_data();
    void formattedByMandocAndMan();
    void indexingOrder();
    void resultsFollowTheIndex();
    void installedAndRemovedPagesAreSeen();
    void expression_data();
    void expression();
    void queriesRefused_data();
    void queriesRefused();
    void queryMeaning_data();
    void queryMeaning();
    void nameFirstAndFamiliesLast();
    void lineShownIsTheText();
    void definitionsFirst();
    void ownDefinitionsFirst();
    void pagesChangedRemovedAndAdded();
    void removalsGiveBackRoom();
    void unformattedPagesAreTold();
    void boundedFormatting_data();
    void boundedFormatting();
    void damagedIndex_data();
    void damagedIndex();
    void fullCacheFolder();
    void readOnlyCacheFolder();
    void cacheThroughLinks_data();
    void cacheThroughLinks();
    void staleLockFile_data();
    void staleLockFile();
    void stoppedBuildKeepsWhatItHas();
    void anotherCopyBuilds();
    void systemIndexShared_data();
    void systemIndexShared();
    void openWithTheKeyboard();
    void openByItsFile_data();
    void openByItsFile();
    void everySearchCanBeAbandoned();
    void rowsKeepWhatWasFound_data();
    void rowsKeepWhatWasFound();

  private:
    // Brings the index up to date and waits for the end.
    bool updated();
    // Searches as typed into the window and Return, and gives the pages found in their order.
    QStringList search(const QString& query, bool words = true);
    // The page titles of the search window's rows, in row order; an empty list when no row is
    // shown.
    QStringList found() const;
    // Shows the search window through the main window when it is hidden, so each test can use it
    // without opening it first.
    SearchAllPagesWindow* searchWindow();

    // Replaced in each init(), and so is its MANPATH; reset in cleanup().
    std::unique_ptr<OwnPages> pages;
    QTemporaryDir tools;
    std::unique_ptr<ScopedEnvironment> path;
};

// The index formats pages at the lowest priority, which a busy machine all but starves: here
// they run at the test's own.
void SearchTest::initTestCase()
{
    writeTool(tools.path(), "nice", "[ \"$1\" = -n ] && shift 2\nexec \"$@\"\n");
    // Kept in a member, because a local would give PATH back as soon as initTestCase returned.
    path = std::make_unique<ScopedEnvironment>("PATH", pathWithFirst(tools.path()));
}

void SearchTest::init()
{
    WindowTest::init();
    // Removes the index before OwnPages sets the new MANPATH, so no test finds pages that an
    // earlier test indexed.
    TextIndex::removeFiles(TextIndex::defaultPath());
    pages = std::make_unique<OwnPages>();
}

void SearchTest::cleanup()
{
    // The order matters: the update is stopped and seen to end, the window test is cleaned up, and
    // running searches are awaited. Only then is the page folder removed, so no formatter or
    // search is still reading its files.
    IndexUpdate::instance()->stop();
    QTRY_VERIFY(!IndexUpdate::instance()->progress().running);
    WindowTest::cleanup();
    QTRY_VERIFY(!find::fulltext::textSearchesRunning());
    pages.reset();
}

bool SearchTest::updated()
{
    IndexUpdate* update = IndexUpdate::instance();
    // The spy is made before start(), so an ended signal that comes at once is still caught.
    QSignalSpy ended(update, &IndexUpdate::ended);
    update->start();
    // Gives the whole update up to 180 seconds and returns false when ended did not come in that
    // time.
    return ended.wait(180000);
}

SearchAllPagesWindow* SearchTest::searchWindow()
{
    if (!SearchAllPagesWindow::instance()->isVisible())
        window->showSearchAllPages();
    return SearchAllPagesWindow::instance();
}

QStringList SearchTest::found() const
{
    QStringList titles;
    find::fulltext::HitList* hits = SearchAllPagesWindow::instance()->hits();
    for (int row = 0; row < hits->rowCount(); ++row)
        titles.append(hits->hit(row).page);
    return titles;
}

QStringList SearchTest::search(const QString& query, bool words)
{
    SearchAllPagesWindow* search = searchWindow();
    (words ? search->Words() : search->Expression())->setChecked(true);
    search->Query()->setText(query);
    QTest::keyClick(search->Query(), Qt::Key_Return);
    // QTRY_VERIFY returns on failure, which a function returning QStringList cannot do. Inside a
    // void lambda a timeout is recorded as a failure, and search() still returns whatever rows are
    // shown.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!search->searching(), 20000); }();
    return found();
}

void SearchTest::wordsRanked()
{
    const QString filler = "Some words of a page that stand around the ones searched for.";
    pages->add("zebra", "a page named after the word", {filler, "A zebra stands here once."});
    pages->add("tarvstripes", "the zebra and its stripes", {filler, "A zebra has stripes."});
    pages->add("tarvmany", "a page of other words",
               {filler, "The zebra, every zebra, has them, zebra after zebra."});
    pages->add("tarvonce", "a page of other words", {filler, "Here a zebra passes."});
    pages->add("tarvnothing", "a page without the word", {filler, filler});
    QVERIFY(updated());
    // Five pages were written, and every one counts as indexed, tarvnothing included.
    QCOMPARE(IndexUpdate::instance()->progress().indexed, 5);

    // The name counts most, then the description, then how often the text holds it.
    QCOMPARE(search("zebra"),
             (QStringList{"zebra(1)", "tarvstripes(1)", "tarvmany(1)", "tarvonce(1)"}));
    QCOMPARE(search("tarvmany"), QStringList{"tarvmany(1)"});
    // Every word, in any case; parts joined by a hyphen are next to each other.
    QCOMPARE(search("ZEBRA Passes"), QStringList{"tarvonce(1)"});
    QCOMPARE(search("zebra-passes"), QStringList{"tarvonce(1)"});
    // The same two words in the other order find nothing: a hyphen asks for the parts in the order
    // typed.
    QCOMPARE(search("passes-zebra"), QStringList{});
    // One word that no page holds with the others leaves no page at all.
    QCOMPARE(search("zebra passes stripes"), QStringList{});
    QCOMPARE(searchWindow()->Found()->text(), QStringLiteral("No page holds every word."));

    // The line shown is the one holding the most of the words, with them marked.
    QCOMPARE(search("every zebra"), QStringList{"tarvmany(1)"});
    const find::fulltext::Hit& hit = searchWindow()->hits()->hit(0);
    QCOMPARE(hit.line.text, QStringLiteral("The zebra, every zebra, has them, zebra after zebra."));
    QCOMPARE(hit.description, QStringLiteral("a page of other words"));
    // Five marks: four for "zebra" and one for "every". The marks come in text order, so marks[1]
    // is "every", which stands after the first zebra.
    QCOMPARE(hit.line.marks.size(), size_t(5));
    QCOMPARE(hit.line.text.mid(hit.line.marks[1].start, hit.line.marks[1].length),
             QStringLiteral("every"));
}

void SearchTest::formattedByMandocAndMan_data()
{
    QTest::addColumn<bool>("mandoc");
    QTest::newRow("mandoc installed") << true;
    // Without mandoc, man formats every page, and nothing is told as wrong.
    QTest::newRow("no mandoc") << false;
}

void SearchTest::formattedByMandocAndMan()
{
    QFETCH(bool, mandoc);
    QTemporaryDir tools;
    // nice ends with this status when it cannot find the program.
    writeTool(tools.path(), "mandoc", "exit 127\n");
    std::unique_ptr<ScopedEnvironment> path;
    if (!mandoc)
        path = std::make_unique<ScopedEnvironment>("PATH", pathWithFirst(tools.path()));
    // Thirteen words, then "multisyllable", then twenty more, make a line long enough for a line
    // end to fall near the long word. The page's .hy 1 allows hyphenation there.
    const QString hyphenated =
        QString("word ").repeated(13) + "multisyllable" + QString(" word").repeated(20);
    pages->add("tarvplain", "a page as it is", {"A quokka."});
    pages->addCompressed("tarvgzip", "gzip", "a compressed page", {"Another quokka."});
    pages->addCompressed("tarvgzip2", "gzip", "a second compressed page", {"A third quokka."});
    pages->addCompressed("tarvxz", "xz", "a page compressed as mandoc cannot read",
                         {"A fourth quokka."});
    pages->addForManOnly("tarvincluded", "a page man alone finds the text of", {"A wombat."});
    pages->write("tarvhyphens", (".TH TARVHYPHENS 1\n.SH NAME\ntarvhyphens \\- hyphens\n"
                                 ".SH DESCRIPTION\n.hy 1\n" +
                                 hyphenated + "\n")
                                    .toUtf8());
    QVERIFY(updated());
    const IndexUpdate::Progress& progress = IndexUpdate::instance()->progress();
    // Six pages: plain, two gzip, one xz, the one included from extra, and the hyphenation page.
    QCOMPARE(progress.indexed, 6);
    QCOMPARE(progress.unformatted, 0);
    // Counted: the page whose text mandoc could not find went to man.
    QCOMPARE(progress.formattedByMan, mandoc ? 1 : 0);
    QVERIFY2(IndexUpdate::instance()->problem().isEmpty(),
             qPrintable(IndexUpdate::instance()->problem()));
    QStringList quokkas = search("quokka");
    quokkas.sort();
    QCOMPARE(quokkas, (QStringList{"tarvgzip(1)", "tarvgzip2(1)", "tarvplain(1)", "tarvxz(1)"}));
    QCOMPARE(search("wombat"), QStringList{"tarvincluded(1)"});
    QCOMPARE(searchWindow()->hits()->hit(0).description,
             QStringLiteral("a page man alone finds the text of"));
    // A word that groff would break at a line end is one word of the index, never its pieces.
    QCOMPARE(search("multisyllable"), QStringList{"tarvhyphens(1)"});
    QCOMPARE(search("syllable"), QStringList{});
    // The search by expression is checked only when mandoc is installed.
    if (mandoc)
        QCOMPARE(search("multisyllable", false), QStringList{"tarvhyphens(1)"});
}

void SearchTest::indexingOrder()
{
    using find::fulltext::PageFile;
    // This local vector hides the member pages of the same name; the test needs no page files,
    // only PageFile records.
    std::vector<PageFile> pages;
    auto add = [&pages](const QString& name, const QString& section, const QString& linkTo = {}) {
        PageFile file;
        file.name = name;
        file.section = section;
        file.path = "/man/man" + section.left(1) + "/" + name + "." + section;
        file.linkTo = linkTo;
        pages.push_back(file);
    };
    // A tool's generated pages, in name order before the others as man lists them.
    for (int i = 0; i < 250; ++i)
        add(QStringLiteral("cloudtool_group%1_command").arg(i, 3, 10, QLatin1Char('0')), "1");
    add("cloudtool", "1");
    add("zebra", "1");
    add("ls", "1");
    add("printf", "3");
    add("printf", "1");
    add("Pod::Usage", "3perl");
    add("open", "2");
    add("tcp", "7");
    add("inotify", "7");
    add("fstab", "5");
    add("fsck", "8");
    add("sfdisk", "8");
    add("git-commit", "1");
    add("git", "1");
    // dir is a link to ls's file; the expected order puts it last of all.
    add("dir", "1", "/man/man1/ls.1");
    // The families are counted among all the installed pages, of which only some are to do.
    const std::vector<PageFile> all = pages;
    find::fulltext::putInIndexingOrder(pages, all, {"ls", "fsck", "printf", "git", "cloudtool"});
    QStringList order;
    for (const PageFile& file : pages)
        order.append(file.name + "(" + file.section + ")");
    // The expected order starts with the names passed in, section 1 before section 8 and in name
    // order. Then come the other pages of sections 1, 8, 5, 7, 2, 3 and 3perl, and then the first
    // family page.
    const QStringList first{"cloudtool(1)",
                            "git(1)",
                            "ls(1)",
                            "printf(1)",
                            "fsck(8)",
                            "git-commit(1)",
                            "zebra(1)",
                            "sfdisk(8)",
                            "fstab(5)",
                            "inotify(7)",
                            "tcp(7)",
                            "open(2)",
                            "printf(3)",
                            "Pod::Usage(3perl)",
                            "cloudtool_group000_command(1)"};
    QCOMPARE(order.mid(0, first.size()), first);
    // 265 = 250 family pages + 15 others, dir included: none is dropped or duplicated.
    QCOMPARE(order.size(), 265);
    QCOMPARE(order.last(), QStringLiteral("dir(1)"));
}

void SearchTest::resultsFollowTheIndex()
{
    QTemporaryDir tools;
    const Gate gate(tools.filePath("gate"));
    writeTool(tools.path(), "man",
              "for page; do :; done\n"
              "case \"$page\" in *tarvlate*) read _ < \"$(dirname \"$0\")/gate\";; esac\n"
              "exec /usr/bin/man \"$@\"\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    for (const QString name : {"tarvfirst", "tarvsecond", "tarvthird"})
        pages->add(name, "a page indexed at once", {"An almond."});
    // Only man formats tarvlate, because its text is in an xz file mandoc does not read, so it is
    // the page held at the gate.
    pages->addForManOnly("tarvlate", "an almond page indexed late", {"An almond."});
    // The list grows and is found again while the index grows: every change of rows told right.
    QAbstractItemModelTester tester(SearchAllPagesWindow::instance()->hits(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    IndexUpdate* update = IndexUpdate::instance();
    QSignalSpy ended(update, &IndexUpdate::ended);
    update->start();
    // Three pages are indexed and the fourth waits at the gate, so the search below meets a
    // partial index.
    QTRY_VERIFY_WITH_TIMEOUT(update->progress().indexed == 3, 20000);

    // The count says that the answer is not whole, and how far the index is.
    QCOMPARE(search("almond").size(), 3);
    SearchAllPagesWindow* window = searchWindow();
    QVERIFY2(window->Found()->text().startsWith("3 pages so far — 3 of 4 pages indexed"),
             qPrintable(window->Found()->text()));
    window->Results()->setFocus();
    // Row 1 is selected, so the test can check that the rows coming later do not move the
    // selection.
    window->Results()->setCurrentIndex(window->hits()->index(1));
    const QString selected = window->hits()->hit(1).page;

    // Once the page is indexed it is listed, no key pressed; the row selected stays where it is.
    QVERIFY(gate.open());
    QVERIFY(ended.wait(20000));
    // The fourth row comes without a new search, and may arrive after ended, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(found().size(), 4, 20000);
    QVERIFY(found().contains("tarvlate(1)"));
    QCOMPARE(window->Results()->currentIndex().row(), 1);
    QCOMPARE(window->hits()->hit(1).page, selected);
    QTRY_COMPARE(window->Found()->text(), QStringLiteral("4 pages found."));
}

void SearchTest::installedAndRemovedPagesAreSeen()
{
    pages->add("tarvold", "a page there from the start", {"A pistachio."});
    pages->add("tarvgoing", "a page removed later", {"A pistachio."});
    QVERIFY(updated());
    // Both pages hold the word once and are listed in this order.
    QCOMPARE(search("pistachio"), (QStringList{"tarvgoing(1)", "tarvold(1)"}));

    // Installed and removed while the program runs: the list follows, no update asked for.
    pages->add("tarvnew", "a page installed later", {"A pistachio."});
    // The file is removed directly, with no call to the index, so the change must be found from
    // the page folders.
    QVERIFY(QFile::remove(pages->path("tarvgoing")));
    // Sorted, because this check is about which pages are listed, not their order.
    auto listed = [this] {
        QStringList pages = found();
        pages.sort();
        return pages;
    };
    QTRY_COMPARE_WITH_TIMEOUT(listed(), (QStringList{"tarvnew(1)", "tarvold(1)"}), 60000);
    QTRY_COMPARE(searchWindow()->Found()->text(), QStringLiteral("2 pages found."));
}

void SearchTest::expression_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("line");
    // "^ +" asks for the option at the start of a line after its indent, and "u?" lets one pattern
    // match both spellings.
    QTest::newRow("option at the margin of its paragraph")
        << "^ +--colou?r=" << QStringList{"tarvcolor(1)", "tarvcolour(1)"} << "--color=WHEN";
    // The pattern is matched case-sensitively: only tarvcolor holds "Zebra" with a capital.
    QTest::newRow("case counts") << "Zebra" << QStringList{"tarvcolor(1)"} << "Zebra crossing.";
    // The text searched is mandoc's, which hyphenates no word at a line end as groff does.
    QTest::newRow("a word whole") << "multisyllable" << QStringList{"tarvcolor(1)"} << QString();
    // No page holds this text, so the list is empty.
    QTest::newRow("nothing") << "zzqx" << QStringList{} << QString();
}

void SearchTest::expression()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, pages);
    QFETCH(QString, line);
    const QString hyphenated =
        QString("word ").repeated(13) + "multisyllable" + QString(" word").repeated(20);
    // this-> is needed because the QFETCH above made a local named pages.
    this->pages->write("tarvcolour", ".TH TARVCOLOUR 1\n.SH NAME\ntarvcolour \\- colours\n"
                                     ".SH OPTIONS\n.TP\n.B \\-\\-colour=WHEN\nColours.\n");
    this->pages->write("tarvcolor",
                       (".TH TARVCOLOR 1\n.SH NAME\ntarvcolor \\- colors\n.SH OPTIONS\n.TP\n"
                        ".B \\-\\-color=WHEN\nColors.\n.PP\nZebra crossing.\n.PP\n.hy 1\n" +
                        hyphenated + "\n")
                           .toUtf8());
    QVERIFY(updated());
    // In the order the index holds them, which is the order they were formatted in.
    QStringList found = search(pattern, false);
    found.sort();
    QCOMPARE(found, pages);
    QStringList lines;
    for (int row = 0; row < searchWindow()->hits()->rowCount(); ++row)
        lines.append(searchWindow()->hits()->hit(row).line.text);
    // An empty line in the data means the lines shown are not checked.
    QVERIFY2(line.isEmpty() || lines.contains(line), qPrintable(lines.join('\n')));

    // An invalid pattern is told with its position, and nothing is searched.
    QCOMPARE(search("(unclosed", false), QStringList{});
    QVERIFY2(searchWindow()->Found()->text().contains("position 9"),
             qPrintable(searchWindow()->Found()->text()));
}

void SearchTest::queriesRefused_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("words");
    QTest::addColumn<QString>("told");
    // "word " 20000 times is 100000 characters, far past the limit of 1,000.
    QTest::newRow("100 KB of words") << QString("word ").repeated(20000) << true
                                     << "Words to search for are at most 1,000 characters long.";
    // Neither "--" nor "++" holds a letter or a digit, so no word is left to search.
    QTest::newRow("no word") << "-- ++" << true << "Type words of letters or digits.";
    // The same words as Find text's.
    QTest::newRow("a pattern too large to stop")
        << "(.{0,40}){3}[\\x01\\x02]|" + QString(20000, 'q') << false
        << "The pattern is too large to be searched: a search of it could not be stopped. Make "
           "it shorter, or search for its parts one by one.";
    // 20000 letters and then "(": the error falls after the parenthesis, at position 20001, one
    // past the length, as with "(unclosed".
    QTest::newRow("a large faulty pattern")
        << QString(20000, 'q') + "(" << false
        << "The pattern is not a valid regular expression: missing closing parenthesis at "
           "position 20001.";
}

// Read and compiled beside the window, a query that cannot be searched is told, and nothing is
// searched.
void SearchTest::queriesRefused()
{
    QFETCH(QString, query);
    QFETCH(bool, words);
    QFETCH(QString, told);
    SearchAllPagesWindow* window = searchWindow();
    (words ? window->Words() : window->Expression())->setChecked(true);
    window->Query()->setText(query);
    QTest::keyClick(window->Query(), Qt::Key_Return);
    // The window is still searching right after Return, so the refusal is told after the check has
    // run, not inside the key press.
    QVERIFY(window->searching());
    QTRY_VERIFY(!window->searching());
    QCOMPARE(window->Found()->text(), told);
    QCOMPARE(found(), QStringList{});
}

void SearchTest::queryMeaning_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("pages");
    // The last word with no space after it is taken as a prefix, so "inoti" finds "Inotify".
    QTest::newRow("the word being typed") << "inoti" << QStringList{"tarvinotify(1)"};
    // A space after the word makes it whole, and "inoti" alone is no word of any page.
    QTest::newRow("a word typed whole") << "inoti " << QStringList{};
    QTest::newRow("plural finds singular")
        << "directories" << QStringList{"tarvdir(1)", "tarvdirs(1)"};
    // The trailing space makes "directory" a whole word, and it still finds "Directories".
    QTest::newRow("singular finds plural")
        << "directory " << QStringList{"tarvdir(1)", "tarvdirs(1)"};
    QTest::newRow("words") << "exit status" << QStringList{"tarvexit(1)", "tarvstatus(1)"};
    // As a phrase the words must be next to each other in this order, which only tarvexit has
    // ("The exit status").
    QTest::newRow("a phrase") << "\"exit status\"" << QStringList{"tarvexit(1)"};
    // tarvexit's .br puts "is" on the next line, and the phrase still matches across it.
    QTest::newRow("a phrase across lines") << "\"status is\"" << QStringList{"tarvexit(1)"};
    // "C++" keeps its plus signs: tarvc, which holds only "C", is not found.
    QTest::newRow("C++") << "C++" << QStringList{"tarvplus(1)"};
    QTest::newRow("an option") << "--preserve-root" << QStringList{"tarvrm(1)"};
    QTest::newRow("joined words") << "preserve-root" << QStringList{"tarvrm(1)"};
    // The path matches as one unit: tarvetc holds "etc" and "fstab" as separate words and is not
    // found.
    QTest::newRow("a path") << "/etc/fstab" << QStringList{"tarvfstab(1)"};
    // tarvtwo holds "2" and "1" apart, not as one redirection, and is not found.
    QTest::newRow("a redirection") << "2>&1" << QStringList{"tarvshell(1)"};
    // tarvfar names ls and -l far apart, and tarvlong has "-la" and "--long", so only tarvls
    // matches.
    QTest::newRow("an option of a command") << "ls -l" << QStringList{"tarvls(1)"};
    QTest::newRow("an option in its command's page")
        << "tarvlong --long" << QStringList{"tarvlong(1)"};
    // The page written with the \[:i] escape is found, and tarvnaif, spelt without the accent, is
    // not.
    QTest::newRow("accents") << "naïve" << QStringList{"tarvnaive(1)"};
    // The engine's own syntax, typed, is words like any other.
    QTest::newRow("unpaired quote")
        << "\"exit status" << QStringList{"tarvexit(1)", "tarvstatus(1)"};
    // The engine's operators are read as words, and no page holds "NEAR".
    QTest::newRow("NEAR") << "NEAR(exit status)" << QStringList{};
    QTest::newRow("star") << "statu* exit" << QStringList{"tarvexit(1)", "tarvstatus(1)"};
    // Taken as a word, "OR" must appear too, and no page holds it.
    QTest::newRow("OR") << "exit OR status" << QStringList{};
    QTest::newRow("NOT") << "exit NOT status" << QStringList{};
    QTest::newRow("minus") << "-x" << QStringList{};
    QTest::newRow("column") << "description:exit" << QStringList{};
}

void SearchTest::queryMeaning()
{
    QFETCH(QString, query);
    QFETCH(QStringList, pages);
    this->pages->add("tarvinotify", "watches", {"Inotify watches files."});
    this->pages->add("tarvdir", "one", {"A directory of files."});
    this->pages->add("tarvdirs", "many", {"Directories of files."});
    // The .br splits the sentence across two lines, for the phrase row "status is".
    this->pages->add("tarvexit", "ends", {"The exit status\n.br\nis zero."});
    this->pages->add("tarvstatus", "says", {"The status of an exit."});
    this->pages->add("tarvplus", "a compiler", {"Written in C++ for speed."});
    this->pages->add("tarvc", "another compiler", {"Written in C for speed; a C compiler."});
    this->pages->write("tarvrm", ".TH TARVRM 1\n.SH NAME\ntarvrm \\- removes\n.SH OPTIONS\n.TP\n"
                                 "\\fB\\-\\-preserve\\-root\\fR\nKeeps the root.\n");
    this->pages->add("tarvpreserve", "keeps", {"Preserve the root, or the root's preserve."});
    this->pages->add("tarvfstab", "mounts", {"Reads /etc/fstab at start."});
    this->pages->add("tarvetc", "lists", {"Words: etc, fstab."});
    this->pages->add("tarvshell", "redirects", {"Run cmd 2>&1 | less to read both."});
    this->pages->add("tarvtwo", "counts", {"Run 2 then 1."});
    this->pages->add("tarvls", "lists long", {"Try ls -l for more."});
    this->pages->add("tarvlong", "lists longer", {"Try ls \\-\\-long or ls -la."});
    this->pages->add("tarvfar", "lists apart",
                     {"The ls command is named here, and a dozen words later, far from it, "
                      "comes the option -l."});
    this->pages->add("tarvnaive", "trusts", {"A na\\[:i]ve reader."});
    this->pages->add("tarvnaif", "trusts less", {"A naive reader."});
    QVERIFY(updated());
    QStringList found = search(query);
    found.sort();
    QCOMPARE(found, pages);
    // A query that finds nothing must also say why; one that finds pages must mark at least one
    // word in the line shown.
    if (pages.isEmpty())
        QCOMPARE(searchWindow()->Found()->text(), QStringLiteral("No page holds every word."));
    else
        QVERIFY2(searchWindow()->hits()->hit(0).line.marks.size() > 0,
                 qPrintable(searchWindow()->hits()->hit(0).line.text));
}

// A page named after the words comes before pages that name them in theirs; a family of
// generated pages comes after the others, unless its name is typed.
void SearchTest::nameFirstAndFamiliesLast()
{
    pages->add("tarvwatch", "waits", {"Waits."});
    pages->add("tarvwatch_add", "adds a tarvwatch",
               {"Every tarvwatch is added by tarvwatch_add, one tarvwatch at a time."});
    // familySize pages, tarvgen_0 and up, each holding "folder" five times, make one family of
    // generated pages.
    for (int page = 0; page < find::fulltext::familySize; ++page)
        pages->add(QStringLiteral("tarvgen_%1").arg(page), "a generated folder command",
                   {"Folder, folder, folder: the folder of a folder."});
    pages->add("tarvplace", "holds files", {"A folder or two."});
    QVERIFY(updated());
    // tarvwatch_add holds the word four times, but tarvwatch is named after it and comes first.
    QCOMPARE(search("tarvwatch").value(0), QStringLiteral("tarvwatch(1)"));
    // tarvplace holds "folder" once, and is still first over family pages that hold it five times
    // each.
    QCOMPARE(search("folder").value(0), QStringLiteral("tarvplace(1)"));
    // Typing the family's prefix, "tarvgen", brings a family page first.
    QVERIFY(search("tarvgen folder").value(0).startsWith("tarvgen_"));
}

void SearchTest::lineShownIsTheText()
{
    QString words;
    // Sixty words of varying length: word w gets 1 + w % 7 letters "w" and then w. Word 8 is
    // "ww8", word 13 "wwwwwww13". With no fill they make one long line that ends in "quince".
    for (int word = 0; word < 60; ++word)
        words += QString("w").repeated(1 + word % 7) + QString::number(word) + ' ';
    pages->write("tarvlines", (".TH TARVLINES 1 2026-12-01 Tarvlines Tarvlines\n.SH NAME\n"
                               "tarvlines \\- lines\n.SH DESCRIPTION\n.nf\n" +
                               words + "quince\n.fi\n.PP\nAll about tarvlines here.\n")
                                  .toUtf8());
    QVERIFY(updated());
    // Not the header or the footer, which hold the page's name too.
    QCOMPARE(search("tarvlines"), QStringList{"tarvlines(1)"});
    QCOMPARE(searchWindow()->hits()->hit(0).line.text, QStringLiteral("All about tarvlines here."));
    // A long line is cut at a word.
    QCOMPARE(search("quince"), QStringList{"tarvlines(1)"});
    const QString line = searchWindow()->hits()->hit(0).line.text;
    // The line shown ends with "quince" and starts with one of the words whole, so it was cut at a
    // space, not inside a word.
    QVERIFY2(line.endsWith("quince") && words.split(' ').contains(line.section(' ', 0, 0)),
             qPrintable(line));
}

// A page that defines a term comes before pages that only mention it, and opens at its
// definition.
void SearchTest::definitionsFirst()
{
    // This page mentions the option four times, more often than the page that defines it.
    pages->add("tarvmention", "mentions",
               {"Use --frobnicate. Or --frobnicate again, --frobnicate, --frobnicate."});
    // Thirty paragraphs of filler put the definition far down, so opening at it means scrolling.
    QStringList paragraphs(30, "Some words of a long page, before its options are defined.");
    paragraphs.append("See --frobnicate below.");
    QByteArray source = pageSource("tarvdefine", "1", "defines", paragraphs);
    source += ".SH OPTIONS\n.TP\n\\fB\\-\\-frobnicate\\fR\nFrobnicates the page.\n";
    // Sixty paragraphs after the definition leave enough text below it for it to be scrolled to
    // the top.
    source += QByteArray("Words after the options.\n.PP\n").repeated(60);
    pages->write("tarvdefine", source);
    pages->add("tarvsignals", "sends", {"Sends SIGTARV, SIGTARV and SIGTARV again."});
    pages->write("tarvtable",
                 ".TH TARVTABLE 7\n.SH NAME\ntarvtable \\- signals\n.SH SIGNALS\n"
                 ".TS\nl l.\nSignal\tMeaning\nSIGTARV\tA test's own\n.TE\n"
                 "More text.\n",
                 "7");
    // Pages without the word, as most are.
    for (int page = 0; page < 8; ++page)
        pages->add(QStringLiteral("tarvother%1").arg(page), "others", {"Other words."});
    QVERIFY(updated());
    QCOMPARE(search("--frobnicate"), (QStringList{"tarvdefine(1)", "tarvmention(1)"}));
    const find::fulltext::Hit& hit = searchWindow()->hits()->hit(0);
    // The hit names the entry that defines the option, which the page opens at.
    QCOMPARE(hit.entry, QStringLiteral("--frobnicate"));
    QCOMPARE(hit.line.text, QStringLiteral("--frobnicate"));
    // A table's row names what it defines too, though no entry of the page's contents.
    QCOMPARE(search("SIGTARV").value(0), QStringLiteral("tarvtable(7)"));
    QCOMPARE(searchWindow()->hits()->hit(0).entry, QString());
    QVERIFY2(searchWindow()->hits()->hit(0).line.text.startsWith("SIGTARV"),
             qPrintable(searchWindow()->hits()->hit(0).line.text));

    search("--frobnicate");
    searchWindow()->open(0);
    PageArea* area = window->editarea();
    QTRY_VERIFY_WITH_TIMEOUT(!area->matches().empty(), 20000);
    const QString text = area->text();
    // The start of the line that holds the selection: one past the newline before it, or 0 on the
    // first line.
    const int line = text.lastIndexOf('\n', area->selection().start) + 1;
    // The formatter may set the option's hyphens as U+2010, so either form is accepted.
    QVERIFY2(text.mid(line).trimmed().startsWith(QString::fromUtf8("\u2010\u2010frobnicate")) ||
                 text.mid(line).trimmed().startsWith("--frobnicate"),
             qPrintable(text.mid(line, 80)));
    // The definition is at the top of the page shown.
    auto shownFirst = [&] {
        // Forty characters from the position shown at the view's top-left corner, which is what
        // the reader sees first.
        return text.mid(area->cursorForPosition(QPoint(0, 0)).position(), 40);
    };
    QTRY_VERIFY2(shownFirst().contains("frobnicate"), qPrintable(shownFirst()));
}

void SearchTest::ownDefinitionsFirst()
{
    // A long page defines the option in words of its own...
    QByteArray source = pageSource("tarvremove", "1", "removes",
                                   QStringList(30, "Words of a long page about removing files."));
    // The long page's definition has an optional argument and words of its own.
    source += ".SH OPTIONS\n.TP\n\\fB\\-\\-preserve\\-root\\fR[=\\fIall\\fR]\n"
              "Does not remove the root (the default); with all, refuses any argument on "
              "another device.\n";
    pages->write("tarvremove", source);
    // ...short ones all alike, for their -R.
    for (const QString name : {"tarvowner", "tarvgroup", "tarvmode"}) {
        QByteArray alike = pageSource(name, "1", "changes", {"Changes files."});
        alike += ".SH OPTIONS\n.TP\n\\fB\\-\\-preserve\\-root\\fR\n"
                 "Fails to operate recursively on the root.\n"
                 ".TP\n\\fB\\-R\\fR\nOperates on files and folders recursively.\n";
        pages->write(name, alike);
    }
    QVERIFY(updated());
    const QStringList found = search("--preserve-root");
    QCOMPARE(found.size(), 4);
    // Four pages define the option, and the long page with its own words comes first.
    QCOMPARE(found.first(), QStringLiteral("tarvremove(1)"));
}

void SearchTest::pagesChangedRemovedAndAdded()
{
    pages->add("tarvkept", "a page that stays", {"Kept with its quince."});
    pages->add("tarvchanged", "a page that changes", {"Before: a walnut."});
    pages->add("tarvremoved", "a page that goes", {"Gone with its walnut."});
    QVERIFY(updated());
    QCOMPARE(search("walnut"), (QStringList{"tarvchanged(1)", "tarvremoved(1)"}));

    // Written again, so OwnPages gives it a later time and the update sees it changed.
    pages->add("tarvchanged", "a page that changes", {"After: a quince."});
    QVERIFY(QFile::remove(pages->path("tarvremoved")));
    pages->add("tarvadded", "a page that comes", {"Added with a walnut."});
    QVERIFY(updated());
    QCOMPARE(search("walnut"), QStringList{"tarvadded(1)"});
    QCOMPARE(search("quince"), (QStringList{"tarvchanged(1)", "tarvkept(1)"}));
    const IndexUpdate::Progress& progress = IndexUpdate::instance()->progress();
    QCOMPARE(progress.indexed, 3);
    // The removed page is gone from the total as well as from the indexed count.
    QCOMPARE(progress.total, 3);
    QCOMPARE(searchWindow()->Indexed()->text(), QStringLiteral("3 of 3 pages indexed"));

    // Nothing changed: nothing is formatted again.
    QTemporaryDir tools;
    recordFormatting(tools.path());
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    QVERIFY(updated());
    QVERIFY(!QFile::exists(tools.filePath("formatted")));
    QCOMPARE(IndexUpdate::instance()->progress().indexed, 3);
}

// The file gives back the room of pages taken out.
void SearchTest::removalsGiveBackRoom()
{
    constexpr int count = 24;
    for (int page = 0; page < count; ++page) {
        QStringList words;
        // Words like w<page>x<number>, where the number is word * 7919 % 100003. Page 0, word 1
        // gives w0x7919, the word searched at the end. The largest product, 1499 * 7919 =
        // 11870581, fits in an int.
        for (int word = 0; word < 1500; ++word)
            words.append(QStringLiteral("w%1x%2").arg(page).arg(word * 7919 % 100003));
        pages->add(QStringLiteral("tarvroom%1").arg(page), "a page of many words",
                   {words.join(' ')});
    }
    QVERIFY(updated());
    const qint64 full = QFileInfo(TextIndex::defaultPath()).size();
    // Twenty-three of the 24 pages are removed; only tarvroom0 stays.
    for (int page = 1; page < count; ++page)
        QVERIFY(QFile::remove(pages->path(QStringLiteral("tarvroom%1").arg(page))));
    QVERIFY(updated());
    QCOMPARE(IndexUpdate::instance()->progress().total, 1);
    const qint64 left = QFileInfo(TextIndex::defaultPath()).size();
    // The file left must be under a quarter of its full size. For 1 page in 24, the index must
    // shrink, not only stop using the room.
    QVERIFY2(left * 4 < full, qPrintable(QStringLiteral("%1 of %2 bytes").arg(left).arg(full)));
    // w0x7919, word 1 of page 0, is still found after so much was taken out.
    QCOMPARE(search("w0x7919").size(), 1);
}

void SearchTest::unformattedPagesAreTold()
{
    pages->add("tarvgood", "a page man formats", {"Formatted well."});
    // The page includes a file that does not exist, so it cannot be formatted.
    pages->write("tarvbroken", ".so man1/tarvmissing.1\n");
    QVERIFY(updated());
    QCOMPARE(IndexUpdate::instance()->progress().unformatted, 1);
    QCOMPARE(searchWindow()->Indexed()->text(),
             QStringLiteral("2 of 2 pages indexed; 1 could not be formatted"));
    QCOMPARE(search("formatted"), QStringList{"tarvgood(1)"});
    // It is not tried again until it changes, and still told.
    QTemporaryDir tools;
    recordFormatting(tools.path());
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    QVERIFY(updated());
    // An unchanged page that failed before is not formatted again, yet it still counts among those
    // that could not be formatted.
    QVERIFY(!QFile::exists(tools.filePath("formatted")));
    QCOMPARE(searchWindow()->Indexed()->text(),
             QStringLiteral("2 of 2 pages indexed; 1 could not be formatted"));
}

void SearchTest::boundedFormatting_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("output");
    // mandoc ends such a flood itself, so man is the formatter that floods.
    QTest::addColumn<bool>("mandoc");
    const QByteArray top = ".TH TARVBAD 1\n.SH NAME\ntarvbad \\- a page that is no manual\n";
    // Increments a register forever and prints nothing, with bounds of 5 seconds and 8 MiB of
    // output.
    QTest::newRow("never ends") << top + ".while 1 \\{\\\n.nr i +1\n.\\}\n"
                                << 5 << 8 * 1024 * 1024 << true;
    // Prints a line of words forever, formatted by man alone, with bounds of 600 seconds and 1 MiB
    // of output.
    QTest::newRow("floods") << top + ".de F\nflood flood flood flood flood flood flood\n.br\n..\n"
                                     ".while 1 \\{\\\n.F\n.\\}\n"
                            << 600 << 1024 * 1024 << false;
}

// A page past a bound is counted, not tried again until its file changes, and the update goes
// on.
void SearchTest::boundedFormatting()
{
    QFETCH(QByteArray, source);
    QFETCH(int, seconds);
    QFETCH(int, output);
    QFETCH(bool, mandoc);
    QTemporaryDir noMandoc;
    // nice ends with this status when it cannot find the program.
    writeTool(noMandoc.path(), "mandoc", "exit 127\n");
    std::unique_ptr<ScopedEnvironment> withoutMandoc;
    if (!mandoc)
        withoutMandoc = std::make_unique<ScopedEnvironment>("PATH", pathWithFirst(noMandoc.path()));
    IndexUpdate* update = IndexUpdate::instance();
    update->setFormatBounds({std::chrono::seconds(seconds), output});
    // Gives the default bounds back when the test ends, also when a QVERIFY returns early, so
    // later tests are not bounded.
    auto bounds = qScopeGuard([update] { update->setFormatBounds({}); });
    // As many as are formatted at once, so that they hold every place; the good page comes
    // after them.
    const int bad = std::max(1, QThread::idealThreadCount());
    for (int i = 0; i < bad; ++i)
        pages->write(QStringLiteral("tarvabad%1").arg(i), source);
    pages->add("tarvgood", "a page formatted after the others", {"A walnut."});
    QVERIFY(updated());
    QCOMPARE(update->progress().indexed, bad + 1);
    QCOMPARE(update->progress().unformatted, bad);
    QCOMPARE(search("walnut"), QStringList{"tarvgood(1)"});
    QCOMPARE(
        searchWindow()->Indexed()->text(),
        QStringLiteral("%1 of %1 pages indexed; %2 could not be formatted").arg(bad + 1).arg(bad));

    QTemporaryDir tools;
    recordFormatting(tools.path());
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    QVERIFY(updated());
    QVERIFY(!QFile::exists(tools.filePath("formatted")));
    // Rewriting tarvabad0 with a good page gives it a later time. It is formatted again, exactly
    // once, as the single "formatted" line shows, and it leaves the count of pages that could not
    // be formatted.
    pages->add("tarvabad0", "a page mended", {"A walnut too."});
    QVERIFY(updated());
    QCOMPARE(readAll(tools.filePath("formatted")), QByteArray("formatted\n"));
    QCOMPARE(update->progress().unformatted, bad - 1);
    QCOMPARE(search("walnut").size(), 2);
}

void SearchTest::damagedIndex_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("header overwritten") << "header";
    QTest::newRow("pages overwritten") << "middle";
    QTest::newRow("half-written") << "half";
}

void SearchTest::damagedIndex()
{
    QFETCH(QString, damage);
    // Thirty pages, each with forty sentences of filler, so that the middle of the file holds page
    // data.
    for (int i = 0; i < 30; ++i)
        pages->add(QStringLiteral("tarvpage%1").arg(i), "one of many pages",
                   {QStringLiteral("Page number %1 holds an acorn.").arg(i),
                    QString("Filler words to give the index some size. ").repeated(40)});
    QVERIFY(updated());
    QCOMPARE(search("acorn").size(), 30);
    // The window is closed before its index file is changed on disk.
    searchWindow()->close();

    const QString index = TextIndex::defaultPath();
    QFile file(index);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    if (damage == "header") {
        // The first 100 bytes are overwritten.
        file.write(QByteArray(100, '\xa5'));
    } else if (damage == "middle") {
        // Half of the file, from a quarter in to three quarters, is overwritten.
        file.seek(size / 4);
        file.write(QByteArray(size / 2, '\xa5'));
    } else {
        // The second half of the file is cut off, as when a write stops midway.
        QVERIFY(file.resize(size / 2));
    }
    file.close();

    // Read, it is found damaged, which is told, and made anew; searching finds the pages again
    // after that.
    search("acorn");
    const QString told = searchWindow()->Found()->text();
    QVERIFY2(told.startsWith("The index cannot be read: "), qPrintable(told));
    QVERIFY(updated());
    // The update may still be running after the first ended signal, and then a second one is
    // waited for, so the rebuilt index is whole before it is searched.
    if (IndexUpdate::instance()->progress().running)
        QVERIFY(updated());
    QCOMPARE(search("acorn").size(), 30);
    QCOMPARE(IndexUpdate::instance()->progress().indexed, 30);
    QVERIFY(IndexUpdate::instance()->problem().isEmpty());
}

void SearchTest::fullCacheFolder()
{
    // Without root the test is skipped, because mount needs it.
    if (geteuid() != 0)
        QSKIP("Mounting a small full file system needs root.");
    const QString folder = QFileInfo(TextIndex::defaultPath()).path();
    QVERIFY(QDir().mkpath(folder));
    QProcess mount;
    // A 512 KiB tmpfs with mode 0700 is mounted over the index folder, so it can be filled.
    mount.start("mount", {"-t", "tmpfs", "-o", "size=512k,mode=0700", "tmpfs", folder});
    QVERIFY(mount.waitForFinished() && mount.exitCode() == 0);
    // Unmounts when the test ends, also after a failed check, so no later test writes to the small
    // file system.
    auto unmount = qScopeGuard([&] { QProcess::execute("umount", {folder}); });

    pages->add("tarvfirst", "a page indexed before the disk was full", {"A chestnut."});
    QVERIFY(updated());
    QVERIFY(IndexUpdate::instance()->problem().isEmpty());
    QFile filler(QDir(folder).filePath("filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    // 4 KiB blocks are written until a write is short or fails, which leaves the file system full.
    while (filler.write(QByteArray(4096, 'x')) == 4096) {
    }
    filler.close();
    // Twenty pages of 200 sentences each, more than the full file system can take.
    for (int i = 0; i < 20; ++i)
        pages->add(QStringLiteral("tarvlater%1").arg(i), "a page for a full disk",
                   {QString("A chestnut among words that take room. ").repeated(200)});

    // Told in the window; what the index held is still searched.
    QVERIFY(updated());
    QVERIFY2(IndexUpdate::instance()->problem().contains("No space left on device"),
             qPrintable(IndexUpdate::instance()->problem()));
    const QStringList full = search("chestnut");
    qDebug() << searchWindow()->Found()->text() << QDir(folder).entryList(QDir::Files);
    QCOMPARE(full, QStringList{"tarvfirst(1)"});
    QCOMPARE(searchWindow()->Indexed()->text(),
             IndexUpdate::instance()->problem() + " Searching what it holds.");

    // A folder that cannot be written at all: read as it stands.
    QVERIFY(QFile::remove(filler.fileName()));
    // The filler is removed and the file system made read-only, so the index can be read but not
    // written.
    QVERIFY(QProcess::execute("mount", {"-o", "remount,ro", folder}) == 0);
    QVERIFY(updated());
    QVERIFY(!IndexUpdate::instance()->problem().isEmpty());
    const QStringList readOnly = search("chestnut");
    qDebug() << searchWindow()->Found()->text() << QDir(folder).entryList(QDir::Files);
    QCOMPARE(readOnly, QStringList{"tarvfirst(1)"});
}

// Told with its true cause, which is no missing file.
void SearchTest::readOnlyCacheFolder()
{
    const QString folder = QFileInfo(TextIndex::defaultPath()).path();
    QVERIFY(QDir().mkpath(folder));
    QString cause = "Permission denied";
    // Holds whichever restoring action was chosen and runs it when the test ends, also after a
    // failed check.
    std::optional<QScopeGuard<std::function<void()>>> restore;
    if (geteuid() == 0) {
        // Root writes whatever the folder's mode says: a file system mounted read-only.
        QVERIFY(QProcess::execute("mount", {"-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", folder}) ==
                0);
        restore.emplace([folder] { QProcess::execute("umount", {folder}); });
        cause = "Read-only file system";
    } else {
        // Owner may read and enter the folder but not write in it, so the index cannot be made.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        restore.emplace([folder] {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
        });
    }
    pages->add("tarvreadonly", "a page never indexed", {"A fig."});
    QVERIFY(updated());
    const QString problem = IndexUpdate::instance()->problem();
    // The message must give the real cause and must not be one about a missing file.
    QVERIFY2(problem.contains(cause) && !problem.contains("No such file"), qPrintable(problem));
    QCOMPARE(search("fig"), QStringList{});
    QCOMPARE(searchWindow()->Indexed()->text(), problem + " Searching what it holds.");
}

void SearchTest::cacheThroughLinks_data()
{
    QTest::addColumn<QString>("linked"); // below the cache folder
    QTest::newRow("the cache folder") << "";
    QTest::newRow("the program's folder in it") << "tarvelle";
}

// Links are followed on the way to the index, as a home reached through /home -> /var/home.
void SearchTest::cacheThroughLinks()
{
    QFETCH(QString, linked);
    QTemporaryDir place;
    const QString cache = place.filePath("cache");
    QVERIFY(QDir().mkpath(place.filePath("real")));
    // An empty row makes the cache folder itself a link. Otherwise the cache is a real folder, and
    // the link is the program's folder inside it.
    if (linked.isEmpty()) {
        QVERIFY(QFile::link(place.filePath("real"), cache));
    } else {
        QVERIFY(QDir().mkpath(cache));
        QVERIFY(QFile::link(place.filePath("real"), QDir(cache).filePath(linked)));
    }
    // XDG_CACHE_HOME points at the cache folder, so the index path goes through the link.
    ScopedEnvironment home("XDG_CACHE_HOME", QFile::encodeName(cache));
    pages->add("tarvlinked", "a page indexed through a link", {"A plum."});
    QVERIFY(updated());
    QVERIFY2(IndexUpdate::instance()->problem().isEmpty(),
             qPrintable(IndexUpdate::instance()->problem()));
    QCOMPARE(search("plum"), QStringList{"tarvlinked(1)"});
    // The index ends up under real. When the whole cache folder is the link, the program's folder
    // name is added below real; when the link is that folder itself, the file lies directly in
    // real.
    QVERIFY(QFileInfo::exists(QDir(place.filePath("real"))
                                  .filePath((linked.isEmpty() ? "tarvelle/" : "") +
                                            QStringLiteral("search-index.sqlite"))));
}

void SearchTest::staleLockFile_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no content; "-": unreadable
    // Running "true" to its end gives the id of a process that has ended.
    QProcess ended;
    ended.start("true");
    ended.waitForFinished();
    const QByteArray here = QSysInfo::machineHostName().toUtf8();
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("unreadable") << QByteArray("-");
    // The lock file's lines: process id, program name and this machine's host name.
    QTest::newRow("a process that ended")
        << QByteArray::number(ended.processId()) + "\ntst_search\n" + here + "\n";
    // This live process's id, but with a host name that differs from this machine's.
    QTest::newRow("another host's") << QByteArray::number(QCoreApplication::applicationPid()) +
                                           "\ntst_search\nnot-" + here + "\n";
}

// A lock file that names no live copy, as a power loss leaves it, is taken over.
void SearchTest::staleLockFile()
{
    QFETCH(QByteArray, content);
    const QString lock = TextIndex::defaultPath() + ".lock";
    QVERIFY(QDir().mkpath(QFileInfo(lock).path()));
    QFile file(lock);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    if (content != "-")
        QCOMPARE(file.write(content), content.size());
    file.close();
    if (content == "-")
        QVERIFY(file.setPermissions({}));
    pages->add("tarvlocked", "a page indexed after a power loss", {"A damson."});
    QVERIFY(updated());
    // The stale lock was taken over, so this copy built the index itself rather than reading one
    // built elsewhere.
    QVERIFY(!IndexUpdate::instance()->progress().elsewhere);
    QVERIFY2(IndexUpdate::instance()->problem().isEmpty(),
             qPrintable(IndexUpdate::instance()->problem()));
    QCOMPARE(search("damson"), QStringList{"tarvlocked(1)"});
}

void SearchTest::stoppedBuildKeepsWhatItHas()
{
    QTemporaryDir tools;
    const Gate gate(tools.filePath("gate"));
    writeTool(tools.path(), "man",
              "for page; do :; done\n"
              "case \"$page\" in *tarvslow*) echo $$ > \"$(dirname \"$0\")/pid\";"
              " read _ < \"$(dirname \"$0\")/gate\";; esac\n"
              "exec /usr/bin/man \"$@\"\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    for (const QString name : {"tarva", "tarvb", "tarvy", "tarvz"})
        pages->add(name, "a page of a build that is stopped", {"A hazelnut."});
    pages->addForManOnly("tarvslow", "a page of a build that is stopped", {"A hazelnut."});

    IndexUpdate* update = IndexUpdate::instance();
    QSignalSpy ended(update, &IndexUpdate::ended);
    update->start();
    QTRY_VERIFY_WITH_TIMEOUT(update->progress().indexed == 4, 20000);
    const QString pid = firstLine(tools.filePath("pid"));
    QVERIFY(::kill(pid.toInt(), 0) == 0);
    // Searching works meanwhile, on what is indexed so far.
    QStringList found = search("hazelnut");
    found.sort();
    QCOMPARE(found, (QStringList{"tarva(1)", "tarvb(1)", "tarvy(1)", "tarvz(1)"}));
    QVERIFY2(searchWindow()->Indexed()->text().startsWith("4 of 5 pages indexed"),
             qPrintable(searchWindow()->Indexed()->text()));

    // Stopping the update while man is held at the gate.
    QTest::mouseClick(searchWindow()->StopIndexing(), Qt::LeftButton);
    QVERIFY(ended.wait());
    // Reaped from the event loop: on a busy machine that can take a while.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid.toInt(), 0) != 0, 20000);
    QCOMPARE(searchWindow()->Indexed()->text(), QStringLiteral("4 of 5 pages indexed (stopped)"));

    // The next update goes on from there.
    QFile::remove(tools.filePath("pid"));
    update->start();
    QTRY_VERIFY(QFile::exists(tools.filePath("pid")));
    QVERIFY(gate.open());
    QVERIFY(ended.wait(20000));
    // Four pages were kept from the stopped update, and the fifth is added now.
    QCOMPARE(update->progress().indexed, 5);
    QCOMPARE(search("hazelnut").size(), 5);
}

void SearchTest::anotherCopyBuilds()
{
    pages->add("tarvshared", "a page of an index another copy builds", {"A pecan."});
    QVERIFY(updated());
    pages->add("tarvnew", "a page the other copy has not indexed yet", {"A pecan too."});

    // Another copy holds the index for its build: this one reads what is there.
    QLockFile other(TextIndex::defaultPath() + ".lock");
    QVERIFY(other.tryLock(0));
    QVERIFY(updated());
    QVERIFY(IndexUpdate::instance()->progress().elsewhere);
    // Only the page indexed before the lock was taken is found; the page added later is not.
    QCOMPARE(search("pecan"), QStringList{"tarvshared(1)"});
    QVERIFY2(searchWindow()->Indexed()->text().startsWith("Another copy"),
             qPrintable(searchWindow()->Indexed()->text()));
    // Once the lock is free, the next update builds, and the page added later is found.
    other.unlock();
    QVERIFY(updated());
    QCOMPARE(search("pecan").size(), 2);
}

void SearchTest::systemIndexShared_data()
{
    // What becomes of the system's index after it was made, and the page files the user's own
    // index then holds.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("userHolds");
    // Fresh: the user's index holds only the user's own page.
    QTest::newRow("fresh") << "" << QStringList{"tarvmine.1"};
    // Changed: the system page rewritten later is held by the user's index too.
    QTest::newRow("a page changed since") << "changed" << QStringList{"tarvmine.1", "tarvshared.1"};
    // When the system's index cannot be used, the user's index holds all three pages.
    const QStringList every{"tarvmine.1", "tarvother.1", "tarvshared.1"};
    QTest::newRow("made by another version") << "version" << every;
    QTest::newRow("damaged") << "damaged" << every;
}

// The system's index, made from its own folder, is read with the user's, which holds only what
// the system's lacks: one list of pages found, counted together.
void SearchTest::systemIndexShared()
{
    QFETCH(QString, change);
    QFETCH(QStringList, userHolds);
    QTemporaryDir systemPages;
    QTemporaryDir tools;
    const QString systemFolder = systemPages.filePath("man");
    // later gives the file time in seconds from now, so a page written again can be made newer
    // than the system's index.
    auto writeSystemPage = [&](const QString& name, const QString& text, int later) {
        QVERIFY(QDir().mkpath(systemFolder + "/man1"));
        QFile file(systemFolder + "/man1/" + name + ".1");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(pageSource(name, "1", "a page of the system", {text}));
        file.setFileTime(QDateTime::currentDateTime().addSecs(later),
                         QFileDevice::FileModificationTime);
    };
    writeSystemPage("tarvshared", "A quagga of the system.", 0);
    writeSystemPage("tarvother", "No animal at all.", 0);
    // manpath -g names the system's folders, whatever MANPATH says.
    writeTool(tools.path(), "manpath",
              "[ \"$1\" = -g ] && exec echo '" + QFile::encodeName(systemFolder) +
                  "'\nexec /usr/bin/manpath \"$@\"\n");
    const ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    const QString systemIndex = systemPages.filePath("cache/search-index.sqlite");
    // Names the file the system-scope update writes to, inside the temporary folder.
    const ScopedEnvironment named("TARVELLE_SYSTEM_INDEX", QFile::encodeName(systemIndex));
    IndexUpdate* update = IndexUpdate::instance();
    // The scope is set back to User before any QVERIFY, so a failed check does not leave later
    // updates building the system's index.
    update->setScope(IndexUpdate::Scope::System);
    const bool made = updated();
    update->setScope(IndexUpdate::Scope::User);
    QVERIFY(made);
    QVERIFY2(update->problem().isEmpty(), qPrintable(update->problem()));
    QCOMPARE(update->progress().indexed, 2);
    // The system build wrote no user index.
    QVERIFY(!QFileInfo::exists(TextIndex::defaultPath()));

    if (change == "changed") {
        // The system page gets a time five seconds ahead, newer than the system's index.
        writeSystemPage("tarvshared", "A quagga of the system, changed.", 5);
    } else if (change == "version" || change == "damaged") {
        QFile file(systemIndex);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // SQLite's header keeps the format's number at byte 60.
        QVERIFY(file.seek(change == "version" ? 60 : 0));
        QCOMPARE(file.write("\x7f\x7f\x7f\x7f"), 4);
    }
    pages->add("tarvmine", "the user's own page", {"A quagga of mine."});
    // The system folder is put first in MANPATH, so the user's update sees the system pages as
    // well as its own.
    const ScopedEnvironment manpath("MANPATH",
                                    QFile::encodeName(systemFolder) + ':' + qgetenv("MANPATH"));
    QVERIFY(updated());
    QVERIFY2(update->problem().isEmpty(), qPrintable(update->problem()));
    // System and user pages are counted together: three pages, none twice.
    QCOMPARE(update->progress().total, 3);
    QCOMPARE(update->progress().indexed, 3);
    // The user's index is opened for reading on its own, to list the files it holds.
    TextIndex own;
    QVERIFY(own.open(TextIndex::defaultPath(), TextIndex::Access::Read));
    const auto files = own.files();
    QVERIFY(files);
    QStringList held;
    for (const find::fulltext::KnownFile& file : *files)
        held.append(QFileInfo(file.path).fileName());
    held.sort();
    QCOMPARE(held, userHolds);
    own.close();

    // Each page once, by words and by expression; nothing told as wrong.
    const QStringList both{"tarvmine(1)", "tarvshared(1)"};
    QStringList found = search("quagga");
    found.sort();
    QCOMPARE(found, both);
    QCOMPARE(searchWindow()->Found()->text(), QStringLiteral("2 pages found."));
    QCOMPARE(searchWindow()->Indexed()->text(), QStringLiteral("3 of 3 pages indexed"));
    // The same two pages are found by expression as by words, each once.
    found = search("quag+a", false);
    found.sort();
    QCOMPARE(found, both);
    QCOMPARE(search("animal"), QStringList{"tarvother(1)"});
}

void SearchTest::openWithTheKeyboard()
{
    pages->add("tarvother", "a page mentioning the word once", {"A needle."});
    pages->add("tarvneedle", "a page of needles",
               {"The first needle is here.", "Another needle, and the needle again."});
    QVERIFY(updated());

    window->showSearchAllPages();
    SearchAllPagesWindow* search = SearchAllPagesWindow::instance();
    // The keys below go to whichever widget has focus, so the window must be active first.
    QVERIFY(QTest::qWaitForWindowActive(search));
    QTest::keyClicks(QApplication::focusWidget(), "needle again");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Only tarvneedle holds both "needle" and "again".
    QTRY_COMPARE(found(), QStringList{"tarvneedle(1)"});
    // Back in the field, Down goes to the pages found as they are, and Return at once opens one.
    search->Query()->setFocus();
    // Down moves from the query field into the list; the Return that follows goes to the focused
    // list and opens the current row.
    QTest::keyClick(search->Query(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    // The page is viewed; its matches are coloured and the one on the line shown is selected.
    PageArea* area = window->editarea();
    QTRY_VERIFY_WITH_TIMEOUT(!area->matches().empty(), 20000);
    // The page is viewed by section and name, "1 tarvneedle".
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("1 tarvneedle"));
    const QString text = area->text();
    auto selected = [&] {
        const pages::text::TextRange range = area->selection();
        return text.mid(range.start, range.length);
    };
    QCOMPARE(selected(), QStringLiteral("needle"));
    const int line = text.lastIndexOf('\n', area->selection().start) + 1;
    // The line that holds the selection is the line the hit showed, the one with "again".
    QVERIFY2(text.mid(line).trimmed().startsWith("Another needle, and the needle again."),
             qPrintable(text.mid(line)));
    // Opening a page gives the main window the focus.
    QVERIFY(QApplication::activeWindow() == window);
    // F3 steps to the next match.
    const int first = area->selection().start;
    QTest::keySequence(window, QKeySequence("F3"));
    // The selection moves forward and is again the word "needle".
    QVERIFY(area->selection().start > first);
    QCOMPARE(selected(), QStringLiteral("needle"));
}

void SearchTest::openByItsFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("blanks") << "tarv with space";
    QTest::newRow("an address") << "tarvodd(8)";
}

// A page whose name would not stay the same as words is viewed by its file, the one the index
// formatted.
void SearchTest::openByItsFile()
{
    QFETCH(QString, name);
    // The file is named by the row, while the page inside calls itself tarvodd, so the page is
    // only reached through its file.
    pages->write(name, pageSource("tarvodd", "1", "a page of an odd file name",
                                  {"A medlar in an odd place."}));
    QVERIFY(updated());
    QCOMPARE(search("medlar").size(), 1);
    searchWindow()->open(0);
    PageArea* area = window->editarea();
    QTRY_VERIFY2_WITH_TIMEOUT(!area->matches().empty(),
                              qPrintable(window->ManPageField()->text() + "\n" + area->text()),
                              20000);
    // The field shows the file's path, not a name, so the page formatted is the one that was
    // indexed.
    QCOMPARE(window->ManPageField()->text(), pages->path(name));
    QVERIFY2(area->text().contains("A medlar in an odd place."), qPrintable(area->text()));
}

void SearchTest::everySearchCanBeAbandoned()
{
    // Twenty long pages with no control character, so the pattern below never matches and has to
    // read all of their text.
    for (int i = 0; i < 20; ++i)
        pages->add(
            QStringLiteral("tarvlong%1").arg(i), "a long page",
            {QString("a line of a page, with words and no control characters, ").repeated(400)});
    QVERIFY(updated());
    SearchAllPagesWindow* search = searchWindow();
    search->Expression()->setChecked(true);
    auto start = [&] {
        // The pattern asks for \x01 or \x02, which no page holds, so the search keeps running
        // until it is abandoned.
        search->Query()->setText("(.{0,40}){3}[\\x01\\x02]");
        QTest::keyClick(search->Query(), Qt::Key_Return);
        QVERIFY(find::fulltext::textSearchesRunning());
    };
    // A new query abandons it, and so does closing the window.
    start();
    // this-> is needed because the local named search hides the member function.
    QCOMPARE(this->search("zzqx", false), QStringList{});
    // The abandoned search ends within one second.
    QTRY_VERIFY_WITH_TIMEOUT(!find::fulltext::textSearchesRunning(), 1000);
    start();
    search->close();
    QTRY_VERIFY_WITH_TIMEOUT(!find::fulltext::textSearchesRunning(), 1000);
}

void SearchTest::rowsKeepWhatWasFound_data()
{
    using find::fulltext::Hit;
    QTest::addColumn<Hit>("hit");
    Hit listing;
    listing.page = "ls(1)";
    listing.words = "1 ls";
    listing.description = "list directory contents";
    listing.line.text = "  -l  use a long listing";
    // Marks are start and length: {2, 2} covers "-l" in "  -l  use …" (offsets 2 and 3), and {6,
    // 3} covers "use".
    listing.line.marks = {{2, 2}, {6, 3}};
    listing.line.match = 1;
    listing.entry = "-l";
    QTest::newRow("marks in the line, an entry") << listing;
    Hit foreign;
    foreign.page = "naïve(7)";
    foreign.words = "/opt/man/man7/naïve.7";
    foreign.description = "crème brûlée — 東京";
    // Offsets count UTF-16 units: a 0, NUL 1, b 2, space 3, the two Han characters 4 and 5, space
    // 6, and the emoji takes 7 and 8, so the mark {7, 2} covers exactly the emoji.
    foreign.line.text = "a" + QString(QChar(0)) + "b 東京 😀";
    foreign.line.marks = {{7, 2}};
    QTest::newRow("letters beyond ASCII, and a NUL in the line") << foreign;
    Hit bare;
    bare.page = "bare(1)";
    bare.words = "1 bare";
    // Only page and words are set, so the title is the page alone and there is no line below it.
    QTest::newRow("no description, no line") << bare;
}

// A row gives back what was found: its title, its line and the marks in it, the words that view
// its page and the entry it opens at.
void SearchTest::rowsKeepWhatWasFound()
{
    using find::fulltext::HitList;
    QFETCH(find::fulltext::Hit, hit);
    HitList list;
    // A fixed first hit puts the hit under test in row 1. The fields are given in order: page,
    // words, description, line (text, marks, match) and entry.
    list.add({find::fulltext::Hit{"first(1)", "1 first", "before", {"x", {{0, 1}}, 0}, {}}, hit});
    auto check = [&](int row) {
        const find::fulltext::Hit kept = list.hit(row);
        QCOMPARE(kept.page, hit.page);
        QCOMPARE(kept.words, hit.words);
        QCOMPARE(kept.description, hit.description);
        QCOMPARE(kept.line.text, hit.line.text);
        QCOMPARE(kept.entry, hit.entry);
        QCOMPARE(kept.line.match, hit.line.match);
        QCOMPARE(kept.line.marks.size(), hit.line.marks.size());
        QVariantList marks;
        for (size_t at = 0; at < hit.line.marks.size(); ++at) {
            QCOMPARE(kept.line.marks[at].start, hit.line.marks[at].start);
            QCOMPARE(kept.line.marks[at].length, hit.line.marks[at].length);
            // MarksRole gives each mark as a QPoint of start and length.
            marks.append(QPoint(hit.line.marks[at].start, hit.line.marks[at].length));
        }
        const QModelIndex index = list.index(row);
        // The title is the page alone, or page, dash and description when there is a description.
        const QString title =
            hit.description.isEmpty() ? hit.page : hit.page + " — " + hit.description;
        QCOMPARE(index.data(HitList::TitleRole).toString(), title);
        QCOMPARE(index.data(HitList::LineRole).toString(), hit.line.text);
        QCOMPARE(index.data(HitList::MarksRole).toList(), marks);
        // The display text is the title, with the line below it when there is one.
        QCOMPARE(index.data(Qt::DisplayRole).toString(),
                 hit.line.text.isEmpty() ? title : title + "\n" + hit.line.text);
    };
    check(1);
    // Found again with a page before it gone: it stays, and keeps what it holds.
    list.renew({hit}, 2);
    QCOMPARE(list.rowCount(), 1);
    check(0);
}

TARVELLE_TEST_MAIN(SearchTest)
#include "tst_search.moc"
