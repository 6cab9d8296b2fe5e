#include "TestSupport.h"
#include "find/allpages/IndexUpdate.h"
#include "find/allpages/PageFiles.h"
#include "find/allpages/SearchAllPagesWindow.h"
#include "find/allpages/TextIndex.h"
#include "find/allpages/TextSearch.h"

#include <QDateTime>
#include <QLockFile>
#include <QRadioButton>
#include <csignal>

using find::allpages::IndexUpdate;
using find::allpages::SearchAllPagesWindow;
using find::allpages::TextIndex;

namespace
{

// A page source of the given name and section whose NAME line holds the description and whose
// DESCRIPTION holds the paragraphs.
QByteArray pageSource(const QString& name, const QString& section, const QString& description,
                      const QStringList& paragraphs)
{
    QString source = QStringLiteral(".TH %1 %2 2026-12-01 Tests Tests\n.SH NAME\n%3 \\- %4\n"
                                    ".SH DESCRIPTION\n")
                         .arg(name.toUpper(), section, name, description);
    for (const QString& paragraph : paragraphs)
        source += paragraph + QStringLiteral("\n.PP\n");
    return source.toUtf8();
}

} // namespace

// Pages of the test's own in a MANPATH of their own, for the life of the object.
class OwnPages
{
  public:
    OwnPages() : m_manpath("MANPATH", QFile::encodeName(m_folder.path())) {}

    QString path(const QString& name, const QString& section = "1") const
    {
        return m_folder.filePath("man" + section.left(1) + "/" + name + "." + section);
    }
    // Writes a page; a page written again gets a later time, as an upgrade gives it.
    void write(const QString& name, const QByteArray& source, const QString& section = "1")
    {
        QDir(m_folder.path()).mkpath("man" + section.left(1));
        QFile file(path(name, section));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(source), source.size());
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
        QVERIFY(QProcess::execute("xz", {"-f", text.fileName()}) == 0);
        write(name, ".so extra/" + name.toUtf8() + ".1\n");
    }

  private:
    QTemporaryDir m_folder;
    ScopedEnvironment m_manpath;
    int m_written = 0;
};

class SearchTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void wordsRanked();
    void formattedByMandocAndMan_data();
    void formattedByMandocAndMan();
    void indexingOrder();
    void resultsFollowTheIndex();
    void installedAndRemovedPagesAreSeen();
    void expression_data();
    void expression();
    void pagesChangedRemovedAndAdded();
    void unformattedPagesAreTold();
    void damagedIndex_data();
    void damagedIndex();
    void fullCacheFolder();
    void stoppedBuildKeepsWhatItHas();
    void anotherCopyBuilds();
    void openWithTheKeyboard();
    void everySearchCanBeAbandoned();

  private:
    // Brings the index up to date and waits for the end.
    bool updated();
    // Searches as typed into the window and Return, and gives the pages found in their order.
    QStringList search(const QString& query, bool words = true);
    QStringList found() const;
    SearchAllPagesWindow* searchWindow();

    std::unique_ptr<OwnPages> pages;
    QTemporaryDir tools;
    std::unique_ptr<ScopedEnvironment> path;
};

// The index formats pages at the lowest priority, which a busy machine all but starves: here
// they run at the test's own.
void SearchTest::initTestCase()
{
    writeTool(tools.path(), "nice", "[ \"$1\" = -n ] && shift 2\nexec \"$@\"\n");
    path = std::make_unique<ScopedEnvironment>("PATH", pathWithFirst(tools.path()));
}

void SearchTest::init()
{
    WindowTest::init();
    TextIndex::removeFiles(TextIndex::defaultPath());
    pages = std::make_unique<OwnPages>();
}

void SearchTest::cleanup()
{
    IndexUpdate::instance()->stop();
    QTRY_VERIFY(!IndexUpdate::instance()->progress().running);
    WindowTest::cleanup();
    QTRY_VERIFY(!find::allpages::textSearchesRunning());
    pages.reset();
}

