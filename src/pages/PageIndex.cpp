/*
 * Loads man-db's index of installed pages and answers lookups and type-ahead offers from it.
 * load() runs the index command and parses its standard output line by line as it arrives into
 * name, section and description entries. finish() then sorts the entries by lower-cased name, then
 * section, and builds m_folded, a lower-cased copy kept row for row beside m_entries, so that
 * lookups can binary-search it. contains() and offers() expect finish() to have run.
 */
#include "PageIndex.h"

#include "commands/CommandLines.h"

#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>

namespace pages
{

namespace
{

// A leading word counts as a section when it starts with 1-9 or n and goes on with lower-case
// letters or digits: "3", "3p" and "n" qualify, "pri" does not.
bool isSection(const QString& word)
{
    static const QRegularExpression section(QStringLiteral("^[1-9n][a-z0-9]*$"));
    return section.match(word).hasMatch();
}

} // namespace

PageIndex::PageIndex(QObject* parent) : QObject(parent) {}

void PageIndex::load()
{
    // Once a process exists the index is never loaded again, even if that process failed to start.
    if (m_process || m_loaded)
        return;
    const commands::Command command = commands::indexCommand();
    m_process = new QProcess(this);
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process, &QProcess::readyReadStandardOutput, this, [this] {
        m_unread += m_process->readAllStandardOutput();
        // Only whole lines are parsed here; a partial last line waits in m_unread for the next
        // read.
        readLines(false);
    });
    connect(m_process, &QProcess::finished, this, [this] {
        m_unread += m_process->readAllStandardOutput();
        // The output left over at the end is drained, and its unterminated last line taken, before
        // sorting.
        readLines(true);
        finish();
    });
    // Without man-db's index there is nothing to offer; the window works as before.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A crash still ends in finished, so only a start failure needs finish() here; the index
        // is then empty but loaded.
        if (error == QProcess::FailedToStart)
            finish();
    });
    m_process->start(command.program, command.arguments);
}

// Takes a whole listing at once, parsed and sorted as though a process had just ended with it.
void PageIndex::readListing(QByteArrayView listing)
{
    m_unread += listing;
    readLines(true);
    finish();
}

void PageIndex::readLines(bool toTheEnd)
{
    // For "a\nb" with toTheEnd false, "a" is taken and "b" stays in m_unread; with toTheEnd true,
    // "b" is taken too.
    qsizetype from = 0;
    for (qsizetype end; (end = m_unread.indexOf('\n', from)) >= 0; from = end + 1)
        takeLine(QByteArrayView(m_unread).sliced(from, end - from));
    if (toTheEnd && from < m_unread.size())
        takeLine(QByteArrayView(m_unread).sliced(from));
    m_unread.remove(0, toTheEnd ? m_unread.size() : from);
}

void PageIndex::takeLine(QByteArrayView line)
{
    // "printf (3)           - formatted output conversion"
    const qsizetype open = line.indexOf(" (");
    // With the example, open is 6 and close is 9, so the name is "printf" and the section is the
    // slice from 8 of length 1, "3". Lines lacking " (" or a later ")" are skipped.
    const qsizetype close = open < 0 ? -1 : line.indexOf(')', open);
    if (close < 0)
        return;
    qsizetype dash = close + 1;
    while (dash < line.size() && line[dash] == ' ')
        ++dash;
    // Without "- " after the spaces the entry keeps an empty description.
    const QByteArrayView description =
        line.sliced(dash).startsWith("- ") ? line.sliced(dash + 2) : QByteArrayView();
    m_entries.push_back({QString::fromUtf8(line.first(open)),
                         QString::fromUtf8(line.sliced(open + 2, close - open - 2)),
                         QString::fromUtf8(description)});
}

void PageIndex::finish()
{
    // finish() may be reached from both finished and readListing; the second call must not reorder
    // entries again.
    if (m_loaded)
        return;
    // Indices are sorted rather than entries, and each name is folded only once, not at every
    // comparison.
    std::vector<size_t> order(m_entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<Folded> folded;
    folded.reserve(m_entries.size());
    for (const IndexEntry& entry : m_entries)
        folded.push_back({entry.name.toLower(), entry.description.toLower()});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int byName = folded[a].name.compare(folded[b].name);
        return byName != 0 ? byName < 0 : m_entries[a].section < m_entries[b].section;
    });
    std::vector<IndexEntry> entries;
    entries.reserve(order.size());
    m_folded.clear();
    m_folded.reserve(order.size());
    // Both arrays are moved into the same order, so row i of m_folded describes row i of
    // m_entries.
    for (size_t at : order) {
        entries.push_back(std::move(m_entries[at]));
        m_folded.push_back(std::move(folded[at]));
    }
    m_entries = std::move(entries);
    m_loaded = true;
    emit loaded();
}

bool PageIndex::contains(const QString& name, const QString& section) const
{
    const QString folded = name.toLower();
    auto it =
        std::lower_bound(m_folded.begin(), m_folded.end(), folded,
                         [](const Folded& entry, const QString& key) { return entry.name < key; });
    // The section is matched as a prefix: "3" finds "3p" as well, and an empty section finds any.
    for (; it != m_folded.end() && it->name == folded; ++it)
        if (m_entries[size_t(it - m_folded.begin())].section.startsWith(section))
            return true;
    return false;
}

std::vector<int> PageIndex::offers(const QString& typed, int limit) const
{
    // "3 pri" becomes section "3" and text "pri"; a lone "3" stays text, since one word is never
    // taken as a section.
    QStringList words = typed.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString section;
    if (words.size() > 1 && isSection(words.first()))
        section = words.takeFirst();
    if (words.isEmpty())
        return {};
    const QString text = words.join(QLatin1Char(' '));
    auto inSection = [&](size_t row) { return m_entries[row].section.startsWith(section); };

    std::vector<int> rows;
    auto offer = [&](size_t row) {
        if (inSection(row))
            rows.push_back(int(row));
        // Returns false once limit rows are held, which ends every pass at once.
        return int(rows.size()) < limit;
    };
    // The index is sorted by name: those starting with the text stand together.
    auto it =
        std::lower_bound(m_folded.begin(), m_folded.end(), text,
                         [](const Folded& entry, const QString& key) { return entry.name < key; });
    // First pass: names beginning with the text, found by binary search on the sorted names.
    for (; it != m_folded.end() && it->name.startsWith(text); ++it)
        if (!offer(size_t(it - m_folded.begin())))
            return rows;
    // Second pass: names holding the text later on; an index of 0 would mean a row the first pass
    // already had.
    for (size_t row = 0; row < m_folded.size(); ++row)
        if (m_folded[row].name.indexOf(text) > 0 && !offer(row))
            return rows;
    for (size_t row = 0; row < m_folded.size(); ++row) {
        const Folded& entry = m_folded[row];
        // Third pass: descriptions holding every word; names holding the text were offered
        // already.
        if (entry.name.contains(text))
            continue;
        if (std::all_of(words.begin(), words.end(),
                        [&](const QString& word) { return entry.description.contains(word); }) &&
            !offer(row))
            return rows;
    }
    return rows;
}

} // namespace pages
