// How well the contents know what this machine's installed pages define. Goes over the pages
// of sections 1 to 8 in the folders `manpath` names (a sample of the large generated families,
// and of the rest when --pages asks for fewer), has man format each at 80 columns and hand over
// its source, and prints, for the terms the sources define, the share that are entries and the
// share that "#term" opens on their defining line, and the share of entries that are neither a
// heading nor a defined term. One figure a line: "name value".

#include "pages/contents/PageOutline.h"
#include "pages/contents/SourceTerms.h"
#include "pages/view/PageDecoder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using pages::contents::PageOutline;
using pages::contents::SourceTerms;

namespace
{

// A family of generated pages (gcloud-*, say) larger than this is sampled.
constexpr int familyKept = 10;
constexpr int familyLarge = 50;

QStringList installedPages()
{
    QProcess manpath;
    manpath.start("manpath", {});
    manpath.waitForFinished(10000);
    QStringList files;
    for (const QString& folder : QString::fromLocal8Bit(manpath.readAllStandardOutput())
                                     .trimmed()
                                     .split(':', Qt::SkipEmptyParts))
        for (int section = 1; section <= 8; ++section) {
            QDirIterator pages(QDir(folder).filePath(QString("man%1").arg(section)), QDir::Files);
            while (pages.hasNext()) {
                const QFileInfo page(pages.next());
                if (!page.isSymLink()) // another name of a page counted once
                    files.append(page.filePath());
            }
        }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

QString familyOf(const QString& file)
{
    const QString name = QFileInfo(file).fileName();
    const qsizetype end = name.indexOf(QRegularExpression("[-_.]"));
    return QFileInfo(file).dir().dirName() + '/' + name.left(end);
}

QStringList sample(const QStringList& files, int most)
{
    QMap<QString, QStringList> families;
    for (const QString& file : files)
        families[familyOf(file)].append(file);
    QStringList kept;
    for (const QStringList& family : families) {
        if (family.size() <= familyLarge) {
            kept += family;
            continue;
        }
        for (int i = 0; i < familyKept; ++i)
            kept.append(family[i * family.size() / familyKept]);
    }
    std::sort(kept.begin(), kept.end());
    if (most <= 0 || kept.size() <= most)
        return kept;
    QStringList spread;
    for (int i = 0; i < most; ++i)
        spread.append(kept[qsizetype(i) * kept.size() / most]);
    return spread;
}

struct Figures {
    qint64 pages = 0, withoutSource = 0, aliases = 0;
    qint64 terms = 0, termsEntries = 0;
    qint64 addresses = 0, addressesLand = 0;
    qint64 entries = 0, entriesNeither = 0;
};

// The word an address names a term by: its first, without a comma after it ("-R, --recursive"
// is "-R"); a heading whole.
QString addressOf(const SourceTerms::Term& term)
{
    if (term.level != SourceTerms::Level::Item)
        return term.text;
    QString word = term.text.section(' ', 0, 0);
    while (word.size() > 1 &&
           (word.endsWith(',') || word.endsWith(';') || word.endsWith('.') || word.endsWith(':')))
        word.chop(1);
    return word;
}

// What the layout shows at an entry's line: a heading at the margin, or a term at the start of
// a paragraph (after a blank line or a line at another indent), right below another term (tags
// stacked with .TQ or .PD 0), or with its text below it further in or beside it at a tab stop.
bool looksDefined(const pages::text::Page& page, const PageOutline& outline, size_t index)
{
    const PageOutline::Entry& entry = outline.entries()[index];
    const auto indentAt = [&page](int start) {
        int at = start;
        while (at < page.text.size() && page.text[at] == ' ')
            ++at;
        return at - start;
    };
    const int indent = indentAt(entry.position);
    if (entry.level == PageOutline::Level::Section)
        return indent == 0;
    if (entry.position == 0)
        return true;
    const int previous = int(page.text.lastIndexOf('\n', entry.position - 2)) + 1;
    const bool blank = page.text.indexOf('\n', previous) == previous + indentAt(previous);
    // Its text below it, further in, or beside it at a tab stop.
    const int next = int(page.text.indexOf('\n', entry.position)) + 1;
    const bool textBelow =
        next > 0 && next < page.text.size() && page.text[next] != '\n' && indentAt(next) > indent;
    const bool textBeside =
        page.text.mid(entry.position + indent + entry.title.size(), 2) == QLatin1String("  ");
    return blank || indentAt(previous) != indent || textBelow || textBeside ||
           (index > 0 && outline.entries()[index - 1].position == previous);
}

bool showing = false;

void measure(const pages::text::Page& page, const QByteArray& source, Figures& figures)
{
    SourceTerms terms;
    terms.take(source);
    terms.finish();
    PageOutline outline;
    outline.take(0, page.text, page.emphasis);
    outline.place(terms.terms());
    const auto& defined = terms.terms();
    std::vector<bool> entered(defined.size(), false);
    for (size_t index = 0; index < outline.entries().size(); ++index) {
        const PageOutline::Entry& entry = outline.entries()[index];
        ++figures.entries;
        if (entry.term >= 0)
            entered[size_t(entry.term)] = true;
        if (entry.term < 0 || !looksDefined(page, outline, index)) {
            ++figures.entriesNeither;
            if (showing)
                std::printf("  neither: %s | %s\n", qPrintable(entry.title),
                            qPrintable(page.text.mid(entry.position, 70).section('\n', 0, 0)));
        }
    }
    QSet<QString> asked;
    for (size_t t = 0; t < defined.size(); ++t) {
        ++figures.terms;
        figures.termsEntries += entered[t];
        // A reader's "#-R" goes to the first place that defines -R.
        const QString address = addressOf(defined[t]);
        if (asked.contains(address))
            continue;
        asked.insert(address);
        ++figures.addresses;
        const auto found = outline.named(address);
        const bool lands = found && outline.entries()[*found].term >= 0 &&
                           addressOf(defined[size_t(outline.entries()[*found].term)]) == address &&
                           looksDefined(page, outline, *found);
        figures.addressesLand += lands;
        if (showing && !lands)
            std::printf("  misses: #%s -> %s\n", qPrintable(address),
                        found ? qPrintable(outline.entries()[*found].title) : "nothing");
    }
}

double share(qint64 part, qint64 whole)
{
    return whole == 0 ? 0 : 100.0 * double(part) / double(whole);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("How well Tarvelle's contents know the installed pages");
    parser.addHelpOption();
    parser.addOption({"pages", "At most this many pages (0: all).", "count", "0"});
    parser.addOption({"jobs", "Pages formatted at once.", "count", "2"});
    parser.addOption({"list", "Print each page's figures as well."});
    parser.addOption({"show", "Print each entry that is no definition and each address that "
                              "misses."});
    parser.addOption({"page", "This page file alone.", "file"});
    parser.process(application);

    const QStringList all = installedPages();
    const QStringList pages = parser.isSet("page") ? QStringList{parser.value("page")}
                                                   : sample(all, parser.value("pages").toInt());
    showing = parser.isSet("show");
    std::printf("installed_pages %lld\nsampled_pages %lld\n", qlonglong(all.size()),
                qlonglong(pages.size()));
    std::fflush(stdout);
    QTemporaryDir folder;
    const int jobs = std::max(1, parser.value("jobs").toInt());
    Figures figures;
    QElapsedTimer clock;
    clock.start();
    for (qsizetype first = 0; first < pages.size(); first += jobs) {
        struct Run {
            QString file;
            QProcess* text;
            QProcess* source;
        };
        std::vector<Run> runs;
        for (qsizetype i = first; i < std::min(pages.size(), first + jobs); ++i) {
            Run run{pages[i], new QProcess, new QProcess};
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("MAN_KEEP_FORMATTING", "1");
            environment.insert("MANWIDTH", "80");
            environment.remove("MANOPT");
            run.text->setProcessEnvironment(environment);
            run.text->setStandardOutputFile(folder.filePath(QString("text%1").arg(i)));
            run.text->setStandardErrorFile(QProcess::nullDevice());
            run.text->setStandardInputFile(QProcess::nullDevice());
            run.text->start("man", {"-l", "--", run.file});
            run.source->setStandardOutputFile(folder.filePath(QString("source%1").arg(i)));
            run.source->setStandardErrorFile(QProcess::nullDevice());
            run.source->start("man", {"--recode=UTF-8", "-l", "--", run.file});
            runs.push_back(run);
        }
        for (qsizetype i = first; const Run& run : runs) {
            run.text->waitForFinished(-1);
            run.source->waitForFinished(-1);
            QFile textFile(folder.filePath(QString("text%1").arg(i)));
            QFile sourceFile(folder.filePath(QString("source%1").arg(i)));
            textFile.open(QIODevice::ReadOnly);
            sourceFile.open(QIODevice::ReadOnly);
            const QByteArray source = sourceFile.readAll();
            ++figures.pages;
            if (source.startsWith(".so ")) {
                ++figures.aliases; // a page that is another's
            } else if (run.source->exitCode() != 0 || source.isEmpty()) {
                ++figures.withoutSource;
            } else {
                pages::view::PageDecoder decoder;
                decoder.feed(textFile.readAll());
                const Figures before = figures;
                measure(decoder.finish(), source, figures);
                if (parser.isSet("list"))
                    std::printf("page %s terms %lld entries %lld lands %lld/%lld neither %lld\n",
                                qPrintable(run.file), figures.terms - before.terms,
                                figures.termsEntries - before.termsEntries,
                                figures.addressesLand - before.addressesLand,
                                figures.addresses - before.addresses,
                                figures.entriesNeither - before.entriesNeither);
            }
            textFile.remove();
            sourceFile.remove();
            delete run.text;
            delete run.source;
            ++i;
        }
    }
    std::printf("pages_without_source %lld\npages_aliases %lld\n", figures.withoutSource,
                figures.aliases);
    std::printf("terms %lld\nterms_entries_pct %.2f\n", figures.terms,
                share(figures.termsEntries, figures.terms));
    std::printf("addresses %lld\naddresses_land_pct %.2f\n", figures.addresses,
                share(figures.addressesLand, figures.addresses));
    std::printf("entries %lld\nentries_neither_pct %.2f\n", figures.entries,
                share(figures.entriesNeither, figures.entries));
    std::printf("seconds %.0f\n", clock.elapsed() / 1000.0);
    return 0;
}
