/*
 * Each hit row is painted in two lines: the style draws the item's background, selection and
 * focus, then the delegate draws a bold title cut to the row's width and, below it, the hit's line
 * laid out with QTextLayout in a fixed-pitch font. The ranges from MarksRole are shown in bold and
 * underlined. sizeHint gives each row the height of those two lines plus margin, matching the
 * spacing paint uses.
 */
#include "HitDelegate.h"

#include "HitList.h"
#include "pages/text/PageArea.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QTextLayout>

namespace find::fulltext
{

namespace
{

constexpr int margin = 4;

} // namespace

HitDelegate::HitDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_fixedPitch(pages::text::PageArea::fixedPitch(
                                       QFontDatabase::systemFont(QFontDatabase::FixedFont)))
{
}

QFont HitDelegate::lineFont(const QFont& font) const
{
    // Keeps the fixed-pitch family but takes the view font's point size, so the match line scales
    // with the list's own font.
    QFont fixed = m_fixedPitch;
    fixed.setPointSizeF(font.pointSizeF());
    return fixed;
}

void HitDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // With the text cleared, the style paints only the item's frame and highlight; both lines of
    // text are drawn below by hand.
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    painter->save();
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // With margin 4 the text is inset 4 pixels at the sides and 2 at top and bottom, which is the
    // 4 that sizeHint adds to the row's height.
    const QRect area = option.rect.adjusted(margin, margin / 2, -margin, -margin / 2);
    QFont titleFont = option.font;
    titleFont.setBold(true);
    const QFontMetrics titleMetrics(titleFont);
    painter->setFont(titleFont);
    painter->drawText(area.topLeft() + QPoint(0, titleMetrics.ascent()),
                      titleMetrics.elidedText(index.data(HitList::TitleRole).toString(),
                                              Qt::ElideRight, area.width()));

    QTextLayout line(index.data(HitList::LineRole).toString(), lineFont(option.font));
    QList<QTextLayout::FormatRange> marks;
    for (const QVariant& mark : index.data(HitList::MarksRole).toList()) {
        QTextLayout::FormatRange range;
        // HitList packs each mark as a QPoint whose x is the start and whose y is the length, in
        // characters of the line.
        range.start = mark.toPoint().x();
        range.length = mark.toPoint().y();
        range.format.setFontWeight(QFont::Bold);
        range.format.setFontUnderline(true);
        marks.append(range);
    }
    line.setFormats(marks);
    line.beginLayout();
    // Only one line is created and given the area's width, so text beyond that width is never laid
    // out or drawn, and the clip keeps the rest inside the row.
    QTextLine first = line.createLine();
    if (first.isValid())
        first.setLineWidth(area.width());
    line.endLayout();
    painter->setClipRect(area);
    // The match line starts one title height below the top, directly under the bold title.
    line.draw(painter, area.topLeft() + QPoint(0, titleMetrics.height()));
    painter->restore();
}

QSize HitDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    QFont titleFont = option.font;
    titleFont.setBold(true);
    const int height =
        QFontMetrics(titleFont).height() + QFontMetrics(lineFont(option.font)).height() + margin;
    return {option.rect.width(), height};
}

} // namespace find::fulltext
