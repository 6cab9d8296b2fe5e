// Measures Tarvelle's real windows, offscreen, on a large page it makes itself.
// Prints one figure per line: "name value".

#include "app/App.h"
#include "commands/CommandLines.h"
#include "find/findwindow.h"
#include "pages/allpages/AllPagesWindow.h"
#include "pages/contents/PageOutline.h"
#include "pages/contents/SourceTerms.h"
#include "pages/mainWindow.h"
#include "pages/navigation/InstalledPages.h"
#include "pages/navigation/PageOffers.h"
#include "pages/view/PageDecoder.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <pcre2.h>
#include <sys/resource.h>

using app::App;
using find::findwindow;
using pages::mainWindow;
using pages::text::PageArea;

namespace
{

constexpr int repeats = 5;

// The contents of bash(1), as the window makes them: from man's output while the page arrives,
// and from the page's source (read as it arrives, each term then found in the page); the
// fastest of a few runs, in milliseconds; -1 without the page.
double contentsMs()
{
    QProcess man;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MAN_KEEP_FORMATTING", "1");
    man.setProcessEnvironment(environment);
    man.start("man", {"bash"});
    if (!man.waitForFinished(60000) || man.exitCode() != 0)
        return -1;
    pages::view::PageDecoder decoder;
    decoder.feed(man.readAllStandardOutput());
    const pages::text::Page page = decoder.finish();
    QProcess source;
    source.start("man", {"-w", "bash"});
    source.waitForFinished(60000);
    const QString file = QString::fromLocal8Bit(source.readAllStandardOutput()).trimmed();
    source.start("man", {"--recode=UTF-8", "-l", "--", file});
    if (!source.waitForFinished(60000) || source.exitCode() != 0)
        return -1;
    const QByteArray roff = source.readAllStandardOutput();
    double best = -1;
    for (int run = 0; run < repeats; ++run) {
        QElapsedTimer clock;
        clock.start();
        pages::contents::PageOutline outline;
        outline.take(0, page.text, page.emphasis);
        pages::contents::SourceTerms terms;
        terms.take(roff);
        terms.finish();
        outline.place(terms.terms());
        if (!outline.fromSource())
            return -1;
        const double ms = clock.nsecsElapsed() / 1e6;
        if (outline.entries().empty())
            return -1;
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

// A deterministic page of roughly `kilobytes` once formatted, in a MANPATH of its own.
void writePage(const QString& manpath, const QString& name, int kilobytes)
{
    QDir(manpath).mkpath("man1");
    QFile file(QDir(manpath).filePath("man1/" + name + ".1"));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the benchmark page");
    QTextStream out(&file);
    const QStringList words{"the",    "manual", "page",  "option", "value",   "file",   "system",
                            "prints", "reads",  "when",  "given",  "default", "output", "entry",
                            "mode",   "user",   "error", "status", "index",   "zebra"};
    quint32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    out << ".TH " << name.toUpper() << " 1 2026-12-01 Bench Bench\n.SH NAME\n"
        << name << " \\- benchmark page\n";
    qint64 written = 0;
    for (int section = 0; written < qint64(kilobytes) * 1024; ++section) {
        out << ".SH SECTION " << section << "\n";
        for (int paragraph = 0; paragraph < 8; ++paragraph) {
            out << ".PP\n";
            for (int word = 0; word < 60; ++word) {
                const QString& chosen = words[next() % 14 == 0 ? 19 : next() % 19];
                out << chosen << ((word % 12 == 11) ? "\n" : " ");
                written += chosen.size() + 2; // indentation and justification add about this
            }
            out << "\n";
        }
    }
}

template <class F> double bestMilliseconds(F&& work)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

void report(const char* name, double value)
{
    std::printf("%s %.2f\n", name, value);
    std::fflush(stdout);
}

struct ViewTimes {
    double firstScreenMs = 0; // from the press to the top of the page painted
    double completeMs = 0;    // from the press to the whole page in the document, painted
    double longestGapMs = 0;  // the longest time a 1 ms timer went unserved meanwhile
    double manMs = 0;         // the floor: man alone, as View runs it
};

// One press of View, followed as the window's user would see it.
ViewTimes viewOnce(mainWindow* window, const QString& name)
{
    window->ManPageField()->setText(name);
    ViewTimes times;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        times.longestGapMs = std::max(times.longestGapMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    PageArea* area = window->editarea();
    const QTextDocument* earlier = area->document();
    QElapsedTimer timer;
    ticker.start();
    sinceTick.start();
    timer.start();
    window->PushButton1()->click();
    while (window->viewing()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (times.firstScreenMs == 0 && area->document() != earlier &&
            area->document()->characterCount() > 1) {
            area->viewport()->repaint();
            times.firstScreenMs = timer.nsecsElapsed() / 1e6;
        }
    }
    area->viewport()->repaint();
    times.completeMs = timer.nsecsElapsed() / 1e6;
    if (times.firstScreenMs == 0)
        times.firstScreenMs = times.completeMs;
    ticker.stop();
    return times;
}

// The floor of View's ratios: the very command View runs (kept formatting, the window's width),
// its output and error output read through a pipe to the end and dropped.
double manOnce(const mainWindow* window, const QString& name)
{
    const commands::Command command = commands::pageCommand(name, window->manWidth());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("MANOPT");
    for (const auto& [variable, value] : command.environment)
        environment.insert(variable, value);
    QElapsedTimer timer;
    timer.start();
    QProcess man;
    man.setProcessEnvironment(environment);
    man.setProcessChannelMode(QProcess::MergedChannels);
    man.setStandardInputFile(QProcess::nullDevice());
    man.start(command.program, command.arguments);
    while (man.waitForReadyRead(-1))
        man.readAll();
    man.waitForFinished(-1);
    man.readAll();
    return timer.nsecsElapsed() / 1e6;
}

// Views of a page taken in turns with its floor, so that the machine's ups and downs fall on
// both; the best of each.
ViewTimes viewPage(mainWindow* window, const QString& name)
{
    ViewTimes best{1e300, 1e300, 0, 1e300};
    for (int i = 0; i < repeats; ++i) {
        const ViewTimes times = viewOnce(window, name);
        best.firstScreenMs = std::min(best.firstScreenMs, times.firstScreenMs);
        best.completeMs = std::min(best.completeMs, times.completeMs);
        best.longestGapMs = std::max(best.longestGapMs, times.longestGapMs);
        best.manMs = std::min(best.manMs, manOnce(window, name));
    }
    return best;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// What a View adds to man's own time before a small page is on the screen: medians of runs
// taken in turns, so that the machine's ups and downs fall on both.
double viewAdded(mainWindow* window, const QString& name)
{
    std::vector<double> views;
    std::vector<double> mans;
    for (int i = 0; i < 31; ++i) {
        views.push_back(viewOnce(window, name).firstScreenMs);
        mans.push_back(manOnce(window, name));
    }
    return median(views) - median(mans);
}

// Start-up of a program that shows a window, in fresh processes: this one with --startup-of
// tarvelle and with --startup-of empty, taken in turns so that the machine's ups and downs fall
// on both; the medians.
std::pair<double, double> startupMs(const QString& platform)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", platform);
    const auto once = [&environment](const char* what) {
        QProcess self;
        self.setProcessEnvironment(environment);
        self.start(QCoreApplication::applicationFilePath(), {"--startup-of", what});
        self.waitForFinished(-1);
        return self.readAllStandardOutput().trimmed().toDouble();
    };
    std::vector<double> tarvelle;
    std::vector<double> empty;
    for (int i = 0; i < 15; ++i) {
        tarvelle.push_back(once("tarvelle"));
        empty.push_back(once("empty"));
    }
    return {median(tarvelle), median(empty)};
}

// Run in a fresh process: from the start of main to the window on the screen.
int measureStartup(int argc, char* argv[], const QString& what, const QElapsedTimer& sinceMain)
{
    if (what == QLatin1String("empty")) {
        QApplication app(argc, argv);
        QMainWindow window;
        window.resize(800, 600);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        std::printf("%.3f\n", sinceMain.nsecsElapsed() / 1e6);
        return 0;
    }
    App app(argc, argv);
    app.startUp();
    if (!QTest::qWaitForWindowExposed(mainWindow::instance()))
        return 1;
    std::printf("%.3f\n", sinceMain.nsecsElapsed() / 1e6);
    return 0;
}

// The same scan QRegularExpression made in Tarvelle 1.0.
double bareScan(const QString& text, const QString& pattern)
{
    const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
    qsizetype count = 0;
    const double ms = bestMilliseconds([&] {
        for (auto it = expression.globalMatch(text); it.hasNext();)
            count += it.next().capturedLength();
    });
    return count >= 0 ? ms : 0;
}

// The engine alone: PCRE2 with JIT, one match-data block reused, every match visited.
double engineScan(const QString& text, const QString& pattern)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()),
                                           PCRE2_SIZE(pattern.size()), PCRE2_UTF | PCRE2_MULTILINE,
                                           &error, &offset, nullptr);
    pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(code, nullptr);
    const auto* subject = reinterpret_cast<PCRE2_SPTR16>(text.utf16());
    qsizetype count = 0;
    const double ms = bestMilliseconds([&] {
        PCRE2_SIZE at = 0;
        uint32_t options = 0;
        while (pcre2_match_16(code, subject, PCRE2_SIZE(text.size()), at, options, data, nullptr) >
               0) {
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(data);
            count += qsizetype(ovector[1] - ovector[0]);
            at = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
            options = PCRE2_NO_UTF_CHECK;
        }
    });
    pcre2_match_data_free_16(data);
    pcre2_code_free_16(code);
    return count >= 0 ? ms : 0;
}

// Presses Find and waits until the search has ended and its result is painted.
double findOnce(mainWindow* window, const QString& pattern)
{
    window->FindFind_Action();
    const QPointer<findwindow> finder = findwindow::instance();
    finder->Search()->setText(pattern);
    QElapsedTimer timer;
    timer.start();
    finder->PushButton1()->click();
    while (finder && finder->searching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window->editarea()->viewport()->repaint();
    const double ms = timer.nsecsElapsed() / 1e6;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

double findPress(mainWindow* window, const QString& pattern)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        best = std::min(best, findOnce(window, pattern));
        if (window->editarea()->matches().empty() && pattern != "")
            qFatal("the search found nothing");
    }
    return best;
}

// The longest time the event loop went without serving a 1 ms timer while a pattern that never
// matches is searched for, and how long the search went on using the processor after its window
// was closed.
std::pair<double, double> findFreeze(mainWindow* window, const QString& pattern, int forMs)
{
    window->FindFind_Action();
    const QPointer<findwindow> finder = findwindow::instance();
    finder->Search()->setText(pattern);
    QElapsedTimer sinceTick;
    double longestGap = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    ticker.start();
    sinceTick.start();
    finder->PushButton1()->click();
    QTest::qWait(forMs);
    ticker.stop();
    if (!finder || !finder->searching())
        qFatal("the search ended early");

    const auto processCpuMs = [] {
        timespec process{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process);
        return process.tv_sec * 1e3 + process.tv_nsec / 1e6;
    };
    QElapsedTimer afterClose;
    afterClose.start();
    finder->close();
    // The process's CPU time stops growing once the abandoned search has stopped.
    double before = processCpuMs();
    double stoppedAfter = 0;
    for (int i = 0; i < 200; ++i) {
        QTest::qWait(10);
        const double now = processCpuMs();
        if (now - before < 2) {
            stoppedAfter = afterClose.nsecsElapsed() / 1e6;
            break;
        }
        before = now;
    }
    return {longestGap, stoppedAfter};
}

// The processor time of the calling thread.
double threadCpuMs()
{
    timespec thread{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread);
    return thread.tv_sec * 1e3 + thread.tv_nsec / 1e6;
}

// The process's resident memory now.
double residentMb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line; !(line = status.readLine()).isEmpty();)
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

