/*
 * Tests TextIndex against its own database files. Each test gets a fresh index in a new temporary
 * folder, opened for writing with a transaction begun in init and closed in cleanup. A second
 * index of ranked pages is built once in initTestCase and shared by the ranked rows. The store
 * helpers build a PageFile under man1 and a PageText whose body starts with the heading man
 * prints, and found turns a WordQuery's results into page names in rank order. The last test
 * drives IndexWriter through prepare, store, abandon and finish to check what a later run still
 * has to do.
 */
#include "find/fulltext/IndexWriter.h"
#include "find/fulltext/TextIndex.h"
#include "find/fulltext/WordQuery.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using find::fulltext::PageFile;
using find::fulltext::PageText;
using find::fulltext::TextIndex;
using find::fulltext::WordQuery;

// The index alone, on a file of its own: what it stores, finds and takes out, without man or a
// window.
class TextIndexTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ranked_data();
    void ranked();
    void sharedTextsAndRemovals();
    void wordsBrokenAtLineEnds_data();
    void wordsBrokenAtLineEnds();
    void abandonedQueryFails();
    void stoppedWriterGoesOnNextTime();

  private:
    // Stores a page of section 1 with its own text in index.
    static void store(TextIndex& index, const QTemporaryDir& folder, const QString& name,
                      const QString& description, const QString& body, const QString& terms = {});
    void store(const QString& name, const QString& description, const QString& body)
    {
        store(m_index, *m_folder, name, description, body);
    }
    static PageFile file(const QTemporaryDir& folder, const QString& name);
    PageFile file(const QString& name) const { return file(*m_folder, name); }
    // The names of the pages shown for the texts found, in their order.
    static QStringList found(TextIndex& index, const QString& query);
    QStringList found(const QString& query) { return found(m_index, query); }

    std::unique_ptr<QTemporaryDir> m_folder;
    TextIndex m_index;
    // Pages to rank, stored once.
    QTemporaryDir m_rankedFolder;
    TextIndex m_ranked;
};

PageFile TextIndexTest::file(const QTemporaryDir& folder, const QString& name)
{
    // Every file built here carries the same values apart from its path and name; a test that
    // needs a different value, such as size, changes that field afterwards.
    return {folder.filePath("man1/" + name + ".1"), 1, 100, name, "1", "1 " + name, {}};
}

void TextIndexTest::store(TextIndex& index, const QTemporaryDir& folder, const QString& name,
                          const QString& description, const QString& body, const QString& terms)
{
    // The stored text copies the top of man's output: name "tarvfirst" with body "A marmot." gives
    // "TARVFIRST(1)\n\nNAME\nA marmot.", the exact text sharedTextsAndRemovals hands over for
    // tarvsame so the two files share one text.
    const PageText text{name, description, name.toUpper() + "(1)\n\nNAME\n" + body, terms};
    const auto stored = index.store(file(folder, name), text);
    QVERIFY2(stored, stored ? "" : qPrintable(stored.error().message));
}

QStringList TextIndexTest::found(TextIndex& index, const QString& query)
{
    QStringList names;
    const WordQuery words(query);
    // shownPage gives a nested optional; a failure or a missing page both fall back to a default
    // ShownPage, so such a text appears as an empty name rather than being skipped.
    const auto count = index.textsWithWords(words.asked(), [&](const auto& ranked) {
        names.append(index.shownPage(ranked.text)
                         .value_or(std::nullopt)
                         .value_or(find::fulltext::ShownPage{})
                         .name);
        return true;
    });
    // Failures come back as a one-entry list starting with "failed: ", so a QCOMPARE against the
    // expected names prints the reason, and abandonedQueryFails can test for that prefix.
    if (!count)
        return {"failed: " + count.error().message};
    // The count the index returns must match the number of callbacks made; a mismatch is reported
    // like a failure.
    if (*count != names.size())
        return {"failed: counted " + QString::number(*count)};
    return names;
}

