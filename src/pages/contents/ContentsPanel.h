#pragma once

#include <QFrame>
#include <QPointer>
#include <QTimer>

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
// elsewhere puts the list away. It opens on the section being read, and follows the page shown:
// another page (Back, a reference, a search result...) brings its own entries, filtered by what
// is typed, and entries that arrive or are read from the page's source come in as they do.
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
    // Takes the outline of the page shown.
    void follow();
    // Lists the entries that match the filter; keepChoice keeps the one chosen when the same
    // page's entries changed.
    void fill(bool keepChoice = false);
    void goToChosen();
    void closeUnlessFocused();

    text::PageArea* m_area;
    QLineEdit* m_filter;
    QListWidget* m_list;
    QPointer<PageOutline> m_outline;
    // The outline the list shows entries of, and a refill a moment after the entries change.
    QPointer<PageOutline> m_filled;
    QTimer m_refill;
};

} // namespace pages::contents