struct IndexLoad {
    double ms = 0;    // from load() to loaded()
    double guiMs = 0; // the processor time of the GUI thread meanwhile
    int pages = 0;    // pages in the index
    double mb = 0;    // what the loaded index holds
    double rssMb = 0; // how much more memory the process holds once it has loaded
};

// Reads this system's own index of pages, as the window does.
IndexLoad indexLoad()
{
    const auto installed = std::make_unique<pages::navigation::InstalledPages>();
    QTest::qWait(100);
    const double before = residentMb();
    QSignalSpy loaded(installed.get(), &pages::navigation::InstalledPages::loaded);
    const double cpuBefore = threadCpuMs();
    QElapsedTimer timer;
    timer.start();
    installed->load();
    if (!loaded.wait(120000))
        qFatal("the index was not read");
    const double ms = timer.nsecsElapsed() / 1e6;
    const double guiMs = threadCpuMs() - cpuBefore;
    QTest::qWait(100);
    return {ms, guiMs, installed->size(), installed->table().bytes() / 1048576.0,
            residentMb() - before};
}

// Presses of Find with one pattern on the shown page: the median and the 95th percentile.
std::pair<double, double> findPresses(mainWindow* window, const QString& pattern, int presses)
{
    std::vector<double> times;
    for (int i = 0; i < presses; ++i)
        times.push_back(findOnce(window, pattern));
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[size_t(std::ceil(times.size() * 0.95)) - 1]};
}

