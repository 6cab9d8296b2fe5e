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

    // A page that arrives in pieces: beginPage shows a new, empty page, each piece goes at its
    // end, and endPage keeps it, or brings the earlier page back. Edits of the page are undoable
    // once it is kept; the page itself is no edit to undo.
    void beginPage();
    void appendToPage(QStringView text, const std::vector<EmphasisRun>& emphasis);
    void endPage(bool keep);

    // The emphasis of the page and the matches of the last search, in page positions.
    std::vector<EmphasisRun> emphasis() const;
    std::vector<TextRange> matches() const;
    void setMatches(const std::vector<TextRange>& ranges, const QColor& colour);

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
    // A piece of a page went in at its end, at page position start, with its emphasis.
    void appended(int start, QStringView text,
                  const std::vector<pages::text::EmphasisRun>& emphasis);

  protected:
    QMimeData* createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void prepare(QTextDocument* page);
    void selectLines(int to);

    QPointer<QTextDocument> m_earlier;
    QElapsedTimer m_doubleClick;
    QPoint m_doubleClickAt;
    std::optional<int> m_lineSelectedAt;
    bool m_arriving = false;
};

} // namespace pages::text