bool SearchTest::updated()
{
    IndexUpdate* update = IndexUpdate::instance();
    QSignalSpy ended(update, &IndexUpdate::ended);
    update->start();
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
    find::allpages::HitList* hits = SearchAllPagesWindow::instance()->hits();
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
    QCOMPARE(IndexUpdate::instance()->progress().indexed, 5);

    // The name counts most, then the description, then how often the text holds it.
    QCOMPARE(search("zebra"),
             (QStringList{"zebra(1)", "tarvstripes(1)", "tarvmany(1)", "tarvonce(1)"}));
    QCOMPARE(search("tarvmany"), QStringList{"tarvmany(1)"});
    // Every word, in any case; parts joined by a hyphen are next to each other.
    QCOMPARE(search("ZEBRA Passes"), QStringList{"tarvonce(1)"});
    QCOMPARE(search("zebra-passes"), QStringList{"tarvonce(1)"});
    QCOMPARE(search("passes-zebra"), QStringList{});
    QCOMPARE(search("zebra passes stripes"), QStringList{});
    QCOMPARE(searchWindow()->Found()->text(), QStringLiteral("No page holds every word."));

    // The line shown is the one holding the most of the words, with them marked.
    QCOMPARE(search("every zebra"), QStringList{"tarvmany(1)"});
    const find::allpages::Hit& hit = searchWindow()->hits()->hit(0);
    QCOMPARE(hit.line.text, QStringLiteral("The zebra, every zebra, has them, zebra after zebra."));
    QCOMPARE(hit.description, QStringLiteral("a page of other words"));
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
    if (mandoc)
        QCOMPARE(search("multisyllable", false), QStringList{"tarvhyphens(1)"});
}

void SearchTest::indexingOrder()
{
    using find::allpages::PageFile;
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
    add("dir", "1", "/man/man1/ls.1");
    // The families are counted among all the installed pages, of which only some are to do.
    const std::vector<PageFile> all = pages;
    find::allpages::putInIndexingOrder(pages, all, {"ls", "fsck", "printf", "git", "cloudtool"});
    QStringList order;
    for (const PageFile& file : pages)
        order.append(file.name + "(" + file.section + ")");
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
    pages->addForManOnly("tarvlate", "an almond page indexed late", {"An almond."});
    IndexUpdate* update = IndexUpdate::instance();
    QSignalSpy ended(update, &IndexUpdate::ended);
    update->start();
    QTRY_VERIFY_WITH_TIMEOUT(update->progress().indexed == 3, 20000);

    // The count says that the answer is not whole, and how far the index is.
    QCOMPARE(search("almond").size(), 3);
    SearchAllPagesWindow* window = searchWindow();
    QVERIFY2(window->Found()->text().startsWith("3 pages so far — 3 of 4 pages indexed"),
             qPrintable(window->Found()->text()));
    window->Results()->setFocus();
    window->Results()->setCurrentIndex(window->hits()->index(1));
    const QString selected = window->hits()->hit(1).page;

    // Once the page is indexed it is listed, no key pressed; the row selected stays where it is.
    QVERIFY(gate.open());
    QVERIFY(ended.wait(20000));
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
    QCOMPARE(search("pistachio"), (QStringList{"tarvgoing(1)", "tarvold(1)"}));

    // Installed and removed while the program runs: the list follows, no update asked for.
    pages->add("tarvnew", "a page installed later", {"A pistachio."});
    QVERIFY(QFile::remove(pages->path("tarvgoing")));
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
    QTest::newRow("option at the margin of its paragraph")
        << "^ +--colou?r=" << QStringList{"tarvcolor(1)", "tarvcolour(1)"} << "--color=WHEN";
    QTest::newRow("case counts") << "Zebra" << QStringList{"tarvcolor(1)"} << "Zebra crossing.";
    // The text searched is mandoc's, which hyphenates no word at a line end as groff does.
    QTest::newRow("a word whole") << "multisyllable" << QStringList{"tarvcolor(1)"} << QString();
    QTest::newRow("nothing") << "zzqx" << QStringList{} << QString();
}

void SearchTest::expression()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, pages);
    QFETCH(QString, line);
    const QString hyphenated =
        QString("word ").repeated(13) + "multisyllable" + QString(" word").repeated(20);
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
    QVERIFY2(line.isEmpty() || lines.contains(line), qPrintable(lines.join('\n')));

    // An invalid pattern is told with its position, and nothing is searched.
    QCOMPARE(search("(unclosed", false), QStringList{});
    QVERIFY2(searchWindow()->Found()->text().contains("position 9"),
             qPrintable(searchWindow()->Found()->text()));
}