// An index of made-up pages as man-db lists them.
QByteArray madeUpListing(int pages)
{
    const QStringList syllables{"ab", "cur", "do", "fi", "get", "ho",  "ix", "ka", "lo", "man",
                                "no", "pri", "qu", "ro", "se",  "tar", "ul", "vi", "wo", "zy"};
    const QStringList words{"print", "list", "file", "system", "control", "format", "manual",
                            "user",  "the",  "of",   "and",    "library", "call",   "device"};
    quint32 seed = 4242;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    QByteArray listing;
    for (int page = 0; page < pages; ++page) {
        QString name;
        for (int part = 0, parts = 2 + int(next() % 3); part < parts; ++part)
            name += syllables[int(next() % syllables.size())];
        QStringList description;
        for (int word = 0; word < 6; ++word)
            description.append(words[int(next() % words.size())]);
        listing += QStringLiteral("%1 (%2) - %3\n")
                       .arg(name, QString::number(1 + next() % 8), description.join(' '))
                       .toUtf8();
    }
    return listing;
}

struct Keystroke {
    double ms = 0;    // the longest a keystroke waited
    double cpuMs = 0; // the most processor time one took, which other programs do not inflate
};

// Words typed letter by letter into field; settle brings what a keystroke changed onto the
// screen.
template <class Settle> Keystroke worstKeystroke(QLineEdit* field, Settle settle)
{
    Keystroke worst;
    for (const char* typed : {"tarmanpri", "zzqx", "a", "list print", "3 curdo"}) {
        field->clear();
        settle();
        for (const char* letter = typed; *letter; ++letter) {
            const double cpuBefore = threadCpuMs();
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(field, *letter);
            settle();
            worst.ms = std::max(worst.ms, timer.nsecsElapsed() / 1e6);
            worst.cpuMs = std::max(worst.cpuMs, threadCpuMs() - cpuBefore);
        }
    }
    return worst;
}

