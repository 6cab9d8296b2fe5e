#pragma once

#include "TextSearch.h"

#include <QAbstractListModel>
#include <QPoint>
#include <vector>

namespace find::allpages
{

// The pages found, in the order found: each shows its name and description, and the line that
// holds its match with the matches marked.
class HitList : public QAbstractListModel
{
    Q_OBJECT
  public:
    enum Role { TitleRole = Qt::UserRole, LineRole, MarksRole };

    explicit HitList(QObject* parent = nullptr);

    void clear();
    void add(const QList<Hit>& hits);
    // The pages found by the same search again, on an index that has changed: the first kept
    // rows stay as they are, where the reader may have one selected, but for pages no longer
    // found; the others follow in the order found.
    void renew(const QList<Hit>& hits, int kept);
    const Hit& hit(int row) const { return m_hits[size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    std::vector<Hit> m_hits;
};

} // namespace find::allpages
