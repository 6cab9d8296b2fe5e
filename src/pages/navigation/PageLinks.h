#pragma once

#include "PageReferences.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <optional>
#include <tuple>

class QAction;
class QMenu;

namespace pages::text
{
class PageArea;
}

namespace pages::navigation
{

class PageChecks;
class InstalledPages;

// Makes the references of the shown page followable: Ctrl+click, with a pointing hand while Ctrl
// is held over one, an entry at the top of the context menu (also from the keyboard, for the
// reference at the text cursor, chosen already), and Ctrl+Return at the text cursor, or Return
// on a reference that selectNext or selectPrevious selected. The references on the screen are
// marked as links. A reference to a page man does not find is told so. A reference to a page counts
// when man finds the page: man-db's index tells at once, man itself when the listing does not
// know the page. Web addresses go to the user's browser; a page's own sections ("see EXIT
// STATUS below") are gone to in the page. References are looked for only in the line at hand,
// so the size of the page costs nothing.
class PageLinks : public QObject
{
    Q_OBJECT
  public:
    PageLinks(text::PageArea* area, InstalledPages* installed);

    using WebOpener = std::function<void(const QUrl&)>;
    // Replaces the opening of web addresses (QDesktopServices); an empty one restores it.
    static void setWebOpener(WebOpener opener);

    // Selects the next or the previous reference of the page from the text cursor, and scrolls
    // it into view; at the last one, tells that there is none further.
    void selectNext();
    void selectPrevious();

  signals:
    // The words that view the page followed, as typed into the page field: "1 dircolors".
    void pageFollowed(const QString& words);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Link {
        QString words;        // of a page
        QString caption;      // "dircolors(1)", the address, or the section's title
        QUrl address;         // of a web page
        int section = -1;     // the page position of a section of this page
        bool known = true;    // false while man is asked whether the page exists
        bool missing = false; // man finds no such page
    };

    // The link at a page position; with a point, only when the point is over its characters.
    std::optional<Link> linkAt(int position, std::optional<QPoint> point);
    std::optional<Link> sectionAt(int position) const;
    void follow(const Link& link);
    void followWhenFound(const Link& link);
    void showPointer(const QPoint& point, Qt::KeyboardModifiers modifiers);
    bool offerInMenu(int position, std::optional<QPoint> point, const QPoint& globalPoint);
    void answered(const QString& name, const QString& section, bool found);
    void select(const std::optional<Reference>& reference);
    void tellMissing(const QString& caption);
    // Marks the references on the screen, once the screen has changed.
    void markSoon();
    void mark();

    text::PageArea* m_area;
    InstalledPages* m_installed;
    PageChecks* m_checks;
    // A link clicked or chosen while man was asked about its page.
    std::optional<Link> m_followWhenFound;
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_menuEntry;
    bool m_markDue = false;
    // What the marks were made for: the document, its revision and the positions on the screen.
    std::tuple<const void*, int, int, int> m_marked{};
};

} // namespace pages::navigation
