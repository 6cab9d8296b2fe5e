/*
 * Keeps the match ranges of a text area and colours them lazily. Before each paint of the
 * viewport, the blocks in view whose stamp lags the current generation are rehighlighted, and
 * highlightBlock colours the ranges that overlap each one. setMatches raises the generation, so
 * every block becomes stale. followEdit moves the ranges with each edit before the highlighter
 * reacts to it.
 */
#include "MatchColours.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <algorithm>

namespace find
{

namespace
{

// Which set of ranges a block was last coloured with.
struct Stamp : QTextBlockUserData {
    // -1 means the block was never coloured: it differs from every generation, which starts at 0
    // and only grows.
    int generation = -1;
};

int generationOf(const QTextBlock& block)
{
    const auto* stamp = static_cast<Stamp*>(block.userData());
    return stamp ? stamp->generation : -1;
}

} // namespace

MatchColours::MatchColours(QPlainTextEdit* area) : QSyntaxHighlighter(area), m_area(area)
{
    // Connected before the highlighter's own reaction to edits, so blocks are recoloured with
    // ranges that have already moved.
    connect(area->document(), &QTextDocument::contentsChange, this, &MatchColours::followEdit);
    setDocument(area->document());
    area->viewport()->installEventFilter(this);
}

MatchColours* MatchColours::of(QPlainTextEdit* area)
{
    // The constructor makes the highlighter a direct child of its area, so only direct children
    // are looked at.
    return area->findChild<MatchColours*>(QString(), Qt::FindDirectChildrenOnly);
}

void MatchColours::setMatches(std::vector<TextRange> ranges, const QColor& colour)
{
    m_ranges = std::move(ranges);
    m_colour = colour;
    // Every block's stamp now differs from the generation, so each block is recoloured when next
    // in view; update makes that happen for the blocks shown.
    ++m_generation;
    m_area->viewport()->update();
}

void MatchColours::highlightBlock(const QString& text)
{
    const int blockStart = currentBlock().position();
    const int blockEnd = blockStart + int(text.size());
    // Ranges are sorted and apart, so this finds the first that ends after the block starts: with
    // ranges {0,3} and {10,4} and a block from 12 to 20, {10,4} is found and characters 0 to 1 of
    // the block are coloured.
    auto range =
        std::lower_bound(m_ranges.begin(), m_ranges.end(), blockStart,
                         [](const TextRange& r, int position) { return r.end() <= position; });
    for (; range != m_ranges.end() && range->start < blockEnd; ++range) {
        const int from = std::max(range->start, blockStart);
        const int to = std::min(range->end(), blockEnd);
        setFormat(from - blockStart, to - from, m_colour);
    }
    auto* stamp = static_cast<Stamp*>(currentBlockUserData());
    if (!stamp) {
        stamp = new Stamp;
        setCurrentBlockUserData(stamp);
    }
    stamp->generation = m_generation;
}

bool MatchColours::eventFilter(QObject* watched, QEvent* event)
{
    // Colouring just before the paint means only the blocks in view pay for it.
    if (watched == m_area->viewport() && event->type() == QEvent::Paint)
        colourVisibleBlocks();
    return QSyntaxHighlighter::eventFilter(watched, event);
}

void MatchColours::colourVisibleBlocks()
{
    const QRect visible = m_area->viewport()->rect();
    QTextBlock block = m_area->cursorForPosition(visible.topLeft()).block();
    const QTextBlock last = m_area->cursorForPosition(visible.bottomRight()).block();
    // rehighlightBlock reports a contentsChange; the flag makes followEdit ignore it, and the
    // rollback clears the flag on every way out.
    const QScopedValueRollback colouring(m_colouring, true);
    for (; block.isValid(); block = block.next()) {
        if (generationOf(block) != m_generation)
            rehighlightBlock(block);
        if (block == last)
            break;
    }
}

void MatchColours::followEdit(int position, int removed, int added)
{
    if (m_colouring)
        return;
    emit textEdited();
    // Inserting 3 characters at 5: a range at 8 moves to 11, {3,2} stays, and {4,3}, which holds
    // position 5, is dropped.
    const int shift = added - removed;
    const int removedEnd = position + removed;
    // Compacting in place keeps the ranges in order.
    auto kept = m_ranges.begin();
    for (const TextRange& range : m_ranges) {
        if (range.end() <= position)
            *kept++ = range;
        else if (range.start >= removedEnd)
            *kept++ = {range.start + shift, range.length};
        // Otherwise the edit touched the match's own characters: it is no longer a match.
    }
    m_ranges.erase(kept, m_ranges.end());
}

} // namespace find
