#pragma once

#include <QFrame>
#include <QPointer>

class QLineEdit;
class QListWidget;

namespace pages::text
{
class PageArea;
}

namespace pages::contents
{

class PageOutline;

// The contents of the shown page over its right side: its sections, subsections and the items it
// defines, filtered as you type. Return (or a click) goes to the entry chosen, Esc or going
// elsewhere puts the list away. It opens on the section being read.
class ContentsPanel : public QFrame
{
    Q_OBJECT
  public:
    // The area's panel, made the first time; shown, with the filter field ready for typing.
    static ContentsPanel* open(text::PageArea* area);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit ContentsPanel(text::PageArea* area);
    void placeOverPage();
    void fill();
    void goToChosen();
    void closeUnlessFocused();

    text::PageArea* m_area;
    QLineEdit* m_filter;
    QListWidget* m_list;
    QPointer<PageOutline> m_outline;
};

} // namespace pages::contents
