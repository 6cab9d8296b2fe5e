#pragma once

#include "Page.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <optional>

namespace pages::text
{

// The text area that shows a page. Its text is the page's characters exactly: QPlainTextEdit's
// own plain text turns no-break spaces into blanks, which would change what is printed, copied
// and searched. Everything outside speaks in positions of the page's text; how lines are laid
// into the document's blocks stays in here.
class PageArea : public QPlainTextEdit
{
    Q_OBJECT
  public:
    explicit PageArea(QWidget* parent = nullptr);

    // The theme's fixed-pitch font, or a monospace family where the theme names a proportional
    // one: man's columns need letters of one width.
    static QFont fixedPitch(QFont themeFont);

    QString text() const;
    void showPage(const Page& page);

    // Where a page that arrives in pieces goes: shown as it arrives, or laid out behind the page
    // shown and shown once whole (the same page again at another width, say).
    enum class Placement { InFront, Behind };
    // A page that arrives in pieces: beginPage starts a new, empty page, each piece goes at its
    // end, and endPage keeps it, or drops it (in front, the earlier page comes back). A page
    // kept from behind takes the place of the one shown, at the same place in the same text.
    // Edits of the page are undoable once it is kept; the page itself is no edit to undo.
    void beginPage(Placement placement = Placement::InFront);
    void appendToPage(QStringView text, const std::vector<EmphasisRun>& emphasis);
    void endPage(bool keep);
    // Whether the user changed the page's text since it was kept.
    bool isEdited() const;

    // The emphasis of the page and the matches of the last search, in page positions.
    std::vector<EmphasisRun> emphasis() const;
    std::vector<TextRange> matches() const;
    void setMatches(const std::vector<TextRange>& ranges, const QColor& colour);

    // Marks the page's references on the screen as links: underlined in the link colour, the
    // text keeping its own colour and weight.
    void setLinks(const std::vector<TextRange>& ranges);
    // Selects a range and scrolls it into view; a range of no length places the cursor.
    void select(TextRange range);
    // Places the cursor at a page position and scrolls its line to the top.
    void showAtTop(int position);
    // While a page arrives, the pointer over it is busy.
    void setArriving(bool arriving);
    Qt::CursorShape restingCursor() const { return m_arriving ? Qt::BusyCursor : Qt::IBeamCursor; }
    TextRange selection() const;
    std::optional<Line> lineAt(int position) const;
    // The page position nearest to a point of the viewport, and the rectangle of the cursor at
    // a page position.
    int positionAt(const QPoint& point) const;
    QRect rectAt(int position) const;

  signals:
    // The text shown was replaced by another page: positions in it mean nothing any more.
    void pageReplaced();
    // The user or the program changed the page's text itself, not just its formats.
    void textEdited();
    // A piece of a page went in at its end, at page position start, with its emphasis; the
    // document is the page's, which may be behind the one shown.
    void appended(QTextDocument* page, int start, QStringView text,
                  const std::vector<pages::text::EmphasisRun>& emphasis);

  protected:
    QMimeData* createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QTextDocument* newPage();
    void prepare(QTextDocument* page);
    // The document pieces go into: the one behind, or the one shown.
    QTextDocument* arriving() const;
    void showFromBehind();
    void dropLinks();
    void followReadingAtEnd();
    void selectLines(int to);

    QPointer<QTextDocument> m_earlier;
    QPointer<QTextDocument> m_behind;
    QElapsedTimer m_doubleClick;
    QPoint m_doubleClickAt;
    std::optional<int> m_lineSelectedAt;
    bool m_arriving = false;
};

} // namespace pages::text
