#pragma once

#include "TextSearch.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QPoint>
#include <vector>

namespace find::fulltext
{

// The pages found, in the order found: each shows its name and description, and the line that
// holds its match with the matches marked. A row is kept packed, its words in UTF-8 in one block,
// and unpacked when it is shown: a list of every installed page holds little.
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
    Hit hit(int row) const { return unpacked(m_rows[size_t(row)]); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    static QByteArray packed(const Hit& hit);
    static Hit unpacked(const QByteArray& row);
    // What views the page of a row, which tells the rows of a renewal apart.
    static QByteArray wordsOf(const QByteArray& row);

    std::vector<QByteArray> m_rows;
};

} // namespace find::fulltext
