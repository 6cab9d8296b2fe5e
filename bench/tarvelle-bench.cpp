// Measures Tarvelle's real windows, offscreen, on a large page it makes itself.
// Prints one figure per line: "name value".

#include "app/App.h"
#include "find/MatchColours.h"
#include "find/MatchSearch.h"
#include "find/findwindow.h"
#include "pages/mainWindow.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace
{

constexpr int repeats = 5;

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

double viewPage(mainWindow* window, const QString& name)
{
    window->ManPageField()->setText(name);
    return bestMilliseconds([&] {
        window->PushButton1()->click();
        window->editarea()->viewport()->repaint();
    });
}

double manAlone(const QString& name, const QString& file)
{
    return bestMilliseconds([&] {
        QProcess man;
        man.setProcessChannelMode(QProcess::MergedChannels);
        man.setStandardOutputFile(file);
        man.start("man", {"--", name});
        man.waitForFinished(-1);
    });
}

double bareScan(const QString& text, const QString& pattern)
{
    const QRegularExpression expression(pattern, find::patternOptions);
    qsizetype count = 0;
    const double ms = bestMilliseconds([&] {
        for (auto it = expression.globalMatch(text); it.hasNext();)
            count += it.next().capturedLength();
    });
    return count >= 0 ? ms : 0;
}

double findPress(mainWindow* window, const QString& pattern)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        window->FindFind_Action();
        findwindow* finder = findwindow::instance();
        finder->Search()->setText(pattern);
        QElapsedTimer timer;
        timer.start();
        finder->PushButton1()->click();
        window->editarea()->viewport()->repaint();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        if (find::MatchColours::of(window->editarea())->ranges().empty() && pattern != "")
            qFatal("the search found nothing");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir manpath;
    qputenv("MANPATH", QFile::encodeName(manpath.path()));
    qputenv("LC_ALL", "C.UTF-8");

    QElapsedTimer startup;
    startup.start();
    App app(argc, argv);
    app.startUp();
    mainWindow* window = mainWindow::instance();
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("the main window did not appear");
    const double startupMs = startup.nsecsElapsed() / 1e6;

    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({"size-kb", "Size of the page for the ratios.", "kilobytes", "1024"});
    options.addOption({"peak-kb", "Size of the page for peak memory.", "kilobytes", "5120"});
    options.process(app);

    writePage(manpath.path(), "tarvbench", options.value("size-kb").toInt());
    writePage(manpath.path(), "tarvpeak", options.value("peak-kb").toInt());

    const double view = viewPage(window, "tarvbench");
    const double man = manAlone("tarvbench", manpath.filePath("alone.txt"));
    const QString text = window->editarea()->toPlainText();
    std::printf("page_kb %.0f\n", text.toUtf8().size() / 1024.0);

    report("startup_ms", startupMs);
    report("view_ms", view);
    report("view_ratio", view / man);
    const QList<QPair<const char*, QString>> patterns{
        {"find_e", "e"}, {"find_dot", "."}, {"find_rare", "zebra"}};
    for (const auto& [name, pattern] : patterns) {
        const double scan = bareScan(text, pattern);
        const double press = findPress(window, pattern);
        report(QByteArray(name).append("_ms").constData(), press);
        report(QByteArray(name).append("_scan_ms").constData(), scan);
        report(QByteArray(name).append("_ratio").constData(), press / scan);
    }

    window->ManPageField()->setText("tarvpeak");
    window->PushButton1()->click();
    findPress(window, ".");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_page_kb %.0f\n", window->editarea()->toPlainText().toUtf8().size() / 1024.0);
    report("peak_rss_mb", usage.ru_maxrss / 1024.0);
    return 0;
}
