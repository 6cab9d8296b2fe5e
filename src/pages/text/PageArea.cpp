#include "PageArea.h"

#include "PageBlocks.h"
#include "PageFormats.h"
#include "PageLayout.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>

namespace pages::text
{

PageArea::PageArea(QWidget* parent) : QPlainTextEdit(parent)
{
    prepare(document());
    // Scrolled by the scroll bar, the keys or the wheel; from the event loop, as the text area
    // tells this in the middle of scrolling.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int scrolled) {
        if (scrolled != 0 && centerOnScroll())
            QMetaObject::invokeMethod(this, &PageArea::followReadingAtEnd, Qt::QueuedConnection);
    });
}

// Read at its end while it arrives, the page is laid out there as ever: its last line stays at
// the bottom of the screen.
void PageArea::followReadingAtEnd()
{
    const QScrollBar* bar = verticalScrollBar();
    if (centerOnScroll() && bar->value() >= bar->maximum() - linesShown(this))
        setCenterOnScroll(false);
}

void PageArea::prepare(QTextDocument* page)
{
    auto* formats = new PageFormats(this, page);
    new PageBlocks(page);
    connect(formats, &PageFormats::textEdited, this, &PageArea::textEdited);
}

QFont PageArea::fixedPitch(QFont themeFont)
{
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
    return PageBlocks::of(document())->pageText(document()->toRawText(), 0);
}

void PageArea::showPage(const Page& page)
{
    beginPage();
    appendToPage(page.text, page.emphasis);
    endPage(true);
}

QTextDocument* PageArea::newPage()
{
    auto* page = new QTextDocument(this);
    page->setDocumentLayout(new PageLayout(page, this));
    page->setDefaultFont(font());
    page->setUndoRedoEnabled(false);
    prepare(page);
    return page;
}

QTextDocument* PageArea::arriving() const
{
    return m_behind ? m_behind.data() : document();
}

void PageArea::beginPage(Placement placement)
{
    endPage(true);
    if (placement == Placement::Behind) {
        m_behind = newPage();
        return;
    }
    emit pageReplaced();
    // The earlier page stays aside until the new one is known to be good.
    m_earlier = document();
    m_earlier->setParent(this);
    dropLinks();
    setDocument(newPage());
    // Meanwhile the scroll bar spans the page's lines without the text area laying out its
    // last screen of them for every piece, which is most of what a piece costs: that is done
    // once, when the page is whole, or as soon as the page is read at its end.
    setCenterOnScroll(true);
}

void PageArea::appendToPage(QStringView text, const std::vector<EmphasisRun>& emphasis)
{
    QTextDocument* page = arriving();
    PageBlocks* blocks = PageBlocks::of(page);
    const int start = blocks->pageLength();
    blocks->append(text);
    std::vector<EmphasisRun> runs;
    runs.reserve(emphasis.size());
    for (const EmphasisRun& run : emphasis) {
        const int from = blocks->toDocument(start + run.start);
        runs.push_back({from, blocks->toDocument(start + run.end()) - from, run.emphasis});
    }
    PageFormats::of(page)->addEmphasis(runs);
    if (start == 0 && page == document())
        moveCursor(QTextCursor::Start); // the text went in where the cursor was: the end
    emit appended(page, start, text, emphasis);
}

void PageArea::endPage(bool keep)
{
    setCenterOnScroll(false);
    if (m_behind) {
        if (keep)
            showFromBehind();
        delete m_behind;
        return;
    }
    if (!m_earlier)
        return;
    QTextDocument* dropped = document();
    if (keep) {
        dropped = m_earlier;
        document()->setUndoRedoEnabled(true);
        document()->setModified(false);
    } else {
        emit pageReplaced();
        dropLinks();
        setDocument(m_earlier);
        PageBlocks::of(document())->countLines();
    }
    m_earlier.clear();
    delete dropped;
}

namespace
{

// How many letters and digits stand before a position: laid out at another width, with other
// blanks and other hyphens, the same text has the same count.
int lettersBefore(QStringView text, int position)
{
    int count = 0;
    for (const QChar character : text.first(std::min(qsizetype(position), text.size())))
        count += character.isLetterOrNumber();
    return count;
}

// The start of the line that holds the letter after the first `letters` ones.
int lineAfterLetters(QStringView text, int letters)
{
    qsizetype at = 0;
    for (; at < text.size(); ++at)
        if (text[at].isLetterOrNumber() && letters-- == 0)
            break;
    return at == 0 ? 0 : int(text.lastIndexOf(QLatin1Char('\n'), at - 1)) + 1;
}

} // namespace

void PageArea::showFromBehind()
{
    const int letters = lettersBefore(text(), positionAt({0, 0}));
    const bool wasAtStart = verticalScrollBar()->value() == 0;
    QTextDocument* shown = document();
    emit pageReplaced();
    m_behind->setUndoRedoEnabled(true);
    m_behind->setModified(false);
    dropLinks();
    setDocument(std::exchange(m_behind, nullptr));
    PageBlocks::of(document())->countLines();
    delete shown;
    if (wasAtStart)
        return;
    // The line that holds the same text is the first one shown again.
    showAtTop(lineAfterLetters(text(), letters));
}

bool PageArea::isEdited() const
{
    return document()->isModified();
}

std::vector<EmphasisRun> PageArea::emphasis() const
{
    const PageBlocks* blocks = PageBlocks::of(document());
    std::vector<EmphasisRun> runs;
    for (const EmphasisRun& run : PageFormats::of(document())->emphasis()) {
        const int from = blocks->toPage(run.start);
        runs.push_back({from, blocks->toPage(run.end()) - from, run.emphasis});
    }
    return runs;
}

