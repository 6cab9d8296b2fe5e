#pragma once

#include <QObject>

class QPlainTextEdit;

namespace pages
{

// Makes the page's font larger or smaller, by steps of a point (the View menu's Ctrl+Plus,
// Ctrl+Minus and Ctrl+0 for the theme's size again) and by Ctrl+wheel over the page. The size
// chosen is kept for the next start.
class PageZoom : public QObject
{
    Q_OBJECT
  public:
    // Made once the area has its theme font, which Ctrl+0 returns to.
    explicit PageZoom(QPlainTextEdit* area);

    // Steps of one point up (positive) or down; 0 returns to the theme's size.
    void zoom(int steps);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setPointSize(qreal size);

    QPlainTextEdit* m_area;
    qreal m_defaultSize;
    // Eighths of a degree turned with Ctrl held that have not made a whole step yet.
    int m_wheelTurned = 0;
};

} // namespace pages
