/*
 * Shows a page in a plain text area whose every document carries its own PageFormats and
 * PageBlocks, made while the document is still empty. A page arriving in pieces goes into a fresh
 * document from beginPage and grows through appendToPage. endPage then keeps it or swaps back the
 * earlier document, which m_earlier holds in between. The text, copies and the primary selection
 * all go through PageBlocks::pageText. A third left click, recognised from the time and place of
 * the double click before it, selects whole lines, and mouse moves extend that selection until
 * release.
 */
#include "PageArea.h"

#include "MatchSteps.h"
#include "PageBlocks.h"
#include "PageFormats.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTextBlock>

PageArea::PageArea(QWidget* parent) : QPlainTextEdit(parent)
{
    new pages::PageFormats(this, document());
    new pages::PageBlocks(document());
    new pages::MatchSteps(this);
}

QFont PageArea::fixedPitch(QFont themeFont)
{
    // QFontInfo tells whether the font actually matched is fixed-pitch, not just whether one was
    // asked for.
    if (!QFontInfo(themeFont).fixedPitch()) {
        themeFont.setFamilies({QStringLiteral("monospace"), QStringLiteral("DejaVu Sans Mono"),
                               QStringLiteral("Liberation Mono")});
        themeFont.setStyleHint(QFont::TypeWriter);
        themeFont.setFixedPitch(true);
    }
    return themeFont;
}

QString PageArea::text() const
{
    return pages::PageBlocks::of(document())->pageText(document()->toRawText(), 0);
}

void PageArea::showPage(const pages::Page& page)
{
    beginPage();
    appendToPage(page);
    endPage(true);
}

void PageArea::beginPage()
{
    // A page still arriving is kept first, so at most one earlier document is ever held aside.
    endPage(true);
    emit pageReplaced();
    // The earlier page stays aside until the new one is known to be good.
    m_earlier = document();
    // Owned by the area while it is not shown, and so deleted with the area if endPage never
    // comes.
    m_earlier->setParent(this);
    auto* page = new QTextDocument(this);
    page->setDocumentLayout(new QPlainTextDocumentLayout(page));
    page->setDefaultFont(font());
    page->setUndoRedoEnabled(false);
    new pages::PageFormats(this, page);
    new pages::PageBlocks(page);
    setDocument(page);
}

void PageArea::appendToPage(const pages::Page& piece)
{
    auto* lines = pages::PageBlocks::of(document());
    const int start = lines->pageLength();
    lines->append(piece.text);
    auto* formats = pages::PageFormats::of(this);
    // When anyBroken holds, a run's start and end are mapped to document positions separately, so
    // its length may change, and the mapped runs are passed with no offset. Otherwise page and
    // document positions agree, and start is the only offset needed.
    if (lines->anyBroken()) {
        std::vector<pages::EmphasisRun> runs;
        runs.reserve(piece.emphasis.size());
        for (const pages::EmphasisRun& run : piece.emphasis) {
            const int from = lines->toDocument(start + run.start);
            runs.push_back({from, lines->toDocument(start + run.end()) - from, run.emphasis});
        }
        formats->addEmphasis(runs, 0);
    } else {
        formats->addEmphasis(piece.emphasis, start);
    }
    if (start == 0)
        moveCursor(QTextCursor::Start); // the text went in where the cursor was: the end
}

void PageArea::endPage(bool keep)
{
    // With nothing held aside no page is arriving, and the call does nothing; this lets beginPage
    // call it every time.
    if (!m_earlier)
        return;
    QTextDocument* dropped = document();
    if (keep) {
        dropped = m_earlier;
        document()->setUndoRedoEnabled(true);
    } else {
        emit pageReplaced();
        setDocument(m_earlier);
        pages::PageBlocks::of(document())->countLines();
    }
    m_earlier.clear();
    delete dropped;
}

QMimeData* PageArea::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(pages::PageBlocks::of(document())
                      ->pageText(textCursor().selectedText(), textCursor().selectionStart()));
    return data;
}

void PageArea::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) // the layout forgot its line counts
        pages::PageBlocks::of(document())->countLines();
}

void PageArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    m_doubleClick.start();
    m_doubleClickAt = event->position().toPoint();
}

void PageArea::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // For example, with a 400 ms interval and a drag distance of 10, a press 300 ms after the
    // double click, 3 right and 4 down of it, is 7 away and counts as a third click.
    const bool third = event->button() == Qt::LeftButton && m_doubleClick.isValid() &&
                       !m_doubleClick.hasExpired(QApplication::doubleClickInterval()) &&
                       (at - m_doubleClickAt).manhattanLength() < QApplication::startDragDistance();
    // Cleared on every press, so a fourth quick click is an ordinary click again.
    m_doubleClick.invalidate();
    m_lineSelectedAt.reset();
    if (!third) {
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    // A third click selects the line, where the text area would select the whole block the
    // line shares with others; dragging on adds whole lines.
    setFocus(Qt::MouseFocusReason);
    m_lineSelectedAt = cursorForPosition(at).position();
    selectLines(*m_lineSelectedAt);
}

void PageArea::mouseMoveEvent(QMouseEvent* event)
{
    if (m_lineSelectedAt && (event->buttons() & Qt::LeftButton))
        selectLines(cursorForPosition(event->position().toPoint()).position());
    else
        QPlainTextEdit::mouseMoveEvent(event);
}

void PageArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_lineSelectedAt || event->button() != Qt::LeftButton) {
        QPlainTextEdit::mouseReleaseEvent(event);
        return;
    }
    m_lineSelectedAt.reset();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The text area's own release handler is not called here, so the primary selection is filled
    // here with the same text a copy gives.
    if (clipboard->supportsSelection()) // the selection middle-click pastes
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
}

void PageArea::selectLines(int to)
{
    // Whole lines from the one clicked three times to the one at to, with the line end after.
    const int from = *m_lineSelectedAt;
    const auto first = pages::PageBlocks::lineAt(document(), std::min(from, to));
    const auto last = pages::PageBlocks::lineAt(document(), std::max(from, to));
    if (!first || !last)
        return;
    // One past the line end, capped at the last cursor position for a last line that has no line
    // end: a line at position 10 holding "abc" ends at 14.
    const int end =
        std::min(last->position + int(last->text.size()) + 1, document()->characterCount() - 1);
    QTextCursor cursor(document());
    // When dragging upwards the anchor goes at the bottom, so the cursor sits at the start of the
    // top line.
    if (to < from) {
        cursor.setPosition(end);
        cursor.setPosition(first->position, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(first->position);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
    }
    setTextCursor(cursor);
}