void TextIndexTest::initTestCase()
{
    // Every ranked page goes into one transaction, committed at the end of this function, before
    // any ranked row searches.
    QVERIFY(m_ranked.open(m_rankedFolder.filePath("index.sqlite"), TextIndex::Access::Write));
    QVERIFY(m_ranked.begin());
    auto store = [this](const QString& name, const QString& description, const QString& body,
                        const QString& terms = {}) {
        TextIndexTest::store(m_ranked, m_rankedFolder, name, description, body, terms);
    };
    const QString filler = "Some words of a page that stand around the ones searched for.";
    store("tarvonce", "a page of other words", filler + "\nHere a zebra passes.");
    store("tarvmany", "a page of other words",
          filler + "\nThe zebra, every zebra, has them, zebra after zebra.");
    store("tarvstripes", "the zebra and its stripes", filler + "\nA zebra has stripes.");
    store("zebra", "a page named after the word", filler + "\nA zebra stands here once.");
    store("tarvmention", "mentions", "Use --frobnicate. Or --frobnicate, --frobnicate again.");
    // tarvdefine's single definition sits in a text twenty fillers long, yet it must still outrank
    // tarvmention, which mentions the option three times in a short text.
    store("tarvdefine", "defines", filler.repeated(20) + "\n--frobnicate\n    Frobnicates.",
          "-x\n--frobnicate[=how]");
    store("tarvsockopt", "a socket option, another socket option", "A socket option.");
    store("socket", "endpoints", "Any option.");
    store("tarvlone", "a page of its own", filler + "\nA quokka.");
    // A family of generated pages, alike: one text shown by them all.
    for (int page = 0; page < find::fulltext::familySize; ++page)
        QVERIFY(m_ranked.store(
            file(m_rankedFolder, QStringLiteral("tarvfam_%1").arg(page, 3, 10, QLatin1Char('0'))),
            PageText{"tarvfam", "generated", "A quokka, a quokka, a quokka.", {}}));
    QVERIFY(m_ranked.commit());
}

void TextIndexTest::init()
{
    // A new folder for each test means each test starts from an empty index.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_index.open(m_folder->filePath("index.sqlite"), TextIndex::Access::Write));
    QVERIFY(m_index.begin());
}

void TextIndexTest::cleanup()
{
    m_index.close();
    // The index is closed before its folder is removed, so the database file is not deleted while
    // it is still open.
    m_folder.reset();
}

void TextIndexTest::ranked_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("order");

    // The name counts most, then the description, then how often the text holds the word.
    QTest::newRow("named, described, mentioned")
        << "zebra" << QStringList{"zebra", "tarvstripes", "tarvmany", "tarvonce"};
    // A page that defines the words comes before those that mention them more.
    QTest::newRow("defined") << "--frobnicate" << QStringList{"tarvdefine", "tarvmention"};
    // Named after one of the words typed is enough.
    QTest::newRow("named after one word")
        << "socket option" << QStringList{"socket", "tarvsockopt"};
    // A family of generated pages comes last, unless it is named.
    QTest::newRow("family last") << "quokka" << QStringList{"tarvlone", "tarvfam_000"};
    // tarvlone holds quokka but not tarvfam, so only the family is left.
    QTest::newRow("family named") << "tarvfam quokka" << QStringList{"tarvfam_000"};
    QTest::newRow("none") << "unicorn" << QStringList{};
}

void TextIndexTest::ranked()
{
    QFETCH(QString, query);
    QFETCH(QStringList, order);

    QCOMPARE(found(m_ranked, query), order);
}

void TextIndexTest::sharedTextsAndRemovals()
{
    store("tarvfirst", "the first", "A marmot.");
    PageFile same = file("tarvsame");
    // A size of 50 is below what tarvfirst keeps, so tarvfirst is shown for the shared text until
    // it is removed, and tarvsame after that.
    same.size = 50;
    // The same text as another file's is stored once, and a link shows what it leads to.
    QVERIFY(m_index.store(
        same, PageText{"tarvfirst", "the first", "TARVFIRST(1)\n\nNAME\nA marmot.", {}}));
    PageFile link = file("tarvlink");
    // The link is stored with tarvfirst's path, not with a text of its own.
    QVERIFY(m_index.storeLike(link, file("tarvfirst").path));
    store("tarvsecond", "the second", "A marmot and a beaver.");
    QVERIFY(m_index.commit());
    // Of the files sharing a text, the largest is shown.
    QCOMPARE(found("marmot"), (QStringList{"tarvfirst", "tarvsecond"}));
    const auto files = m_index.files();
    QVERIFY(files);
    // Four files (tarvfirst, tarvsame, tarvlink and tarvsecond) but only two texts.
    QCOMPARE(files->size(), size_t(4));

    // A text stays while any file shows it, and goes with its words after the last.
    QVERIFY(m_index.begin());
    QVERIFY(m_index.remove(file("tarvfirst").path));
    QVERIFY(m_index.commit());
    QCOMPARE(found("marmot"), (QStringList{"tarvsame", "tarvsecond"}));
    QVERIFY(m_index.begin());
    QVERIFY(m_index.remove(same.path));
    QVERIFY(m_index.remove(link.path));
    QVERIFY(m_index.commit());
    QCOMPARE(found("marmot"), QStringList{"tarvsecond"});
    // Only tarvsecond is left after the three removals.
    QCOMPARE(m_index.files()->size(), size_t(1));

    // A file stored again with another text loses the old one's words.
    QVERIFY(m_index.begin());
    store("tarvsecond", "the second", "A beaver alone.");
    QVERIFY(m_index.commit());
    QCOMPARE(found("marmot"), QStringList{});
    QCOMPARE(found("beaver"), QStringList{"tarvsecond"});
}