// The longest a keystroke in the page field waits for its offers (filtering, the offers' model
// and the list), with an index of 25,000 made-up pages.
double completeKeystroke()
{
    // The offers open under the field, in the widget that holds it.
    QWidget holder;
    holder.resize(800, 600);
    auto* field = new QLineEdit(&holder);
    field->setGeometry(223, 38, 200, 32);
    pages::navigation::InstalledPages installed;
    installed.readListing(madeUpListing(25000));
    new pages::navigation::PageOffers(field, &installed);
    holder.show();
    if (!QTest::qWaitForWindowExposed(&holder))
        qFatal("the field did not appear");
    return worstKeystroke(field, [] {}).ms;
}

// The longest a keystroke in the all-pages window's filter takes until the list is laid out and
// painted again, with an index of made-up pages.
Keystroke filterKeystroke(int pages)
{
    pages::navigation::InstalledPages installed;
    installed.readListing(madeUpListing(pages));
    pages::allpages::AllPagesWindow window(&installed, nullptr);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the all-pages window did not appear");
    return worstKeystroke(window.filterField(), [&window] {
        QCoreApplication::processEvents();
        window.list()->viewport()->repaint();
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    // Start-up is measured on the X display when there is one, as a user starts the program;
    // the rest runs offscreen unless told otherwise.
    const QString startupPlatform =
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? qEnvironmentVariable("QT_QPA_PLATFORM")
        : !qEnvironmentVariableIsEmpty("DISPLAY")       ? QStringLiteral("xcb")
                                                        : QStringLiteral("offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && qstrcmp(argv[1], "--startup-of") == 0)
        return measureStartup(argc, argv, QString::fromLatin1(argv[2]), sinceMain);
    QTemporaryDir manpath;
    qputenv("LC_ALL", "C.UTF-8");

    App app(argc, argv);
    app.startUp();
    mainWindow* window = mainWindow::instance();
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("the main window did not appear");

    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({"size-kb", "Size of the page for the ratios.", "kilobytes", "1024"});
    options.addOption({"peak-kb", "Size of the page for peak memory.", "kilobytes", "5120"});
    options.addOption({"view-only",
                       "Only view this page once, as man finds it, and tell the "
                       "View's figures and the peak memory.",
                       "page"});
    options.addOption({"contents-only", "Only tell contents_ms, the contents of bash(1)."});
    options.process(app);
    if (options.isSet("contents-only")) {
        report("contents_ms", contentsMs());
        return 0;
    }
    if (options.isSet("view-only")) {
        qputenv("MANPATH", qgetenv("TARVELLE_BENCH_MANPATH"));
        const ViewTimes times = viewOnce(window, options.value("view-only"));
        report("view_first_screen_ms", times.firstScreenMs);
        report("view_complete_ms", times.completeMs);
        report("view_freeze_ms", times.longestGapMs);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("page_kb %.0f\n", window->editarea()->text().toUtf8().size() / 1024.0);
        report("peak_rss_mb", usage.ru_maxrss / 1024.0);
        return 0;
    }

    // The system's own index, read as the window reads it, before MANPATH names the bench's pages.
    const IndexLoad index = indexLoad();
    const double contents = contentsMs();
    qputenv("MANPATH", QFile::encodeName(manpath.path()));

    writePage(manpath.path(), "tarvbench", options.value("size-kb").toInt());
    writePage(manpath.path(), "tarvpeak", options.value("peak-kb").toInt());
    writePage(manpath.path(), "tarvsmall", 4);

    const auto [startup, startupEmpty] = startupMs(startupPlatform);
    std::printf("startup_platform %s\n", qPrintable(startupPlatform));
    report("startup_ms", startup);
    report("startup_empty_window_ms", startupEmpty);
    report("startup_ratio", startup / startupEmpty);
    report("view_added_ms", viewAdded(window, "tarvsmall"));

    const ViewTimes view = viewPage(window, "tarvbench");
    const QString text = window->editarea()->text();
    std::printf("page_kb %.0f\n", text.toUtf8().size() / 1024.0);

    report("complete_keystroke_ms", completeKeystroke());
    const Keystroke filter = filterKeystroke(25000);
    const Keystroke filter100k = filterKeystroke(100000);
    report("index_filter_ms", filter.ms);
    report("index_filter_cpu_ms", filter.cpuMs);
    report("index_filter_100k_ms", filter100k.ms);
    report("index_filter_100k_cpu_ms", filter100k.cpuMs);
    report("view_ms", view.completeMs);
    report("view_man_ms", view.manMs);
    report("view_ratio", view.completeMs / view.manMs);
    std::printf("view_emphasis_ranges %zu\n", window->editarea()->emphasis().size());
    const QList<QPair<const char*, QString>> patterns{
        {"find_e", "e"}, {"find_dot", "."}, {"find_rare", "zebra"}};
    for (const auto& [name, pattern] : patterns) {
        const double scan = bareScan(text, pattern);
        const double press = findPress(window, pattern);
        report(QByteArray(name).append("_ms").constData(), press);
        report(QByteArray(name).append("_scan_ms").constData(), scan);
        report(QByteArray(name).append("_ratio").constData(), press / scan);
    }
    const double engine = engineScan(text, ".");
    report("find_dot_engine_ms", engine);
    report("find_dot_engine_ratio", findPress(window, ".") / engine);
    const auto [freeze, stopped] = findFreeze(window, "(.{0,40}){3}[\\x01\\x02]", 3000);
    report("find_freeze_ms", freeze);
    report("find_abandoned_stops_ms", stopped);

    const ViewTimes viewBig = viewPage(window, "tarvpeak");
    report("view_big_ms", viewBig.completeMs);
    report("view_big_man_ms", viewBig.manMs);
    report("view_big_ratio", viewBig.completeMs / viewBig.manMs);
    report("view_first_screen_ms", viewBig.firstScreenMs);
    report("view_first_screen_ratio", viewBig.firstScreenMs / viewBig.manMs);
    report("view_freeze_ms", viewBig.longestGapMs);
    report("contents_ms", contents);
    report("index_load_ms", index.ms);
    report("index_gui_ms", index.guiMs);
    std::printf("index_pages %d\n", index.pages);
    report("index_mb", index.mb);
    report("index_rss_mb", index.rssMb);
    const auto [findMedian, findP95] = findPresses(window, "e", 30);
    report("find_press_median_ms", findMedian);
    report("find_press_p95_ms", findP95);
    findPress(window, ".");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_page_kb %.0f\n", window->editarea()->text().toUtf8().size() / 1024.0);
    report("peak_rss_mb", usage.ru_maxrss / 1024.0);
    return 0;
}
