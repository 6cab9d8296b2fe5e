#pragma once

#include "PageDecoder.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <optional>

// The text area that shows a page. Its text is the page's characters exactly: QPlainTextEdit's
// own plain text turns no-break spaces into blanks, which would change what is printed, copied
// and searched.
class PageArea : public QPlainTextEdit
{
    Q_OBJECT
  public:
    explicit PageArea(QWidget* parent = nullptr);

    // The theme's fixed-pitch font, or a monospace family where the theme names a proportional
    // one: man's columns need letters of one width.
    static QFont fixedPitch(QFont themeFont);

    QString text() const;
    void showPage(const pages::Page& page);

    // A page that arrives in pieces: beginPage shows a new, empty page, each piece goes at its
    // end, and endPage keeps it, or brings the earlier page back. Edits of the page are undoable
    // once it is kept; the page itself is no edit to undo.
    void beginPage();
    void appendToPage(const pages::Page& piece);
    void endPage(bool keep);

  signals:
    // The text shown was replaced by another page: positions in it mean nothing any more.
    void pageReplaced();

  protected:
    QMimeData* createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void selectLines(int to);

    QPointer<QTextDocument> m_earlier;
    QElapsedTimer m_doubleClick;
    QPoint m_doubleClickAt;
    std::optional<int> m_lineSelectedAt;
};
