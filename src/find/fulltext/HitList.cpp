/*
 * Each hit is stored as one byte block: a fixed head of counts and lengths, then each mark as two
 * qint32 numbers, then five UTF-8 strings placed end to end. data() unpacks the whole row on every
 * call and derives the title, line and marks roles from it. renew and wordsOf tell rows apart by
 * the second string alone, which is read straight from the block without unpacking.
 */
#include "HitList.h"

#include <QSet>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace find::fulltext
{

namespace
{

// A packed row: these numbers, then its marks as pairs of numbers, then its words one after
// another.
struct RowHead {
    qint32 match = 0;
    qint32 marks = 0;
    // The head is copied in and out with memcpy, so a block is readable only by this same build in
    // memory and is never written to a file.
    qint32 lengths[5] = {}; // of the page, its words, its description, its line and its entry,
                            // in bytes
};

RowHead headOf(const QByteArray& row)
{
    RowHead head;
    std::memcpy(&head, row.constData(), sizeof head);
    return head;
}

qsizetype wordsStart(const RowHead& head)
{
    // Seven qint32 make the head 28 bytes, so a row with 3 marks has its strings start at 28 + 3 *
    // 8 = 52.
    return qsizetype(sizeof head) + qsizetype(head.marks) * 2 * qsizetype(sizeof(qint32));
}

} // namespace

QByteArray HitList::packed(const Hit& hit)
{
    const QByteArray words[] = {hit.page.toUtf8(), hit.words.toUtf8(), hit.description.toUtf8(),
                                hit.line.text.toUtf8(), hit.entry.toUtf8()};
    RowHead head;
    head.match = hit.line.match;
    head.marks = qint32(hit.line.marks.size());
    // The order of these lengths must match both the words array here and the string pointers in
    // unpacked, or the strings are sliced wrongly.
    for (size_t at = 0; at < std::size(words); ++at)
        head.lengths[at] = qint32(words[at].size());
    QByteArray row;
    qsizetype size = wordsStart(head);
    for (const QByteArray& part : words)
        size += part.size();
    row.reserve(size);
    row.append(reinterpret_cast<const char*>(&head), sizeof head);
    for (const TextRange& mark : hit.line.marks) {
        const qint32 numbers[] = {qint32(mark.start), qint32(mark.length)};
        row.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    }
    for (const QByteArray& part : words)
        row.append(part);
    return row;
}

Hit HitList::unpacked(const QByteArray& row)
{
    const RowHead head = headOf(row);
    Hit hit;
    hit.line.match = head.match;
    for (qint32 mark = 0; mark < head.marks; ++mark) {
        qint32 numbers[2];
        std::memcpy(numbers, row.constData() + sizeof head + size_t(mark) * sizeof numbers,
                    sizeof numbers);
        hit.line.marks.push_back({numbers[0], numbers[1]});
    }
    QString* words[] = {&hit.page, &hit.words, &hit.description, &hit.line.text, &hit.entry};
    qsizetype from = wordsStart(head);
    for (size_t at = 0; at < std::size(words); ++at) {
        *words[at] = QString::fromUtf8(row.constData() + from, head.lengths[at]);
        from += head.lengths[at];
    }
    return hit;
}

QByteArray HitList::wordsOf(const QByteArray& row)
{
    const RowHead head = headOf(row);
    // The words come right after the page's bytes, so skipping lengths[0] finds them.
    return row.sliced(wordsStart(head) + head.lengths[0], head.lengths[1]);
}

HitList::HitList(QObject* parent) : QAbstractListModel(parent) {}

void HitList::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void HitList::add(const QList<Hit>& hits)
{
    // An empty list returns early, since beginInsertRows with a last row before its first is
    // invalid.
    if (hits.isEmpty())
        return;
    // New rows go at the end: with 10 rows and 3 hits, rows 10 to 12 are announced.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + size_t(hits.size()) - 1));
    for (const Hit& hit : hits)
        m_rows.push_back(packed(hit));
    endInsertRows();
}

void HitList::renew(const QList<Hit>& hits, int kept)
{
    kept = std::clamp(kept, 0, rowCount());
    std::vector<QByteArray> rows;
    rows.reserve(size_t(hits.size()));
    for (const Hit& hit : hits)
        rows.push_back(packed(hit));
    // A page no longer found (taken out of the index) goes, also from the rows kept.
    QSet<QByteArray> found;
    for (const QByteArray& row : rows)
        found.insert(wordsOf(row));
    // Walking backward means each erase leaves the rows still to be checked at their indices.
    for (int row = kept - 1; row >= 0; --row)
        if (!found.contains(wordsOf(m_rows[size_t(row)]))) {
            beginRemoveRows({}, row, row);
            m_rows.erase(m_rows.begin() + row);
            endRemoveRows();
            --kept;
        }
    // A new hit whose words are already shown among the kept rows is dropped, so no page appears
    // twice.
    QSet<QByteArray> shown;
    for (int row = 0; row < kept; ++row)
        shown.insert(wordsOf(m_rows[size_t(row)]));
    std::vector<QByteArray> rest;
    for (QByteArray& row : rows)
        if (!shown.contains(wordsOf(row)))
            rest.push_back(std::move(row));
    // Rows that stay the same are left alone, so that the view does not move for them.
    size_t same = 0;
    // With kept 2, current rows 2 to 4 holding A, B and C, and the rest being A, B and D, same is
    // 2, so row 4 is removed and D is inserted at 4.
    while (same < rest.size() && size_t(kept) + same < m_rows.size() &&
           wordsOf(m_rows[size_t(kept) + same]) == wordsOf(rest[same]))
        ++same;
    const int from = kept + int(same);
    if (from < rowCount()) {
        beginRemoveRows({}, from, rowCount() - 1);
        m_rows.erase(m_rows.begin() + from, m_rows.end());
        endRemoveRows();
    }
    if (same < rest.size()) {
        beginInsertRows({}, from, from + int(rest.size() - same) - 1);
        m_rows.insert(m_rows.end(), std::make_move_iterator(rest.begin() + qsizetype(same)),
                      std::make_move_iterator(rest.end()));
        endInsertRows();
    }
}

int HitList::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HitList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Hit hit = unpacked(m_rows[size_t(index.row())]);
    // An empty description leaves only the page's name as the title.
    const QString title =
        hit.description.isEmpty() ? hit.page : tr("%1 — %2").arg(hit.page, hit.description);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return hit.line.text.isEmpty() ? title : title + QLatin1Char('\n') + hit.line.text;
    case TitleRole:
        return title;
    case LineRole:
        return hit.line.text;
    case MarksRole: {
        QVariantList marks;
        for (const TextRange& mark : hit.line.marks)
            marks.append(QPoint(mark.start, mark.length));
        return marks;
    }
    default:
        return {};
    }
}

} // namespace find::fulltext
