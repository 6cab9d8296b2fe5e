#include "PageFormats.h"

#include "PageLayout.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

namespace pages::text
{

namespace
{

// Behind a match: the pure red reads on black at 5.25 to 1, on the page's blue at 1.6 to 1.
const QColor matchBand(Qt::black);

// The first run that ends after position; runs are sorted and do not overlap.
template <class Run> auto firstEndingAfter(const std::vector<Run>& runs, int position)
{
    return std::lower_bound(runs.begin(), runs.end(), position,
                            [](const Run& run, int at) { return run.end() <= at; });
}

} // namespace

PageFormats::PageFormats(QPlainTextEdit* area, QTextDocument* document)
    : QObject(document), m_area(area), m_document(document), m_viewport(area->viewport())
{
    connect(document, &QTextDocument::contentsChange, this, &PageFormats::followEdit);
    m_viewport->installEventFilter(this);
    area->installEventFilter(this); // formats follow the page's font and colours
}

PageFormats* PageFormats::of(const QTextDocument* document)
{
    return document->findChild<PageFormats*>(QString(), Qt::FindDirectChildrenOnly);
}

void PageFormats::addEmphasis(const std::vector<EmphasisRun>& runs)
{
    m_emphasis.insert(m_emphasis.end(), runs.begin(), runs.end());
    if (!runs.empty())
        formatsChangedIn(runs.front().start, runs.back().end());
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
    }
    for (unsigned char emphasis = Plain; emphasis <= (Bold | Underline); ++emphasis) {
        // Bold, as the thin strokes of a plain letter are painted a darker red than the colour
        // itself: on the black band, 4.2 to 1 where bold strokes keep 5.25.
        QTextCharFormat format = m_plainFormats[emphasis | Bold];
        format.setForeground(m_matchColour);
        format.setBackground(matchBand);
        // Seen also by those who cannot tell the colour from the page's: a wave, unlike the
        // straight line of underlined words, in the page's own text colour.
        format.setFontUnderline(true);
        format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        format.setUnderlineColor(m_area->palette().color(QPalette::Text));
        m_matchFormats[emphasis] = format;
    }
    m_formatsStale = false;
}

void PageFormats::formatsChangedIn(int from, int to)
{
    // The other blocks keep the formats they were given.
    const QTextBlock last = m_document->findBlock(to);
    for (QTextBlock block = m_document->findBlock(from); block.isValid(); block = block.next()) {
        block.setUserState(-1);
        if (block == last)
            break;
    }
    if (m_area->document() != m_document || !belowScreen(m_area, from))
        m_viewport->update();
}

void PageFormats::formatsChanged()
{
    ++m_generation;
    m_viewport->update();
}

void PageFormats::format(QTextBlock block)
{
    const int blockStart = block.position();
    const int blockEnd = blockStart + block.length() - 1;
    if (m_formatsStale && blockStart < blockEnd)
        makeFormats();
    // The block is cut where a run or a match begins or ends; each piece takes the format of
    // its emphasis, with the match colour added inside a match.
    std::vector<int> cuts{blockStart, blockEnd};
    const auto firstRun = firstEndingAfter(m_emphasis, blockStart);
    const auto firstMatch = firstEndingAfter(m_matches, blockStart);
    const auto addCuts = [&](auto from, auto end) {
        for (; from != end && from->start < blockEnd; ++from)
            cuts.insert(cuts.end(),
                        {std::max(from->start, blockStart), std::min(from->end(), blockEnd)});
    };
    addCuts(firstRun, m_emphasis.end());
    addCuts(firstMatch, m_matches.end());
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    QList<QTextLayout::FormatRange> ranges;
    auto run = firstRun;
    auto match = firstMatch;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const int from = cuts[i];
        while (run != m_emphasis.end() && run->end() <= from)
            ++run;
        while (match != m_matches.end() && match->end() <= from)
            ++match;
        unsigned char emphasis = Plain;
        if (run != m_emphasis.end() && run->start <= from)
            emphasis = run->emphasis;
        const bool matched = match != m_matches.end() && match->start <= from;
        if (!matched && emphasis == Plain)
            continue;
        const QTextCharFormat& chosen =
            matched ? m_matchFormats[emphasis] : m_plainFormats[emphasis];
        if (!ranges.isEmpty() && ranges.back().start + ranges.back().length == from - blockStart &&
            ranges.back().format == chosen)
            ranges.back().length += cuts[i + 1] - from;
        else
            ranges.append({from - blockStart, cuts[i + 1] - from, chosen});
    }

    QTextLayout* layout = block.layout();
    if (!layout->preeditAreaText().isEmpty())
        return; // the input method's text is being composed here: its formats stay
    block.setUserState(m_generation);
    if (ranges.isEmpty() && layout->formats().isEmpty())
        return;
    layout->setFormats(ranges);
    m_document->markContentsDirty(blockStart, block.length());
}

bool PageFormats::eventFilter(QObject* watched, QEvent* event)
{
    // Only the pointer is compared: the viewport is also watched while the area is destroyed.
    if (watched == m_viewport && event->type() == QEvent::Paint && m_area->document() == m_document)
        formatBlocksIn(static_cast<QPaintEvent*>(event)->rect());
    if (watched == m_area &&
        (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)) {
        m_formatsStale = true;
        formatsChanged();
    }
    return false;
}

void PageFormats::formatBlocksIn(const QRect& painted)
{
    QTextBlock block = m_area->cursorForPosition(painted.topLeft()).block();
    const QTextBlock last = m_area->cursorForPosition(painted.bottomRight()).block();
    const auto formatBlocks = [&] {
        for (; block.isValid(); block = block.next()) {
            if (block.userState() != m_generation)
                format(block);
            if (block == last)
                break;
        }
    };
    // The blocks go to the screen in this very paint.
    if (auto* layout = qobject_cast<PageLayout*>(m_document->documentLayout()))
        layout->withoutRepaint(formatBlocks);
    else
        formatBlocks();
}

void PageFormats::followEdit(int position, int removed, int added)
{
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

} // namespace pages::text
