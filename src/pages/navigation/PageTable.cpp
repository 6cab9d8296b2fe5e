/*
 * Builds a PageTable from apropos lines and answers name lookups over it. add parses each line and
 * appends its fields to three byte texts, keeping a field as written only when lower-casing
 * changes it. seal must run once all lines are in: it adds the closing row, sorts the name order
 * and counts bytes, all of which lookups and searches read. foldCase gives callers the same
 * folding, so their text compares byte for byte with the table's.
 */
#include "PageTable.h"

#include <QString>
#include <limits>
#include <numeric>

namespace pages::navigation
{

namespace
{

// Appends text lower-cased, and tells whether that left it as it was. ASCII, nearly every
// entry, goes without a detour through UTF-16.
bool appendFolded(QByteArray& to, QByteArrayView utf8)
{
    // Only a byte from 0x80 up starts a multi-byte UTF-8 sequence, so only then is the text
    // decoded, lowered by QString and compared with the input.
    if (std::any_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) >= 0x80; })) {
        const QByteArray folded = QString::fromUtf8(utf8).toLower().toUtf8();
        to.append(folded);
        return folded == utf8;
    }
    // ASCII is appended first, then lowered in place from the old end to the new one.
    bool same = true;
    const qsizetype from = to.size();
    to.append(utf8);
    for (char* c = to.data() + from; c != to.data() + to.size(); ++c)
        if (*c >= 'A' && *c <= 'Z') {
            *c = char(*c - 'A' + 'a');
            same = false;
        }
    return same;
}

} // namespace

QByteArray foldCase(QByteArrayView utf8)
{
    QByteArray folded;
    appendFolded(folded, utf8);
    return folded;
}

void PageTable::add(QByteArrayView line)
{
    // "printf (3)           - formatted output conversion"
    const qsizetype open = line.indexOf(" (");
    // The section runs from after " (" to the first ')' past it; "ls (1" has no ')' and adds no
    // row.
    const qsizetype close = open < 0 ? -1 : line.indexOf(')', open);
    if (close < 0)
        return;
    qsizetype dash = close + 1;
    while (dash < line.size() && line[dash] == ' ')
        ++dash;
    const QByteArrayView name = line.first(open);
    const QByteArrayView section = line.sliced(open + 2, close - open - 2);
    // Without "- " after the blanks, the row gets an empty description.
    const QByteArrayView description =
        line.sliced(dash).startsWith("- ") ? line.sliced(dash + 2) : QByteArrayView();
    // Lengths go into quint16 fields and offsets into quint32 ones; a line that would pass either
    // limit is dropped whole.
    constexpr qsizetype longestField = std::numeric_limits<quint16>::max();
    constexpr qsizetype mostText = std::numeric_limits<quint32>::max() / 2;
    if (name.size() > longestField || section.size() > longestField ||
        m_text.size() + line.size() > mostText)
        return;

    Row& row =
        m_rows.emplace_back(Row{quint32(m_foldedNames.size()), quint32(m_foldedDescriptions.size()),
                                quint32(m_text.size()), quint16(section.size()), 0});
    m_text.append(section);
    // The field as written only when it is not already as folded.
    if (!appendFolded(m_foldedNames, name)) {
        row.nameLength = quint16(name.size());
        m_text.append(name);
    }
    m_foldedNames.append('\n');
    // No length is stored: the description ends where the next row's text starts, hence the
    // closing row seal adds.
    if (!appendFolded(m_foldedDescriptions, description))
        m_text.append(description);
    m_foldedDescriptions.append('\n');
}

void PageTable::seal()
{
    // A second call would add a second closing row.
    if (m_sealed)
        return;
    const auto rows = quint32(m_rows.size());
    m_rows.push_back({quint32(m_foldedNames.size()), quint32(m_foldedDescriptions.size()),
                      quint32(m_text.size()), 0, 0});
    m_sealed = true;
    m_byName.resize(rows);
    std::iota(m_byName.begin(), m_byName.end(), 0);
    std::sort(m_byName.begin(), m_byName.end(), [this](quint32 a, quint32 b) {
        const int byName = foldedName(int(a)).compare(foldedName(int(b)));
        return byName != 0 ? byName < 0 : section(int(a)).compare(section(int(b))) < 0;
    });
    // The inverse order: placeOf(byName(p)) is p.
    m_placeOf.resize(rows);
    for (quint32 place = 0; place < rows; ++place)
        m_placeOf[m_byName[place]] = place;
    for (QByteArray* text : {&m_text, &m_foldedNames, &m_foldedDescriptions})
        text->squeeze();
    for (auto [text, counts] : {std::pair{&m_foldedNames, &m_nameCounts},
                                std::pair{&m_foldedDescriptions, &m_descriptionCounts}})
        for (char c : std::as_const(*text))
            ++(*counts)[uchar(c)];
    m_rows.shrink_to_fit();
}

qsizetype PageTable::bytes() const
{
    return m_text.capacity() + m_foldedNames.capacity() + m_foldedDescriptions.capacity() +
           qsizetype(m_rows.capacity() * sizeof(Row) +
                     (m_byName.capacity() + m_placeOf.capacity()) * sizeof(quint32));
}

// Valid only after seal, which fills m_byName sorted by folded name; the binary search finds the
// first name not below folded.
int PageTable::firstNamedFrom(QByteArrayView folded) const
{
    return int(std::partition_point(
                   m_byName.begin(), m_byName.end(),
                   [&](quint32 row) { return foldedName(int(row)).compare(folded) < 0; }) -
               m_byName.begin());
}

} // namespace pages::navigation