void TextIndexTest::wordsBrokenAtLineEnds_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");

    // U+2010 is the Unicode hyphen, not the ASCII hyphen-minus.
    const QString hyphen(QChar(0x2010));
    QTest::newRow("broken word") << "a config" + hyphen + "\n       uration file"
                                 << "configuration" << true;
    QTest::newRow("word before a hyphen at a line end") << "see " + hyphen + "\n   more"
                                                        << "more" << true;
    QTest::newRow("part alone") << "a config" + hyphen + "\n       uration file"
                                << "uration" << false;
}

void TextIndexTest::wordsBrokenAtLineEnds()
{
    QFETCH(QString, body);
    QFETCH(QString, query);
    QFETCH(bool, found);

    store("tarvbroken", "a page", body);
    QVERIFY(m_index.commit());
    // this-> is needed because the fetched bool found hides the member function.
    QCOMPARE(this->found(query), found ? QStringList{"tarvbroken"} : QStringList{});
    // The text kept is the page's own, as man showed it.
    QStringList bodies;
    // Only one page is stored in this test, so exactly one text is expected. The check uses
    // endsWith because the stored text starts with the heading that store adds.
    QVERIFY(m_index.everyText(0, 1, [&](qint64, const QString& text) {
        bodies.append(text);
        return true;
    }));
    QCOMPARE(bodies.size(), 1);
    QVERIFY(bodies.first().endsWith(body));
}

void TextIndexTest::abandonedQueryFails()
{
    for (int page = 0; page < 250; ++page)
        store(QStringLiteral("tarvpage%1").arg(page), "a page", "A heron.");
    QVERIFY(m_index.commit());
    std::atomic_bool abandoned = true;
    // With the flag already set before the query starts, the search must fail; once the flag is
    // removed, the same query counts all 250 pages.
    m_index.stopWhen(&abandoned);
    QVERIFY(found("heron").value(0).startsWith("failed: "));
    m_index.stopWhen(nullptr);
    QCOMPARE(found("heron").size(), 250);
}

void TextIndexTest::stoppedWriterGoesOnNextTime()
{
    // Two source pages hold only a .TH line; their formatted text comes from output below, not
    // from running man.
    const QString manpath = m_folder->filePath("man");
    QVERIFY(QDir().mkpath(manpath + "/man1"));
    for (const QString name : {"tarvone", "tarvtwo"}) {
        QFile page(manpath + "/man1/" + name + ".1");
        QVERIFY(page.open(QIODevice::WriteOnly));
        QVERIFY(page.write(".TH PAGE 1\n") > 0);
    }
    auto output = [](const QString& name) {
        return QString(name.toUpper() + "(1)\n\nNAME\n       " + name + " - a page\n\nA walrus.\n")
            .toUtf8();
    };
    const QString path = m_folder->filePath("written.sqlite");
    find::fulltext::IndexWriter writer;
    QSignalSpy stopped(&writer, &find::fulltext::IndexWriter::stopped);
    // The two pages have never been stored, so prepare lists both of them as work to do.
    auto prepared = writer.prepare(path, {manpath}, false);
    QVERIFY(prepared && *prepared);
    std::vector<PageFile> todo = (*prepared)->todo;
    QCOMPARE(todo.size(), size_t(2));
    // Only the page handed over before abandon reaches the database.
    writer.store(todo[0], output(todo[0].name), true);
    writer.abandon();
    // What is handed over after the stop is not stored: it is formatted again next time.
    writer.store(todo[1], output(todo[1].name), true);
    writer.finish();
    // abandon followed by finish does not emit stopped.
    QCOMPARE(stopped.size(), 0);

    // The second run finds tarvone already stored and lists only tarvtwo.
    prepared = writer.prepare(path, {manpath}, false);
    QVERIFY(prepared && *prepared);
    todo = (*prepared)->todo;
    QCOMPARE(todo.size(), size_t(1));
    QCOMPARE(todo[0].name, QStringLiteral("tarvtwo"));
    writer.store(todo[0], output(todo[0].name), true);
    writer.finish();
    // A separate index, opened read-only on the writer's file, sees the pages from both runs.
    TextIndex index;
    QVERIFY(index.open(path, TextIndex::Access::Read));
    QCOMPARE(found(index, "walrus"), (QStringList{"tarvone", "tarvtwo"}));
}

QTEST_GUILESS_MAIN(TextIndexTest)
#include "tst_textindex.moc"
