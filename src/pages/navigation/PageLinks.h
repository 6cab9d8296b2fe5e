#pragma once

#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

namespace pages::text
{
class PageArea;
}

namespace pages::navigation
{

class PageIndex;

// Makes the references of the shown page followable: Ctrl+click, with a pointing hand while Ctrl
// is held over one, and an entry at the top of the context menu. A reference to a page counts
// only when the page is installed; web addresses go to the user's browser. References are looked
// for only in the line under the mouse, so the size of the page costs nothing.
class PageLinks : public QObject
{
    Q_OBJECT
  public:
    PageLinks(text::PageArea* area, PageIndex* index);

    using WebOpener = std::function<void(const QUrl&)>;
    // Replaces the opening of web addresses (QDesktopServices); an empty one restores it.
    static void setWebOpener(WebOpener opener);

  signals:
    // The words that view the page followed, as typed into the page field: "1 dircolors".
    void pageFollowed(const QString& words);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Link {
        QString words;
        QString caption;
        QUrl address;
    };

    std::optional<Link> linkAt(const QPoint& point) const;
    void follow(const Link& link);
    void showPointer(const QPoint& point, Qt::KeyboardModifiers modifiers);
    bool offerInMenu(const QPoint& point, const QPoint& globalPoint);

    text::PageArea* m_area;
    PageIndex* m_index;
};

} // namespace pages::navigation
