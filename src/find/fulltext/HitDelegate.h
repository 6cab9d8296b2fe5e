#pragma once

#include <QStyledItemDelegate>

namespace find::fulltext
{

// Draws a page found in two lines: its name and description, then the line that holds the
// match, in the page's fixed-pitch letters with the matches in bold.
class HitDelegate : public QStyledItemDelegate
{
    Q_OBJECT
  public:
    explicit HitDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    QFont lineFont(const QFont& font) const;

    QFont m_fixedPitch;
};

} // namespace find::fulltext
