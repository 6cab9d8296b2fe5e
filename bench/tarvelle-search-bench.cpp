// Measures Search all pages: building and updating the index of every page's text, searches by
// words and by regular expression, beside man-db's own full-text search (man -K), on pages it
// makes itself, on this system's pages (--system) or on many small pages (--scale).
// Prints one figure per line: "name value".

#include "app/App.h"
#include "find/fulltext/IndexUpdate.h"
#include "find/fulltext/PageFiles.h"
#include "find/fulltext/SearchAllPagesWindow.h"
#include "find/fulltext/TextIndex.h"
#include "find/fulltext/TextSearch.h"
#include "find/fulltext/WordQuery.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <sys/resource.h>
#include <zlib.h>

using app::App;
using find::fulltext::IndexUpdate;
using find::fulltext::SearchAllPagesWindow;
using find::fulltext::TextIndex;

namespace
{

void report(const char* name, double value)
{
    std::printf("%s %.2f\n", name, value);
    std::fflush(stdout);
}

void tell(const QString& line)
{
    std::printf("# %s\n", qPrintable(line));
    std::fflush(stdout);
}

// Processor time of this process so far, all its threads, in milliseconds: beside the time on
// the clock, what the work itself took on a machine that others use too.
double processorMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Processor time of the programs this process started and waited for, in milliseconds.
double toolsProcessorMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The value that share of the values do not pass, the nearest rank.
double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return 0;
    const auto rank = size_t(std::ceil(share * double(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

double residentMb(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// Words drawn from a made-up vocabulary by Zipf's law, as a language's words are.
class Vocabulary
{
  public:
    explicit Vocabulary(unsigned seed) : m_random(seed)
    {
        const QStringList syllables{"ka",  "lo", "mi",  "re",  "su",  "ta",  "ven", "dor", "pli",
                                    "gra", "nu", "tho", "fes", "zan", "qui", "bel", "sor", "ux"};
        for (int rank = 0; m_words.size() < 6000; ++rank) {
            QString word;
            for (int part = rank; word.isEmpty() || part > 0; part /= int(syllables.size()))
                word += syllables[part % syllables.size()];
            m_words.append(word);
        }
        double total = 0;
        for (int rank = 1; rank <= m_words.size(); ++rank)
            m_cumulative.push_back(total += 1.0 / rank);
    }
    const QString& word(int rank) const { return m_words[rank]; }
    const QString& next()
    {
        const double at = std::uniform_real_distribution<>(0, m_cumulative.back())(m_random);
        return m_words[std::lower_bound(m_cumulative.begin(), m_cumulative.end(), at) -
                       m_cumulative.begin()];
    }
    QString sentence(int words)
    {
        QStringList chosen;
        for (int i = 0; i < words; ++i)
            chosen.append(next());
        return chosen.join(' ') + '.';
    }

  private:
    QStringList m_words;
    std::vector<double> m_cumulative;
    std::mt19937 m_random;
};

// A page source whose text holds roughly words words, with an option list as man pages have.
QByteArray pageSource(const QString& name, Vocabulary& vocabulary, int words)
{
    QString source = QStringLiteral(".TH %1 1 2026-12-01 Bench Bench\n.SH NAME\n%2 \\- %3\n"
                                    ".SH DESCRIPTION\n")
                         .arg(name.toUpper(), name, vocabulary.sentence(5));
    for (int written = 0; written < words; written += 40) {
        source += vocabulary.sentence(40) + "\n.TP\n.B \\-\\-" + vocabulary.next() + "\n";
    }
    return source.toUtf8();
}

// Pages already there, from an earlier run into the same folder, are left as they are, so that
// a run can measure an index kept in its cache.
void writePages(const QString& manpath, int count, int words, unsigned seed)
{
    QDir(manpath).mkpath("man1");
    Vocabulary vocabulary(seed);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("tarvgen%1").arg(i, 6, 10, QLatin1Char('0'));
        const QByteArray source = pageSource(name, vocabulary, words);
        QFile file(QStringLiteral("%1/man1/%2.1").arg(manpath, name));
        if (file.exists())
            continue;
        if (!file.open(QIODevice::WriteOnly) || file.write(source) != source.size())
            qFatal("cannot write the benchmark's pages");
    }
}

struct Update {
    double seconds = 0;
    double processorMs = 0; // of this process, not of the man it runs
    int indexed = 0;
    int total = 0;
};

// One update of the index, to its end.
Update update()
{
    IndexUpdate* update = IndexUpdate::instance();
    QEventLoop loop;
    QObject::connect(update, &IndexUpdate::ended, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    const double processor = processorMs();
    // A long build tells how far it is now and then.
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, &loop, [&] {
        const IndexUpdate::Progress& now = update->progress();
        tell(QStringLiteral("%1 of %2 pages indexed after %3 s, %4 formatted by man, %5 MB")
                 .arg(now.indexed)
                 .arg(now.total)
                 .arg(timer.elapsed() / 1000)
                 .arg(now.formattedByMan)
                 .arg(residentMb("VmRSS:"), 0, 'f', 0));
    });
    progress.start(30000);
    update->start();
    loop.exec();
    if (!update->problem().isEmpty())
        tell("update problem: " + update->problem());
    return {timer.nsecsElapsed() / 1e9, processorMs() - processor, update->progress().indexed,
            update->progress().total};
}

double indexMb()
{
    qint64 bytes = 0;
    for (const char* suffix : {"", "-wal"})
        bytes += QFileInfo(TextIndex::defaultPath() + suffix).size();
    return bytes / 1048576.0;
}

struct Search {
    double firstMs = 0; // the first page shown
    double allMs = 0;   // every page listed, with its line
    double processorMs = 0;
    int pages = 0;
};

// A search as typed into the window, followed to the first page shown and to its end.
Search search(const QString& query, bool words)
{
    SearchAllPagesWindow* window = SearchAllPagesWindow::instance();
    window->show();
    // Return on the query searched last would find it again behind its rows, and tell no end.
    window->Query()->clear();
    window->search();
    (words ? window->Words() : window->Expression())->setChecked(true);
    window->Query()->setText(query);
    Search times;
    QElapsedTimer timer;
    QEventLoop loop;
    const auto first =
        QObject::connect(window->hits(), &QAbstractItemModel::rowsInserted, &loop, [&] {
            if (times.firstMs == 0)
                times.firstMs = timer.nsecsElapsed() / 1e6;
        });
    QObject::connect(window, &SearchAllPagesWindow::searchEnded, &loop, &QEventLoop::quit);
    timer.start();
    const double processor = processorMs();
    QTest::keyClick(window->Query(), Qt::Key_Return);
    loop.exec();
    times.allMs = timer.nsecsElapsed() / 1e6;
    times.processorMs = processorMs() - processor;
    QObject::disconnect(first);
    times.pages = window->hits()->rowCount();
    if (times.firstMs == 0)
        times.firstMs = times.allMs;
    return times;
}

// How long the threads of a search that backtracks without end still run once its window is
// closed.
double abandonedMs()
{
    SearchAllPagesWindow* window = SearchAllPagesWindow::instance();
    window->show();
    window->Expression()->setChecked(true);
    window->Query()->setText("(.{0,40}){3}[\\x01\\x02]");
    QTest::keyClick(window->Query(), Qt::Key_Return);
    QTest::qWait(500);
    QElapsedTimer timer;
    timer.start();
    window->close();
    while (find::fulltext::textSearchesRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return timer.nsecsElapsed() / 1e6;
}

// How long Return holds the window for a query of 100 KB, a paste gone wrong.
double heldMs(const QString& query, bool words)
{
    SearchAllPagesWindow* window = SearchAllPagesWindow::instance();
    window->show();
    (words ? window->Words() : window->Expression())->setChecked(true);
    window->Query()->setText(query);
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(window->Query(), Qt::Key_Return);
    const double held = timer.nsecsElapsed() / 1e6;
    while (window->searching())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return held;
}

void measureSearches(const char* prefix, const QStringList& words, const QStringList& patterns)
{
    std::vector<double> first;
    std::vector<double> all;
    std::vector<double> processor;
    for (const QString& query : words) {
        search(query, true); // the index's pages in the system's cache
        const Search times = search(query, true);
        tell(QStringLiteral("words \"%1\": %2 pages listed, first after %3 ms, all after %4 ms, "
                            "%5 ms of processor time")
                 .arg(query)
                 .arg(times.pages)
                 .arg(times.firstMs, 0, 'f', 1)
                 .arg(times.allMs, 0, 'f', 1)
                 .arg(times.processorMs, 0, 'f', 1));
        first.push_back(times.firstMs);
        all.push_back(times.allMs);
        processor.push_back(times.processorMs);
    }
    report(QByteArray(prefix).append("words_ms").constData(), median(first));
    report(QByteArray(prefix).append("words_p95_ms").constData(), percentile(first, 0.95));
    report(QByteArray(prefix).append("words_all_ms").constData(), median(all));
    report(QByteArray(prefix).append("words_cpu_ms").constData(), median(processor));
    std::vector<double> expressions;
    processor.clear();
    for (const QString& pattern : patterns) {
        search(pattern, false);
        const Search times = search(pattern, false);
        tell(QStringLiteral("expression \"%1\": %2 pages, all after %3 ms, %4 ms of processor "
                            "time")
                 .arg(pattern)
                 .arg(times.pages)
                 .arg(times.allMs, 0, 'f', 1)
                 .arg(times.processorMs, 0, 'f', 1));
        expressions.push_back(times.allMs);
        processor.push_back(times.processorMs);
    }
    if (!expressions.empty()) {
        report(QByteArray(prefix).append("regex_ms").constData(), median(expressions));
        report(QByteArray(prefix).append("regex_cpu_ms").constData(), median(processor));
        report(QByteArray(prefix).append("regex_abandoned_ms").constData(), abandonedMs());
    }
    report(QByteArray(prefix).append("words_100kb_held_ms").constData(),
           heldMs(QStringLiteral("word ").repeated(20000), true));
    report(QByteArray(prefix).append("regex_100kb_held_ms").constData(),
           heldMs(QString(100000, QLatin1Char('q')), false));
}

// A file as both man and the index name it: its folder's links followed, not its own.
QString filePath(const QString& path)
{
    const QFileInfo file(path);
    const QString folder = file.dir().canonicalPath();
    return folder.isEmpty() ? path : folder + QLatin1Char('/') + file.fileName();
}

struct ManK {
    double ms = 0;
    QSet<QString> files;
};

// The files man-db's own full-text search names for each word, and how long each took. Each man
// reads every page's source, so a few run at once.
std::map<QString, ManK> manK(const QStringList& words, int atOnce)
{
    std::map<QString, ManK> found;
    std::vector<std::unique_ptr<QProcess>> running;
    qsizetype next = 0;
    QEventLoop loop;
    std::function<void()> startMore = [&] {
        while (next < words.size() &&
               std::count_if(running.begin(), running.end(), [](const auto& man) {
                   return man->state() != QProcess::NotRunning;
               }) < atOnce) {
            const QString word = words[next++];
            auto man = std::make_unique<QProcess>();
            man->setProcessChannelMode(QProcess::SeparateChannels);
            QProcess* process = man.get();
            auto timer = std::make_shared<QElapsedTimer>();
            QObject::connect(process, &QProcess::finished, &loop, [&, process, word, timer] {
                ManK& result = found[word];
                result.ms = timer->nsecsElapsed() / 1e6;
                for (const QByteArray& line : process->readAllStandardOutput().split('\n'))
                    if (!line.isEmpty())
                        result.files.insert(filePath(QFile::decodeName(line)));
                tell(QStringLiteral("man -K \"%1\" named %2 pages in %3 s")
                         .arg(word)
                         .arg(result.files.size())
                         .arg(result.ms / 1e3, 0, 'f', 1));
                if (found.size() == size_t(words.size()))
                    loop.quit();
                else
                    QTimer::singleShot(0, &loop, startMore);
            });
            timer->start();
            process->start("man", {"-K", "-w", word});
            running.push_back(std::move(man));
        }
    };
    startMore();
    if (!words.isEmpty())
        loop.exec();
    return found;
}

// What the index holds: which texts every file shows, and the texts themselves.
class IndexReader
{
  public:
    IndexReader()
    {
        if (!m_index.open(TextIndex::defaultPath(), TextIndex::Access::Read) ||
            sqlite3_open_v2(QFile::encodeName(TextIndex::defaultPath()).constData(), &m_db,
                            SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            qFatal("cannot read the index");
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT path, text FROM files", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const QString path =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            const bool formatted = sqlite3_column_type(statement, 1) != SQLITE_NULL;
            const qint64 text = sqlite3_column_int64(statement, 1);
            m_textOf.insert(path, formatted ? text : -1);
            if (formatted)
                m_filesOf.insert(text, path);
        }
        sqlite3_finalize(statement);
    }
    ~IndexReader() { sqlite3_close(m_db); }
    // The files of the pages the search finds for the words, as it finds them.
    QSet<QString> filesWith(const QString& words)
    {
        QSet<QString> files;
        const auto count = m_index.textsWithWords(
            find::fulltext::WordQuery(words).asked(), [&](const auto& ranked) {
                const qint64 text = ranked.text;
                for (auto file = m_filesOf.constFind(text);
                     file != m_filesOf.constEnd() && file.key() == text; ++file)
                    files.insert(*file);
                return true;
            });
        if (!count)
            qFatal("cannot search the index: %s", qPrintable(count.error().message));
        return files;
    }
    bool holds(const QString& path) const { return m_textOf.contains(path); }
    // Empty for a file stored without a text.
    QString textOf(const QString& path)
    {
        const qint64 text = m_textOf.value(path, -1);
        return text < 0 ? QString() : m_index.body(text).value_or(std::nullopt).value_or(QString());
    }

  private:
    TextIndex m_index;
    sqlite3* m_db = nullptr;
    QHash<QString, qint64> m_textOf;
    QMultiHash<qint64, QString> m_filesOf;
};

// The page's text as man shows it, without its bold and underline.
QString shownText(const QString& path)
{
    QProcess man;
    man.start("nice", {"-n", "10", "man", "-l", "--", path});
    man.waitForFinished(-1);
    return QString::fromUtf8(man.readAllStandardOutput());
}

// What man -K names for each word, found as man-db finds it (each page's source, uncompressed,
// holding the word in any case, line by line) but over the pages the index holds and read once
// for every word: man -K itself reads every page again for each word, minutes a word on a busy
// machine.
std::map<QString, ManK> manKRule(const QStringList& words)
{
    std::map<QString, ManK> found;
    QElapsedTimer timer;
    timer.start();
    QProcess manpath;
    manpath.start("manpath", {});
    manpath.waitForFinished();
    const std::vector<find::fulltext::PageFile> files = find::fulltext::pageFiles(
        find::fulltext::manFolders(manpath.readAllStandardOutput()), std::atomic_bool(false));
    std::vector<QByteArray> lowered;
    for (const QString& word : words) {
        lowered.push_back(word.toUtf8().toLower());
        found[word];
    }
    for (const auto& file : files) {
        gzFile source = gzopen(QFile::encodeName(file.path).constData(), "rb");
        if (!source)
            continue;
        QByteArray bytes;
        char buffer[65536];
        for (int read; (read = gzread(source, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, read);
        gzclose(source);
        bytes = bytes.toLower();
        for (qsizetype at = 0; at < words.size(); ++at)
            if (bytes.contains(lowered[size_t(at)]))
                found[words[at]].files.insert(filePath(file.path));
    }
    const double each = timer.nsecsElapsed() / 1e6 / std::max<qsizetype>(1, words.size());
    for (auto& [word, named] : found)
        named.ms = each;
    tell(QStringLiteral("man -K's rule over %1 page files: %2 s")
             .arg(files.size())
             .arg(timer.nsecsElapsed() / 1e9, 0, 'f', 1));
    return found;
}

// man -K beside the index for plain words: every page man names that the search does not find,
// with its cause. Only a page whose shown text holds the word as a word, which the search
// does not find, is a real miss.
void compareWithManK(const QStringList& words, bool real)
{
    // Pages whose shown text is read with man to tell a real miss from a word in the source.
    constexpr int mostShownRead = 10;
    IndexReader index;
    const std::map<QString, ManK> named = real ? manK(words, 2) : manKRule(words);
    std::vector<double> times;
    std::map<QString, int> totals;
    for (const QString& word : words) {
        const ManK& man = named.at(word);
        times.push_back(man.ms);
        const QSet<QString> ours = index.filesWith(word);
        const QRegularExpression whole(QStringLiteral("(?<![\\p{L}\\p{N}])%1(?![\\p{L}\\p{N}])")
                                           .arg(QRegularExpression::escape(word)),
                                       QRegularExpression::CaseInsensitiveOption);
        std::map<QString, QStringList> misses;
        int shownRead = 0;
        QStringList sorted(man.files.begin(), man.files.end());
        sorted.sort();
        for (const QString& file : sorted) {
            if (ours.contains(file))
                continue;
            QString cause;
            const QString text = index.textOf(file);
            if (!index.holds(file))
                cause = "not indexed (a folder or section the index does not hold)";
            else if (text.isEmpty())
                cause = "not formatted";
            else if (text.contains(whole))
                cause = "real miss: the indexed text holds the word";
            else if (text.contains(word, Qt::CaseInsensitive))
                cause = "inside longer words only (\"options\" for \"option\")";
            else if (shownRead++ >= mostShownRead)
                cause = "not in the indexed text, man's text not read";
            else if (const QString shown = shownText(file); shown.contains(whole))
                cause = "real miss: man's text holds the word, mandoc's does not";
            else if (shown.contains(word, Qt::CaseInsensitive))
                cause = "inside longer words only in man's text";
            else
                cause = "only in the source (comments, requests, markup), not in the shown text";
            misses[cause].append(QFileInfo(file).fileName());
        }
        int missed = 0;
        for (const auto& [cause, files] : misses) {
            missed += int(files.size());
            totals[cause] += int(files.size());
            const bool real = cause.startsWith("real miss");
            tell(QStringLiteral("  \"%1\": %2 of man's %3: %4%5")
                     .arg(word)
                     .arg(files.size())
                     .arg(cause)
                     .arg((real ? files : files.mid(0, 5)).join(", "))
                     .arg(!real && files.size() > 5 ? ", ..." : ""));
        }
        tell(QStringLiteral("man -K \"%1\": %2 ms, %3 pages; the search finds %4 pages, %5 of "
                            "man's not among them")
                 .arg(word)
                 .arg(man.ms, 0, 'f', 0)
                 .arg(man.files.size())
                 .arg(ours.size())
                 .arg(missed));
        report(QStringLiteral("mank_%1_pages").arg(word).toUtf8().constData(), man.files.size());
        report(QStringLiteral("search_%1_pages").arg(word).toUtf8().constData(), ours.size());
        report(QStringLiteral("mank_%1_not_found").arg(word).toUtf8().constData(), missed);
    }
    int realMisses = 0;
    for (const auto& [cause, count] : totals) {
        tell(QStringLiteral("all words: %1 of man's pages %2").arg(count).arg(cause));
        if (cause.startsWith("real miss"))
            realMisses += count;
    }
    report("mank_words", words.size());
    report("mank_real_misses", realMisses);
    report("mank_ms", median(times));
}

// The text of a page taken from its source, as a search that does not format pages would take
// it: requests and escapes dropped, the text of macros that set words kept.
QString sourceText(const QString& path, int depth = 0)
{
    gzFile file = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return {};
    QByteArray bytes;
    char buffer[65536];
    for (int read; (read = gzread(file, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, read);
    gzclose(file);
    QString text;
    static const QRegularExpression escape(
        QStringLiteral("\\\\(?:f(?:\\[[^\\]]*\\]|\\(..|.)|\\*(?:\\[[^\\]]*\\]|\\(..|.)|"
                       "s[-+]?\\d+|\\(..|\\[[^\\]]*\\]|[&/,%c|^]|(.))"));
    static const QHash<QString, QString> named{
        {"em", "\u2014"}, {"en", "\u2013"}, {"lq", "\u201c"}, {"rq", "\u201d"}, {"aq", "'"},
        {"dq", "\""},     {"bu", "\u00b7"}, {"co", "\u00a9"}, {"hy", "\u2010"}, {"mi", "-"}};
    for (QString line : QString::fromUtf8(bytes).split('\n')) {
        if (line.startsWith(".so ") && depth == 0)
            return sourceText(QFileInfo(path).dir().filePath("../" + line.mid(4).trimmed()),
                              depth + 1);
        if (line.startsWith('.') || line.startsWith('\'')) {
            const qsizetype space = line.indexOf(' ');
            const QString request = line.mid(1, space < 0 ? -1 : space - 1);
            // Macros whose arguments are words of the page.
            static const QSet<QString> setting{"SH", "SS", "B",  "I",  "BR", "RB", "BI", "IB",
                                               "IR", "RI", "SM", "SB", "IP", "TP", "Nm", "Nd",
                                               "Fl", "Ar", "Op", "It", "Sh", "Ss", "Xr", "Dq",
                                               "Ql", "Pa", "Ev", "Cm", "Li", "Em"};
            if (space < 0 || !setting.contains(request))
                continue;
            line = line.mid(space + 1).remove('"');
        }
        QString plain;
        qsizetype from = 0;
        for (auto match = escape.globalMatch(line); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            plain += line.mid(from, found.capturedStart() - from);
            const QString what = found.captured(0);
            if (!found.captured(1).isEmpty())
                plain += found.captured(1) == "-" ? "-" : found.captured(1) == "e" ? "\\" : " ";
            else if (what.startsWith("\\(") && named.contains(what.mid(2)))
                plain += named.value(what.mid(2));
            from = found.capturedEnd();
        }
        text += plain + line.mid(from) + '\n';
    }
    return text;
}

QString collapsed(const QString& text)
{
    return text.simplified();
}

// Formatting by man against taking the text from the sources, on a sample of the pages: the
// time of each, and how much of what man shows the sources' text holds.
void compareSourceWithRendered(int sample)
{
    std::vector<find::fulltext::PageFile> files = find::fulltext::pageFiles(
        find::fulltext::manFolders(qgetenv("MANPATH").isEmpty() ? QByteArray()
                                                                : qgetenv("MANPATH")),
        std::atomic_bool(false));
    if (qEnvironmentVariableIsEmpty("MANPATH")) {
        QProcess manpath;
        manpath.start("manpath", {});
        manpath.waitForFinished();
        files = find::fulltext::pageFiles(
            find::fulltext::manFolders(manpath.readAllStandardOutput()), std::atomic_bool(false));
    }
    std::erase_if(files, [](const auto& file) { return !file.linkTo.isEmpty(); });
    std::mt19937 random(7);
    std::shuffle(files.begin(), files.end(), random);
    files.resize(std::min<size_t>(files.size(), size_t(sample)));

    double manMs = 0;
    double sourceMs = 0;
    double wordsHeld = 0;
    double linesHeld = 0;
    int measured = 0;
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"));
    for (const auto& file : files) {
        QProcess man;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MAN_KEEP_FORMATTING", "1");
        man.setProcessEnvironment(environment);
        QElapsedTimer timer;
        timer.start();
        man.start("man", {"-l", "--", file.path});
        man.waitForFinished(-1);
        manMs += timer.nsecsElapsed() / 1e6;
        const QByteArray output = man.readAllStandardOutput();
        timer.restart();
        const QString source = sourceText(file.path);
        sourceMs += timer.nsecsElapsed() / 1e6;
        QString rendered;
        for (qsizetype i = 0; i < output.size(); ++i)
            if (i + 1 < output.size() && output[i + 1] == '\b')
                ++i;
            else
                rendered += QChar(uchar(output[i]));
        rendered = QString::fromUtf8(rendered.toLatin1());
        const QString body = TextIndex::indexedBody(rendered);
        QSet<QString> shownWords;
        for (auto match = word.globalMatch(body); match.hasNext();)
            shownWords.insert(match.next().captured().toLower());
        QSet<QString> sourceWords;
        for (auto match = word.globalMatch(source); match.hasNext();)
            sourceWords.insert(match.next().captured().toLower());
        if (shownWords.isEmpty())
            continue;
        int held = 0;
        for (const QString& shown : shownWords)
            held += sourceWords.contains(shown);
        wordsHeld += double(held) / shownWords.size();
        const QString flat = collapsed(source);
        int lines = 0;
        int lineHeld = 0;
        const QStringList shownLines = rendered.split('\n');
        for (qsizetype i = 1; i + 1 < shownLines.size(); ++i) // not man's header and footer
            if (const QString line = collapsed(shownLines[i]); line.size() > 20) {
                ++lines;
                lineHeld += flat.contains(line);
            }
        if (lines > 0)
            linesHeld += double(lineHeld) / lines;
        ++measured;
    }
    report("choice_sample_pages", measured);
    report("choice_man_ms_per_page", manMs / std::max(1, int(files.size())));
    report("choice_source_ms_per_page", sourceMs / std::max(1, int(files.size())));
    report("choice_source_words_held_percent", 100 * wordsHeld / std::max(1, measured));
    report("choice_source_lines_held_percent", 100 * linesHeld / std::max(1, measured));
}

// Only the index's build is measured (--build-only).
bool buildOnly = false;
// man -K itself is run for each word, not its rule over the index's pages.
bool realManK = true;

// From the start of a build, how long until the pages found for a query typed at once show the
// page wanted: the list follows the index as it grows, with no key pressed.
class FirstAnswer : public QObject
{
  public:
    FirstAnswer(const QString& query, const QString& page) : m_page(page)
    {
        SearchAllPagesWindow* window = SearchAllPagesWindow::instance();
        window->show();
        window->Words()->setChecked(true);
        window->Query()->setText(query);
        connect(window->hits(), &QAbstractItemModel::rowsInserted, this, &FirstAnswer::look);
        m_timer.start();
        QTest::keyClick(window->Query(), Qt::Key_Return);
    }
    double seconds() const { return m_seconds; }
    int indexed() const { return m_indexed; }

  private:
    void look()
    {
        const find::fulltext::HitList* hits = SearchAllPagesWindow::instance()->hits();
        for (int row = 0; m_seconds < 0 && row < hits->rowCount(); ++row)
            if (hits->data(hits->index(row), find::fulltext::HitList::TitleRole)
                    .toString()
                    .startsWith(m_page)) {
                m_seconds = m_timer.nsecsElapsed() / 1e9;
                m_indexed = IndexUpdate::instance()->progress().indexed;
            }
    }

    QString m_page;
    QElapsedTimer m_timer;
    double m_seconds = -1;
    int m_indexed = 0;
};

void measureIndex(const char* prefix, const QStringList& words, const QStringList& patterns,
                  int manKWords)
{
    // From an empty cache, a reader types SIGPIPE as the build starts.
    std::unique_ptr<FirstAnswer> sigpipe;
    if (!QFileInfo::exists(TextIndex::defaultPath()))
        sigpipe = std::make_unique<FirstAnswer>("SIGPIPE", "signal(7)");
    const double tools = toolsProcessorMs();
    const Update build = update();
    if (sigpipe) {
        report(QByteArray(prefix).append("first_sigpipe_s").constData(), sigpipe->seconds());
        report(QByteArray(prefix).append("first_sigpipe_indexed").constData(), sigpipe->indexed());
        sigpipe.reset();
    }
    report(QByteArray(prefix).append("index_build_tools_cpu_s").constData(),
           (toolsProcessorMs() - tools) / 1e3);
    report(QByteArray(prefix).append("index_build_s").constData(), build.seconds);
    report(QByteArray(prefix).append("index_pages").constData(), build.total);
    report(QByteArray(prefix).append("index_pages_per_s").constData(),
           build.total / std::max(build.seconds, 1e-9));
    report(QByteArray(prefix).append("index_build_cpu_s").constData(), build.processorMs / 1e3);
    report(QByteArray(prefix).append("index_build_peak_rss_mb").constData(), residentMb("VmHWM:"));
    report(QByteArray(prefix).append("index_formatted_by_man").constData(),
           IndexUpdate::instance()->progress().formattedByMan);
    report(QByteArray(prefix).append("index_unformatted").constData(),
           IndexUpdate::instance()->progress().unformatted);
    if (buildOnly)
        return;
    std::vector<double> updates;
    std::vector<double> processor;
    for (int i = 0; i < 5; ++i) {
        const Update again = update();
        updates.push_back(again.seconds * 1000);
        processor.push_back(again.processorMs);
    }
    report(QByteArray(prefix).append("index_update_ms").constData(), median(updates));
    report(QByteArray(prefix).append("index_update_cpu_ms").constData(), median(processor));
    report(QByteArray(prefix).append("index_mb").constData(), indexMb());
    measureSearches(prefix, words, patterns);
    compareWithManK(words.mid(0, manKWords), realManK);
}

// Many small pages, formatted and indexed by the same update as the installed ones: the build,
// the update that finds nothing changed, the searches, and the window's memory with every page
// found listed.
void measureScale(const QString& manpath, int count)
{
    writePages(manpath, count, 80, 11);
    Vocabulary vocabulary(11);
    const double tools = toolsProcessorMs();
    const Update build = update();
    report("scale_pages", build.total);
    report("scale_index_build_s", build.seconds);
    report("scale_index_pages_per_s", build.total / std::max(build.seconds, 1e-9));
    report("scale_index_build_tools_cpu_s", (toolsProcessorMs() - tools) / 1e3);
    report("scale_index_build_cpu_s", build.processorMs / 1e3);
    report("scale_index_build_peak_rss_mb", residentMb("VmHWM:"));
    report("scale_index_unformatted", IndexUpdate::instance()->progress().unformatted);
    report("scale_index_mb", indexMb());
    // Every page found, before other searches: the window lists them all. With an index kept
    // from an earlier run, the build above found nothing to do, as a program started anew does.
    report("scale_rss_before_listing_mb", residentMb("VmRSS:"));
    search("^NAME$", false);
    report("scale_window_found", SearchAllPagesWindow::instance()->hits()->rowCount());
    report("scale_window_rss_mb", residentMb("VmRSS:"));
    std::vector<double> updates;
    std::vector<double> processor;
    for (int i = 0; i < 3; ++i) {
        const Update again = update();
        updates.push_back(again.seconds * 1000);
        processor.push_back(again.processorMs);
    }
    report("scale_index_update_ms", median(updates));
    report("scale_index_update_cpu_ms", median(processor));
    measureSearches("scale_search_",
                    {vocabulary.word(3), vocabulary.word(300), vocabulary.word(4000),
                     vocabulary.word(3) + ' ' + vocabulary.word(40)},
                    {vocabulary.word(4000), "^NAME$", "\\b" + vocabulary.word(5) + "[a-z]+"});
    report("scale_peak_rss_mb", residentMb("VmHWM:"));
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C.UTF-8");
    QTemporaryDir cache;
    QTemporaryDir pages;
    App app(argc, argv);
    app.startUp();
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({"pages", "Pages the benchmark makes.", "count", "300"});
    options.addOption({"system", "Measure on the system's own pages (MANPATH as set)."});
    options.addOption(
        {"cache", "Cache folder to keep the system's index in between runs.", "folder"});
    options.addOption(
        {"sample", "Pages of the system formatted to compare with their sources.", "count", "200"});
    options.addOption({"scale", "Measure on this many small pages instead.", "count"});
    options.addOption({"build-only", "Measure the index's build alone."});
    options.addOption({"man-k-rule", "Find what man -K names by its rule, over the pages the index "
                                     "holds, rather than run it for each word (most of a minute a "
                                     "word)."});
    options.addOption(
        {"mank", "Words of the system's compared with man -K (all by default).", "count"});
    options.process(app);
    buildOnly = options.isSet("build-only");
    realManK = !options.isSet("man-k-rule");

    const QString cacheFolder = options.isSet("cache") ? options.value("cache") : cache.path();
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheFolder));
    tell("index: " + TextIndex::defaultPath());
    report("cores", QThread::idealThreadCount());

    if (options.isSet("scale")) {
        // Kept beside a kept index, so that a second run finds its pages unchanged.
        const QString folder =
            options.isSet("cache") ? cacheFolder + QStringLiteral("/scale-pages") : pages.path();
        qputenv("MANPATH", QFile::encodeName(folder));
        measureScale(folder, options.value("scale").toInt());
        return 0;
    }
    if (options.isSet("system")) {
        if (!buildOnly)
            compareSourceWithRendered(options.value("sample").toInt());
        // Plain words from the commonest to the rarest, then words together.
        const QStringList plain{
            "file",    "directory", "option",   "process",  "signal",  "memory",    "thread",
            "socket",  "printf",    "locale",   "terminal", "timeout", "namespace", "pipe",
            "daemon",  "checksum",  "hostname", "symlink",  "mutex",   "errno",     "inotify",
            "SIGPIPE", "fstab",     "epoll",    "cgroup",   "seccomp", "xattr",     "keyring",
            "quota",   "tarball",   "zebra",    "kerning"};
        measureIndex("search_", plain + QStringList{"socket option", "exit status"},
                     {"zebra", "[Ss]ocket\\(", "\\b[A-Z]{4,}_[A-Z]{4,}\\b", "^ +-[a-z], --[a-z]+"},
                     options.isSet("mank") ? options.value("mank").toInt() : int(plain.size()));
        return 0;
    }
    qputenv("MANPATH", QFile::encodeName(pages.path()));
    writePages(pages.path(), options.value("pages").toInt(), 600, 5);
    Vocabulary vocabulary(5);
    const QStringList words{vocabulary.word(2), vocabulary.word(60), vocabulary.word(600),
                            vocabulary.word(2) + ' ' + vocabulary.word(30)};
    measureIndex("search_fixture_", words,
                 {vocabulary.word(600), "\\b" + vocabulary.word(5) + "[a-z]+", "^ +--[a-z]{12,}$"},
                 3);
    return 0;
}
