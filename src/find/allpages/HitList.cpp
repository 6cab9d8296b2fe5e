/*
 * A flat list model over a vector of hits. Rows are added in batches, cleared, or renewed when the
 * index changes. Each change is wrapped in the model's begin and end notifications, so views
 * adjust only the rows that change. data gives each row's title, line and marks by role.
 */
#include "HitList.h"

#include <QSet>
#include <algorithm>

namespace find::allpages
{

HitList::HitList(QObject* parent) : QAbstractListModel(parent) {}

void HitList::clear()
{
    beginResetModel();
    m_hits.clear();
    endResetModel();
}

void HitList::add(const QList<Hit>& hits)
{
    // An empty batch returns here, because an insert whose last row is before its first is not a
    // valid range.
    if (hits.isEmpty())
        return;
    // Rows are appended: with 4 rows and 3 hits, rows 4 to 6.
    beginInsertRows({}, int(m_hits.size()), int(m_hits.size() + size_t(hits.size()) - 1));
    m_hits.insert(m_hits.end(), hits.begin(), hits.end());
    endInsertRows();
}

void HitList::renew(const QList<Hit>& hits, int kept)
{
    // Clamped, so a negative kept, or one past the row count, is harmless.
    kept = std::clamp(kept, 0, rowCount());
    // A page no longer found (taken out of the index) goes, also from the rows kept.
    QSet<QString> found;
    for (const Hit& hit : hits)
        found.insert(hit.words);
    // Goes backwards, so erasing a row does not shift the rows still to visit.
    for (int row = kept - 1; row >= 0; --row)
        if (!found.contains(m_hits[size_t(row)].words)) {
            beginRemoveRows({}, row, row);
            m_hits.erase(m_hits.begin() + row);
            endRemoveRows();
            --kept;
        }
    // Pages already in the kept rows are not added again.
    QSet<QString> shown;
    for (int row = 0; row < kept; ++row)
        shown.insert(m_hits[size_t(row)].words);
    std::vector<Hit> rest;
    for (const Hit& hit : hits)
        if (!shown.contains(hit.words))
            rest.push_back(hit);
    // Rows that stay the same are left alone, so that the view does not move for them.
    size_t same = 0;
    // Rows A B C D with kept 1 and hits A B C E: rest is B C E, same is 2, so D at row 3 is
    // removed and E inserted there.
    while (same < rest.size() && size_t(kept) + same < m_hits.size() &&
           m_hits[size_t(kept) + same].words == rest[same].words)
        ++same;
    const int from = kept + int(same);
    if (from < rowCount()) {
        beginRemoveRows({}, from, rowCount() - 1);
        m_hits.erase(m_hits.begin() + from, m_hits.end());
        endRemoveRows();
    }
    if (same < rest.size()) {
        beginInsertRows({}, from, from + int(rest.size() - same) - 1);
        m_hits.insert(m_hits.end(), rest.begin() + qsizetype(same), rest.end());
        endInsertRows();
    }
}

int HitList::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_hits.size());
}

QVariant HitList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Hit& hit = m_hits[size_t(index.row())];
    const QString title =
        hit.description.isEmpty() ? hit.page : tr("%1 — %2").arg(hit.page, hit.description);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The matched line, when there is one, goes on a second line under the title.
        return hit.line.text.isEmpty() ? title : title + QLatin1Char('\n') + hit.line.text;
    case TitleRole:
        return title;
    case LineRole:
        return hit.line.text;
    case MarksRole: {
        QVariantList marks;
        // Each mark becomes a QPoint, x the start and y the length, so the marks fit one
        // QVariantList.
        for (const TextRange& mark : hit.line.marks)
            marks.append(QPoint(mark.start, mark.length));
        return marks;
    }
    default:
        return {};
    }
}

} // namespace find::allpages
