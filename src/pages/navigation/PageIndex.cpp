/*
 * Reads an apropos-style listing of manual pages into rows that can be looked up by name and
 * searched by name or description. The listing comes from two places. load streams it from a
 * background command, cutting lines as the bytes arrive. readListing takes it whole. Each complete
 * line becomes an entry, and its lower-cased name and description are appended to the two Folded
 * texts. finish runs once: it closes the start tables, sorts the rows by name and then by section,
 * records each row's place in that order, and emits loaded. Until then m_sorted is empty, so
 * contains finds nothing, and offers returns nothing because it checks m_loaded.
 */
#include "PageIndex.h"

#include "commands/CommandLines.h"

#include <QRegularExpression>
#include <QStringMatcher>
#include <algorithm>
#include <numeric>

namespace pages::navigation
{

namespace
{

// Only a word that starts with a digit from 1 to 9 or with n, followed by lower-case letters or
// digits, counts as a section: "3", "3ssl" and "n" do, "pri" does not. offers passes words already
// lower-cased.
bool isSection(const QString& word)
{
    static const QRegularExpression section(QStringLiteral("^[1-9n][a-z0-9]*$"));
    return section.match(word).hasMatch();
}

} // namespace

PageIndex::PageIndex(QObject* parent) : QObject(parent) {}

void PageIndex::load()
{
    // While a job runs, or once finish has run, a second call does nothing.
    if (m_job || m_loaded)
        return;
    m_job = new commands::CommandJob(this);
    // Output may end in the middle of a line, so only complete lines are taken here; the rest
    // waits in m_unread for the next chunk.
    m_job->setOutputSink([this](const QByteArray& bytes) {
        m_unread += bytes;
        readLines(false);
    });
    m_job->setErrorSink([](const QByteArray&) {});
    // Without man-db's index (apropos failing or missing) there is nothing to offer; the
    // window works as before.
    connect(m_job, &commands::CommandJob::finished, this, [this] {
        // The last line may have no line feed, so it is taken before finish sorts.
        readLines(true);
        finish();
    });
    m_job->start(commands::indexCommand());
}

void PageIndex::readListing(QByteArrayView listing)
{
    m_unread += listing;
    readLines(true);
    finish();
}

void PageIndex::readLines(bool toTheEnd)
{
    qsizetype from = 0;
    // With m_unread "a (1) - x\nb (2", the first line is taken and from becomes 10. Unless
    // toTheEnd is set, "b (2" stays for the next call.
    for (qsizetype end; (end = m_unread.indexOf('\n', from)) >= 0; from = end + 1)
        takeLine(QByteArrayView(m_unread).sliced(from, end - from));
    if (toTheEnd && from < m_unread.size())
        takeLine(QByteArrayView(m_unread).sliced(from));
    // Drops what was taken; with toTheEnd set, everything goes, because the tail was taken as a
    // line too.
    m_unread.remove(0, toTheEnd ? m_unread.size() : from);
}

void PageIndex::takeLine(QByteArrayView line)
{
    // "printf (3)           - formatted output conversion"
    const qsizetype open = line.indexOf(" (");
    // "printf (3)" gives open 6 and close 9, so the name is the first 6 bytes and the section is
    // the 1 byte from 8. A line without " (" followed by ")" is skipped.
    const qsizetype close = open < 0 ? -1 : line.indexOf(')', open);
    if (close < 0)
        return;
    qsizetype dash = close + 1;
    while (dash < line.size() && line[dash] == ' ')
        ++dash;
    const QByteArrayView description =
        line.sliced(dash).startsWith("- ") ? line.sliced(dash + 2) : QByteArrayView();
    m_entries.push_back({QString::fromUtf8(line.first(open)),
                         QString::fromUtf8(line.sliced(open + 2, close - open - 2)),
                         QString::fromUtf8(description)});
    for (auto [folded, text] : {std::pair{&m_names, &m_entries.back().name},
                                std::pair{&m_descriptions, &m_entries.back().description}}) {
        // Each row's start offset is recorded before its text. The line feed after it keeps one
        // entry's text apart from the next in the shared text.
        folded->starts.push_back(folded->text.size());
        folded->text.append(text->toLower()).append(QLatin1Char('\n'));
    }
}

void PageIndex::finish()
{
    if (m_loaded)
        return;
    for (Folded* folded : {&m_names, &m_descriptions})
        folded->starts.push_back(folded->text.size());
    m_sorted.resize(m_entries.size());
    std::iota(m_sorted.begin(), m_sorted.end(), 0);
    // Folded names compare first and section strings break ties: "printf" in 1 comes before
    // "printf" in 3.
    std::sort(m_sorted.begin(), m_sorted.end(), [&](size_t a, size_t b) {
        const int byName = m_names.at(a).compare(m_names.at(b));
        return byName != 0 ? byName < 0 : m_entries[a].section < m_entries[b].section;
    });
    // The inverse of m_sorted: m_rank[row] is the row's place in name order. offers sorts its
    // later groups by it.
    m_rank.resize(m_sorted.size());
    for (size_t place = 0; place < m_sorted.size(); ++place)
        m_rank[m_sorted[place]] = place;
    m_loaded = true;
    emit loaded();
}

template <class Take> void PageIndex::Folded::rowsHolding(const QString& needle, Take take) const
{
    const QStringMatcher matcher(needle);
    size_t last = starts.size();
    // Searching again from at + 1 finds every match, overlapping ones included. With starts {0, 7,
    // 15}, a match at 9 lies under upper_bound's index 2, minus 1, so it is row 1. last begins at
    // starts.size(), which is never a row, and repeated matches in one row are passed over. take
    // returning false ends the search.
    for (qsizetype at = matcher.indexIn(text); at >= 0; at = matcher.indexIn(text, at + 1)) {
        const size_t row =
            size_t(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1);
        if (row != last && !take(row))
            return;
        last = row;
    }
}

bool PageIndex::contains(const QString& name, const QString& section) const
{
    const QString folded = name.toLower();
    // Walks the run of rows whose folded name equals the name. Sections match as prefixes, so
    // "3ssl" is in "3", and an empty section matches any.
    for (size_t place = firstNamedFrom(folded);
         place < m_sorted.size() && m_names.at(m_sorted[place]) == folded; ++place)
        if (m_entries[m_sorted[place]].section.startsWith(section))
            return true;
    return false;
}

size_t PageIndex::firstNamedFrom(const QString& folded) const
{
    // A lower bound by binary search over the rows in name order. Rows with equal names keep their
    // section order, and the loop in contains relies on that.
    size_t low = 0;
    size_t high = m_sorted.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (m_names.at(m_sorted[middle]) < folded)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

std::vector<int> PageIndex::offers(const QString& typed, int limit) const
{
    QStringList words = typed.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString section;
    // "3 pri" gives section "3" and text "pri". A lone "3" is not taken as a section and is
    // searched for as a name.
    if (words.size() > 1 && isSection(words.first()))
        section = words.takeFirst();
    if (words.isEmpty() || !m_loaded)
        return {};
    const QString text = words.join(QLatin1Char(' '));

    std::vector<int> rows;
    // Keeps to the section. It returns false once limit rows are held, and every caller then
    // stops.
    auto offer = [&](size_t row) {
        if (m_entries[row].section.startsWith(section))
            rows.push_back(int(row));
        return int(rows.size()) < limit;
    };
    // Sorted by name, the names that start with the text stand together.
    for (size_t place = firstNamedFrom(text);
         place < m_sorted.size() && m_names.at(m_sorted[place]).startsWith(text); ++place)
        if (!offer(m_sorted[place]))
            return rows;
    // The other groups are found in the order read, and each is put in order by name.
    auto inOrder = [&](size_t from) {
        // Sorts only the rows added since from, so that each group is in name order while the
        // earlier groups keep their places.
        std::sort(rows.begin() + qsizetype(from), rows.end(),
                  [&](int a, int b) { return m_rank[size_t(a)] < m_rank[size_t(b)]; });
        return int(rows.size()) < limit;
    };
    size_t from = rows.size();
    // Names that start with the text were offered by the loop above. They are passed over here,
    // returning true to go on, so that no row comes twice.
    m_names.rowsHolding(text,
                        [&](size_t row) { return m_names.at(row).startsWith(text) || offer(row); });
    if (!inOrder(from))
        return rows;
    from = rows.size();
    // The longest word is the rarest: rows holding it are checked for the others.
    const QString rarest =
        *std::max_element(words.begin(), words.end(),
                          [](const QString& a, const QString& b) { return a.size() < b.size(); });
    // For "copy file" both words are four long, so max_element gives the first, "copy".
    m_descriptions.rowsHolding(rarest, [&](size_t row) {
        const QStringView description = m_descriptions.at(row);
        // Rows whose name holds the text were offered already in the name groups. Rows whose
        // description lacks any of the words are passed over.
        if (m_names.at(row).contains(text) ||
            !std::all_of(words.begin(), words.end(),
                         [&](const QString& word) { return description.contains(word); }))
            return true;
        return offer(row);
    });
    inOrder(from);
    return rows;
}

} // namespace pages::navigation
