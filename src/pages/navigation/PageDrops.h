#pragma once

#include <QObject>

class QMimeData;
class QWidget;

namespace pages::navigation
{

// Dropping a page file or a "man:" address on the window views it. Other drops (text dragged
// into the page or the field) are left to the control under the pointer.
class PageDrops : public QObject
{
    Q_OBJECT
  public:
    // Takes the drops for window and for the controls that take text drops themselves.
    PageDrops(QWidget* window, const QList<QWidget*>& textControls);

    // The page words for what is dragged; empty when it names no page.
    static QString pageWordsIn(const QMimeData* data);

  signals:
    void dropped(const QString& words);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace pages::navigation
