/*
 * Keeps the text area from repainting the whole screen when text is added below what it shows.
 * documentChanged runs the base layout with this layout's signals blocked, then reports only the
 * new size. withoutRepaint does the same around any work, and reports the size and asks for a
 * paint only if the height changed. linesShown and belowScreen decide what counts as below the
 * screen, from the scroll bar's value and the font's line spacing.
 */
#include "PageLayout.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>

namespace pages::text
{

PageLayout::PageLayout(QTextDocument* document, QPlainTextEdit* area)
    : QPlainTextDocumentLayout(document), m_area(area)
{
}

void PageLayout::documentChanged(int from, int removed, int added)
{
    // Removals, a document the area no longer shows, or a change that may reach the screen all
    // take the base path with every signal.
    if (removed != 0 || m_area->document() != document() || !belowScreen(m_area, from)) {
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
        return;
    }
    {
        const QSignalBlocker quiet(this);
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
    }
    emit documentSizeChanged(documentSize());
}

void PageLayout::withoutRepaint(const std::function<void()>& work)
{
    const QSizeF before = documentSize();
    {
        const QSignalBlocker quiet(this);
        work();
    }
    if (documentSize() != before) {
        emit documentSizeChanged(documentSize());
        emit update();
    }
}

int linesShown(const QPlainTextEdit* area)
{
    const qreal lineSpacing = QFontMetricsF(area->document()->defaultFont()).lineSpacing();
    // For example, a 600 pixel viewport with 18 pixel lines gives 33 + 2 = 35; the two extra lines
    // are the ones only partly in view.
    return int(area->viewport()->height() / lineSpacing) + 2;
}

bool belowScreen(const QPlainTextEdit* area, int position)
{
    // The scroll bar counts lines from the top.
    const QTextBlock block = area->document()->findBlock(position);
    // A position past the last block gives an invalid block, which counts as on screen and so
    // takes the full repaint path.
    return block.isValid() &&
           block.firstLineNumber() >= area->verticalScrollBar()->value() + linesShown(area);
}

} // namespace pages::text
