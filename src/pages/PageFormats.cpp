#include "PageFormats.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <algorithm>

namespace pages
{

namespace
{

// Which set of runs a block was last formatted with.
struct Stamp : QTextBlockUserData {
    int generation = -1;
};

int generationOf(const QTextBlock& block)
{
    const auto* stamp = static_cast<Stamp*>(block.userData());
    return stamp ? stamp->generation : -1;
}

// The first run that ends after position; runs are sorted and do not overlap.
template <class Run> auto firstEndingAfter(const std::vector<Run>& runs, int position)
{
    return std::lower_bound(runs.begin(), runs.end(), position,
                            [](const Run& run, int at) { return run.end() <= at; });
}

} // namespace

PageFormats::PageFormats(QPlainTextEdit* area, QTextDocument* document)
    : QSyntaxHighlighter(static_cast<QObject*>(document)), m_area(area),
      m_viewport(area->viewport())
{
    // Connected before the highlighter's own reaction to edits, so blocks are formatted with
    // runs that have already moved.
    connect(document, &QTextDocument::contentsChange, this, &PageFormats::followEdit);
    setDocument(document);
    // The highlighter's own reaction to an edit gives every changed block a layout and a format
    // per character, which for a page arriving in pieces is most of the cost and the memory.
    // Blocks get their formats when painted instead.
    disconnect(document, SIGNAL(contentsChange(int, int, int)), this,
               SLOT(_q_reformatBlocks(int, int, int)));
    m_viewport->installEventFilter(this);
    area->installEventFilter(this); // formats follow the page's font and colours
}

PageFormats* PageFormats::of(QPlainTextEdit* area)
{
    return area->document()->findChild<PageFormats*>(QString(), Qt::FindDirectChildrenOnly);
}

void PageFormats::setEmphasis(std::vector<EmphasisRun> runs)
{
    m_emphasis = std::move(runs);
    m_formatsStale = true; // for the font the page is shown in now
    formatsChanged();
}

void PageFormats::addEmphasis(const std::vector<EmphasisRun>& runs, int offset)
{
    for (const EmphasisRun& run : runs)
        m_emphasis.push_back({run.start + offset, run.length, run.emphasis});
    if (!runs.empty())
        formatsChangedIn(runs.front().start + offset, runs.back().end() + offset);
}

void PageFormats::setMatches(std::vector<TextRange> ranges, const QColor& colour)
{
    m_matches = std::move(ranges);
    if (colour != m_matchColour) {
        m_matchColour = colour;
        m_formatsStale = true;
    }
    formatsChanged();
}

void PageFormats::makeFormats()
{
    // The page's font is fixed-pitch: where its bold face is wider, letters are drawn closer
    // together so that man's columns stay where they are.
    QFont bold = m_area->font();
    bold.setBold(true);
    const qreal widening = QFontMetricsF(bold).horizontalAdvance(QLatin1Char('M')) -
                           QFontMetricsF(m_area->font()).horizontalAdvance(QLatin1Char('M'));
    for (unsigned char emphasis = Plain; emphasis <= (Bold | Underline); ++emphasis) {
        QTextCharFormat format;
        if (emphasis & Bold) {
            format.setFontWeight(QFont::Bold);
            if (widening != 0) {
                format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
                format.setFontLetterSpacing(-widening);
            }
        }
        format.setFontUnderline(emphasis & Underline);
        m_plainFormats[emphasis] = format;
        format.setForeground(m_matchColour);
        // Seen also by those who cannot tell the colour from the page's: a wave, unlike the
        // straight line of underlined words, in the page's own text colour.
        format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        format.setUnderlineColor(m_area->palette().color(QPalette::Text));
        m_matchFormats[emphasis] = format;
    }
    m_formatsStale = false;
}

void PageFormats::formatsChangedIn(int from, int to)
{
    // The other blocks keep the formats they were given.
    const QTextBlock last = document()->findBlock(to);
    for (QTextBlock block = document()->findBlock(from); block.isValid(); block = block.next()) {
        if (auto* stamp = static_cast<Stamp*>(block.userData()))
            stamp->generation = -1;
        if (block == last)
            break;
    }
    m_area->viewport()->update();
}

void PageFormats::formatsChanged()
{
    ++m_generation;
    m_area->viewport()->update();
}

void PageFormats::highlightBlock(const QString& text)
{
    // Edits make the highlighter go through every changed block, a whole page for a new one;
    // blocks are formatted when painted instead, after followEdit has moved the runs.
    if (!m_formatting)
        return;
    const int blockStart = currentBlock().position();
    const int blockEnd = blockStart + int(text.size());
    if (m_formatsStale && blockStart < blockEnd)
        makeFormats();
    auto format = [&](int from, int to, const QTextCharFormat& chosen) {
        from = std::max(from, blockStart);
        to = std::min(to, blockEnd);
        if (from < to)
            setFormat(from - blockStart, to - from, chosen);
    };
    for (auto run = firstEndingAfter(m_emphasis, blockStart);
         run != m_emphasis.end() && run->start < blockEnd; ++run)
        format(run->start, run->end(), m_plainFormats[run->emphasis]);
    // A match keeps the emphasis of its characters and adds its colour.
    for (auto match = firstEndingAfter(m_matches, blockStart);
         match != m_matches.end() && match->start < blockEnd; ++match) {
        const int to = std::min(match->end(), blockEnd);
        int at = std::max(match->start, blockStart);
        for (auto run = firstEndingAfter(m_emphasis, at);
             run != m_emphasis.end() && run->start < to; ++run) {
            format(at, run->start, m_matchFormats[Plain]);
            format(std::max(at, run->start), std::min(run->end(), to),
                   m_matchFormats[run->emphasis]);
            at = std::min(run->end(), to);
        }
        format(at, to, m_matchFormats[Plain]);
    }
    auto* stamp = static_cast<Stamp*>(currentBlockUserData());
    if (!stamp) {
        stamp = new Stamp;
        setCurrentBlockUserData(stamp);
    }
    stamp->generation = m_generation;
}

bool PageFormats::eventFilter(QObject* watched, QEvent* event)
{
    // Only the pointer is compared: the viewport is also watched while the area is destroyed.
    if (watched == m_viewport && event->type() == QEvent::Paint && m_area->document() == document())
        colourVisibleBlocks();
    if (watched == m_area &&
        (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)) {
        m_formatsStale = true;
        formatsChanged();
    }
    return QSyntaxHighlighter::eventFilter(watched, event);
}

void PageFormats::colourVisibleBlocks()
{
    const QRect visible = m_area->viewport()->rect();
    QTextBlock block = m_area->cursorForPosition(visible.topLeft()).block();
    const QTextBlock last = m_area->cursorForPosition(visible.bottomRight()).block();
    const QScopedValueRollback formatting(m_formatting, true);
    for (; block.isValid(); block = block.next()) {
        if (generationOf(block) != m_generation)
            rehighlightBlock(block);
        if (block == last)
            break;
    }
}

void PageFormats::followEdit(int position, int removed, int added)
{
    if (m_formatting)
        return;
    emit textEdited();
    const int shift = added - removed;
    const int removedEnd = position + removed;
    // Text added after every run, as a page arriving piece by piece is, moves nothing: only the
    // blocks it went into need formatting.
    const auto endsBefore = [position](const auto& runs) {
        return runs.empty() || runs.back().end() <= position;
    };
    if (removed == 0 && endsBefore(m_emphasis) && endsBefore(m_matches)) {
        formatsChangedIn(position, position + added);
        return;
    }
    formatsChanged(); // the edited blocks lost their formats; the visible ones get them again

    auto keptMatch = m_matches.begin();
    for (const TextRange& range : m_matches) {
        if (range.end() <= position)
            *keptMatch++ = range;
        else if (range.start >= removedEnd)
            *keptMatch++ = {range.start + shift, range.length};
        // Otherwise the edit touched the match's own characters: it is no longer a match.
    }
    m_matches.erase(keptMatch, m_matches.end());

    // Emphasis stays on every character the edit left alone; inserted text is plain.
    std::vector<EmphasisRun> emphasis;
    emphasis.reserve(m_emphasis.size() + 1);
    for (const EmphasisRun& run : m_emphasis) {
        if (run.start < position)
            emphasis.push_back(
                {run.start, std::min(run.end(), position) - run.start, run.emphasis});
        if (run.end() > removedEnd) {
            const int from = std::max(run.start, removedEnd);
            emphasis.push_back({from + shift, run.end() - from, run.emphasis});
        }
    }
    m_emphasis = std::move(emphasis);
}

} // namespace pages