void SearchTest::pagesChangedRemovedAndAdded()
{
    pages->add("tarvkept", "a page that stays", {"Kept with its quince."});
    pages->add("tarvchanged", "a page that changes", {"Before: a walnut."});
    pages->add("tarvremoved", "a page that goes", {"Gone with its walnut."});
    QVERIFY(updated());
    QCOMPARE(search("walnut"), (QStringList{"tarvchanged(1)", "tarvremoved(1)"}));

    pages->add("tarvchanged", "a page that changes", {"After: a quince."});
    QVERIFY(QFile::remove(pages->path("tarvremoved")));
    pages->add("tarvadded", "a page that comes", {"Added with a walnut."});
    QVERIFY(updated());
    QCOMPARE(search("walnut"), QStringList{"tarvadded(1)"});
    QCOMPARE(search("quince"), (QStringList{"tarvchanged(1)", "tarvkept(1)"}));
    const IndexUpdate::Progress& progress = IndexUpdate::instance()->progress();
    QCOMPARE(progress.indexed, 3);
    QCOMPARE(progress.total, 3);
    QCOMPARE(searchWindow()->Indexed()->text(), QStringLiteral("3 of 3 pages indexed"));

    // Nothing changed: nothing is formatted again.
    QTemporaryDir tools;
    for (const QString tool : {"man", "mandoc"})
        writeTool(tools.path(), tool,
                  "echo formatted >> \"$(dirname \"$0\")/formatted\"\n"
                  "exec /usr/bin/" +
                      tool.toUtf8() + " \"$@\"\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    QVERIFY(updated());
    QVERIFY(!QFile::exists(tools.filePath("formatted")));
    QCOMPARE(IndexUpdate::instance()->progress().indexed, 3);
}

void SearchTest::unformattedPagesAreTold()
{
    pages->add("tarvgood", "a page man formats", {"Formatted well."});
    pages->write("tarvbroken", ".so man1/tarvmissing.1\n");
    QVERIFY(updated());
    QCOMPARE(IndexUpdate::instance()->progress().unformatted, 1);
    QCOMPARE(searchWindow()->Indexed()->text(),
             QStringLiteral("2 of 2 pages indexed; 1 could not be formatted"));
    QCOMPARE(search("formatted"), QStringList{"tarvgood(1)"});
    // It is not tried again until it changes.
    QTemporaryDir tools;
    for (const QString tool : {"man", "mandoc"})
        writeTool(tools.path(), tool,
                  "echo formatted >> \"$(dirname \"$0\")/formatted\"\n"
                  "exec /usr/bin/" +
                      tool.toUtf8() + " \"$@\"\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    QVERIFY(updated());
    QVERIFY(!QFile::exists(tools.filePath("formatted")));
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
    for (int i = 0; i < 30; ++i)
        pages->add(QStringLiteral("tarvpage%1").arg(i), "one of many pages",
                   {QStringLiteral("Page number %1 holds an acorn.").arg(i),
                    QString("Filler words to give the index some size. ").repeated(40)});
    QVERIFY(updated());
    QCOMPARE(search("acorn").size(), 30);
    searchWindow()->close();

    const QString index = TextIndex::defaultPath();
    QFile file(index);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    if (damage == "header") {
        file.write(QByteArray(100, '\xa5'));
    } else if (damage == "middle") {
        file.seek(size / 4);
        file.write(QByteArray(size / 2, '\xa5'));
    } else {
        QVERIFY(file.resize(size / 2));
    }
    file.close();

    // Read, it is found damaged and made anew; searching finds the pages again after that.
    search("acorn");
    QVERIFY(updated());
    if (IndexUpdate::instance()->progress().running)
        QVERIFY(updated());
    QCOMPARE(search("acorn").size(), 30);
    QCOMPARE(IndexUpdate::instance()->progress().indexed, 30);
    QVERIFY(IndexUpdate::instance()->problem().isEmpty());
}

void SearchTest::fullCacheFolder()
{
    if (geteuid() != 0)
        QSKIP("Mounting a small full file system needs root.");
    const QString folder = QFileInfo(TextIndex::defaultPath()).path();
    QVERIFY(QDir().mkpath(folder));
    QProcess mount;
    mount.start("mount", {"-t", "tmpfs", "-o", "size=512k,mode=0700", "tmpfs", folder});
    QVERIFY(mount.waitForFinished() && mount.exitCode() == 0);
    auto unmount = qScopeGuard([&] { QProcess::execute("umount", {folder}); });

    pages->add("tarvfirst", "a page indexed before the disk was full", {"A chestnut."});
    QVERIFY(updated());
    QVERIFY(IndexUpdate::instance()->problem().isEmpty());
    QFile filler(QDir(folder).filePath("filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    while (filler.write(QByteArray(4096, 'x')) == 4096) {
    }
    filler.close();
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
    QCOMPARE(searchWindow()->Indexed()->text(), IndexUpdate::instance()->problem());

    // A folder that cannot be written at all: read as it stands.
    QVERIFY(QFile::remove(filler.fileName()));
    QVERIFY(QProcess::execute("mount", {"-o", "remount,ro", folder}) == 0);
    QVERIFY(updated());
    QVERIFY(!IndexUpdate::instance()->problem().isEmpty());
    const QStringList readOnly = search("chestnut");
    qDebug() << searchWindow()->Found()->text() << QDir(folder).entryList(QDir::Files);
    QCOMPARE(readOnly, QStringList{"tarvfirst(1)"});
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

    QTest::mouseClick(searchWindow()->StopIndexing(), Qt::LeftButton);
    QVERIFY(ended.wait());
    QTRY_VERIFY(::kill(pid.toInt(), 0) != 0);
    QCOMPARE(searchWindow()->Indexed()->text(), QStringLiteral("4 of 5 pages indexed (stopped)"));

    // The next update goes on from there.
    QFile::remove(tools.filePath("pid"));
    update->start();
    QTRY_VERIFY(QFile::exists(tools.filePath("pid")));
    QVERIFY(gate.open());
    QVERIFY(ended.wait(20000));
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
    QCOMPARE(search("pecan"), QStringList{"tarvshared(1)"});
    QVERIFY2(searchWindow()->Indexed()->text().startsWith("Another copy"),
             qPrintable(searchWindow()->Indexed()->text()));
    other.unlock();
    QVERIFY(updated());
    QCOMPARE(search("pecan").size(), 2);
}

void SearchTest::openWithTheKeyboard()
{
    pages->add("tarvother", "a page mentioning the word once", {"A needle."});
    pages->add("tarvneedle", "a page of needles",
               {"The first needle is here.", "Another needle, and the needle again."});
    QVERIFY(updated());

    window->showSearchAllPages();
    SearchAllPagesWindow* search = SearchAllPagesWindow::instance();
    QVERIFY(QTest::qWaitForWindowActive(search));
    QTest::keyClicks(QApplication::focusWidget(), "needle again");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(found(), QStringList{"tarvneedle(1)"});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    // The page is viewed; its matches are coloured and the one on the line shown is selected.
    PageArea* area = window->editarea();
    QTRY_VERIFY_WITH_TIMEOUT(!area->matches().empty(), 20000);
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("1 tarvneedle"));
    const QString text = area->text();
    auto selected = [&] {
        const pages::text::TextRange range = area->selection();
        return text.mid(range.start, range.length);
    };
    QCOMPARE(selected(), QStringLiteral("needle"));
    const int line = text.lastIndexOf('\n', area->selection().start) + 1;
    QVERIFY2(text.mid(line).trimmed().startsWith("Another needle, and the needle again."),
             qPrintable(text.mid(line)));
    QVERIFY(QApplication::activeWindow() == window);
    // F3 steps to the next match.
    const int first = area->selection().start;
    QTest::keySequence(window, QKeySequence("F3"));
    QVERIFY(area->selection().start > first);
    QCOMPARE(selected(), QStringLiteral("needle"));
}

void SearchTest::everySearchCanBeAbandoned()
{
    for (int i = 0; i < 20; ++i)
        pages->add(
            QStringLiteral("tarvlong%1").arg(i), "a long page",
            {QString("a line of a page, with words and no control characters, ").repeated(400)});
    QVERIFY(updated());
    SearchAllPagesWindow* search = searchWindow();
    search->Expression()->setChecked(true);
    auto start = [&] {
        search->Query()->setText("(.{0,40}){3}[\\x01\\x02]");
        QTest::keyClick(search->Query(), Qt::Key_Return);
        QVERIFY(find::allpages::textSearchesRunning());
    };
    // A new query abandons it, and so does closing the window.
    start();
    QCOMPARE(this->search("zzqx", false), QStringList{});
    QTRY_VERIFY_WITH_TIMEOUT(!find::allpages::textSearchesRunning(), 1000);
    start();
    search->close();
    QTRY_VERIFY_WITH_TIMEOUT(!find::allpages::textSearchesRunning(), 1000);
}

TARVELLE_TEST_MAIN(SearchTest)
#include "tst_search.moc"