std::vector<TextRange> PageArea::matches() const
{
    const PageBlocks* blocks = PageBlocks::of(document());
    std::vector<TextRange> ranges;
    ranges.reserve(PageFormats::of(document())->matches().size());
    for (const TextRange& range : PageFormats::of(document())->matches()) {
        const int from = blocks->toPage(range.start);
        ranges.push_back({from, blocks->toPage(range.end()) - from});
    }
    return ranges;
}

void PageArea::setMatches(const std::vector<TextRange>& ranges, const QColor& colour)
{
    const PageBlocks* blocks = PageBlocks::of(document());
    std::vector<TextRange> inDocument;
    inDocument.reserve(ranges.size());
    for (const TextRange& range : ranges) {
        const int from = blocks->toDocument(range.start);
        inDocument.push_back({from, blocks->toDocument(range.end()) - from});
    }
    PageFormats::of(document())->setMatches(std::move(inDocument), colour);
}

void PageArea::setLinks(const std::vector<TextRange>& ranges)
{
    // Light enough to be seen on the page's blue (5.2 to 1).
    static const QColor linkColour(0x9f, 0xd8, 0xff);
    const PageBlocks* blocks = PageBlocks::of(document());
    QList<QTextEdit::ExtraSelection> links;
    for (const TextRange& range : ranges) {
        QTextEdit::ExtraSelection link{QTextCursor(document()), {}};
        link.cursor.setPosition(blocks->toDocument(range.start));
        link.cursor.setPosition(blocks->toDocument(range.end()), QTextCursor::KeepAnchor);
        link.format.setFontUnderline(true);
        link.format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        link.format.setUnderlineColor(linkColour);
        links.append(link);
    }
    setExtraSelections(links);
}

// The marks hold cursors of the page shown: they go before it does.
void PageArea::dropLinks()
{
    setExtraSelections({});
}

void PageArea::select(TextRange range)
{
    const PageBlocks* blocks = PageBlocks::of(document());
    QTextCursor cursor = textCursor();
    cursor.setPosition(blocks->toDocument(range.start));
    if (range.length > 0)
        cursor.setPosition(blocks->toDocument(range.end()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void PageArea::showAtTop(int position)
{
    // Coming from below, the line is scrolled in near the top; the scroll bar counts lines, so
    // the rest is done line by line.
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
    select({position, 0});
    // The first line on the screen starts above its middle, whatever margin it has.
    const int firstLineMiddle = fontMetrics().lineSpacing() / 2;
    while (cursorRect().top() > firstLineMiddle && bar->value() < bar->maximum())
        bar->setValue(bar->value() + 1);
}

void PageArea::setArriving(bool arriving)
{
    m_arriving = arriving;
    viewport()->setCursor(restingCursor());
}

TextRange PageArea::selection() const
{
    const PageBlocks* blocks = PageBlocks::of(document());
    const QTextCursor cursor = textCursor();
    const int from = blocks->toPage(cursor.selectionStart());
    return {from, blocks->toPage(cursor.selectionEnd()) - from};
}

std::optional<Line> PageArea::lineAt(int position) const
{
    return PageBlocks::of(document())->lineAt(position);
}

int PageArea::positionAt(const QPoint& point) const
{
    return PageBlocks::of(document())->toPage(cursorForPosition(point).position());
}

QRect PageArea::rectAt(int position) const
{
    QTextCursor cursor(document());
    cursor.setPosition(PageBlocks::of(document())->toDocument(position));
    return cursorRect(cursor);
}

QMimeData* PageArea::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(PageBlocks::of(document())
                      ->pageText(textCursor().selectedText(), textCursor().selectionStart()));
    return data;
}

void PageArea::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) // the layout forgot its line counts
        PageBlocks::of(document())->countLines();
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
    const bool third = event->button() == Qt::LeftButton && m_doubleClick.isValid() &&
                       !m_doubleClick.hasExpired(QApplication::doubleClickInterval()) &&
                       (at - m_doubleClickAt).manhattanLength() < QApplication::startDragDistance();
    m_doubleClick.invalidate();
    m_lineSelectedAt.reset();
    if (!third) {
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    // A third click selects the line, where the text area would select the whole block the
    // line shares with others; dragging on adds whole lines.
    setFocus(Qt::MouseFocusReason);
    m_lineSelectedAt = positionAt(at);
    selectLines(*m_lineSelectedAt);
}

void PageArea::mouseMoveEvent(QMouseEvent* event)
{
    if (m_lineSelectedAt && (event->buttons() & Qt::LeftButton))
        selectLines(positionAt(event->position().toPoint()));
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
    if (clipboard->supportsSelection()) // the selection middle-click pastes
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
}

void PageArea::selectLines(int to)
{
    // Whole lines from the one clicked three times to the one at to, with the line end after.
    const int from = *m_lineSelectedAt;
    const auto first = lineAt(std::min(from, to));
    const auto last = lineAt(std::max(from, to));
    if (!first || !last)
        return;
    const PageBlocks* blocks = PageBlocks::of(document());
    const int end = std::min(blocks->toDocument(last->position + int(last->text.size())) + 1,
                             document()->characterCount() - 1);
    const int start = blocks->toDocument(first->position);
    QTextCursor cursor(document());
    cursor.setPosition(to < from ? end : start);
    cursor.setPosition(to < from ? start : end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

} // namespace pages::text
