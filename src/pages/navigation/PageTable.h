#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace pages::navigation
{

// The pages of man-db's index, held compactly: lower-cased names and descriptions, each kind in
// one UTF-8 text with a line feed after every entry (one search goes through all of them), the
// sections in a third text with the few names and descriptions whose case is not all lower
// (most are), and a few offsets a row. No object of its own for any field: less than 90 bytes a
// page on this system, where the listing takes 65.
class PageTable
{
  public:
    // Takes one line as apropos writes it: "printf (3)           - formatted output conversion".
    // A line of another shape is no entry.
    void add(QByteArrayView line);
    // Ends the adding: puts the rows in order of name and gives back the room kept for growing.
    void seal();

    int size() const { return int(m_rows.size()) - (m_sealed ? 1 : 0); }
    // The memory it holds, in bytes.
    qsizetype bytes() const;

    QByteArrayView section(int row) const
    {
        return QByteArrayView(m_text).sliced(at(row).text, at(row).sectionLength);
    }
    QByteArrayView name(int row) const
    {
        return at(row).nameLength == 0
                   ? foldedName(row)
                   : QByteArrayView(m_text).sliced(at(row).text + at(row).sectionLength,
                                                   at(row).nameLength);
    }
    QByteArrayView description(int row) const
    {
        const quint32 start = at(row).text + at(row).sectionLength + at(row).nameLength;
        return at(row + 1).text == start
                   ? foldedDescription(row)
                   : QByteArrayView(m_text).sliced(start, at(row + 1).text - start);
    }
    QByteArrayView foldedName(int row) const
    {
        return QByteArrayView(m_foldedNames)
            .sliced(at(row).foldedName, at(row + 1).foldedName - at(row).foldedName - 1);
    }
    QByteArrayView foldedDescription(int row) const
    {
        return QByteArrayView(m_foldedDescriptions)
            .sliced(at(row).foldedDescription,
                    at(row + 1).foldedDescription - at(row).foldedDescription - 1);
    }

    // The rows in order of their folded names, then of their sections; a row's place in it.
    int byName(int place) const { return int(m_byName[size_t(place)]); }
    int placeOf(int row) const { return int(m_placeOf[size_t(row)]); }
    // The first place in that order whose folded name does not come before folded.
    int firstNamedFrom(QByteArrayView folded) const;

    // Calls take(row) for every row whose folded name, or folded description, holds needle: once
    // a row, in the order added, until take returns false.
    template <class Take> void namesHolding(QByteArrayView needle, Take take) const
    {
        holding(m_foldedNames, m_nameCounts, &Row::foldedName, needle, take);
    }
    template <class Take> void descriptionsHolding(QByteArrayView needle, Take take) const
    {
        holding(m_foldedDescriptions, m_descriptionCounts, &Row::foldedDescription, needle, take);
    }

  private:
    // Where a row's fields start; a row's last field ends where the next row's starts (a last
    // row, added by seal(), closes the others). In text: the section, then the name as written
    // when that is not its folded form (else nameLength is 0), then likewise the description.
    struct Row {
        quint32 foldedName;
        quint32 foldedDescription;
        quint32 text;
        quint16 sectionLength;
        quint16 nameLength;
    };

    const Row& at(int row) const { return m_rows[size_t(row)]; }

    // How often each byte is in a folded text, so that a search can look for its needle's rarest
    // byte with memchr, which goes through memory many bytes at a time.
    using Counts = std::array<quint32, 256>;

    template <class Take>
    void holding(const QByteArray& folded, const Counts& counts, quint32 Row::*start,
                 QByteArrayView needle, Take take) const
    {
        if (needle.isEmpty())
            return;
        const auto rare = qsizetype(
            std::min_element(needle.begin(), needle.end(),
                             [&](char a, char b) { return counts[uchar(a)] < counts[uchar(b)]; }) -
            needle.begin());
        const char* text = folded.constData();
        const char* end = text + folded.size();
        size_t row = 0;
        for (const char* from = text + rare; from < end;) {
            const auto* found = static_cast<const char*>(memchr(from, needle[rare], end - from));
            if (!found)
                return;
            const char* first = found - rare;
            if (end - first < needle.size() || memcmp(first, needle.data(), needle.size()) != 0) {
                from = found + 1;
                continue;
            }
            // Rows are in the order of the text: the next one holding a match is at or after the
            // last.
            const auto place = quint32(first - text);
            while (m_rows[row + 1].*start <= place)
                ++row;
            if (!take(int(row)))
                return;
            // The rest of this row holds nothing new.
            from = text + m_rows[row + 1].*start + rare;
        }
    }

    QByteArray m_text;
    QByteArray m_foldedNames;
    QByteArray m_foldedDescriptions;
    std::vector<Row> m_rows;
    std::vector<quint32> m_byName;
    std::vector<quint32> m_placeOf;
    Counts m_nameCounts{};
    Counts m_descriptionCounts{};
    bool m_sealed = false;
};

// Text lower-cased as the table compares it, in UTF-8.
QByteArray foldCase(QByteArrayView utf8);

} // namespace pages::navigation
