#include "PageBlocks.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace pages::text
{

namespace
{

// What the document shows for a character of the page that it cannot hold as it is; 0 for one
// it holds.
char16_t shownAs(char16_t character)
{
    switch (character) {
    case QChar::LineSeparator:
    case QChar::ParagraphSeparator:
        return QChar::LineSeparator;
    case 0xfdd0: // QTextBeginningOfFrame
    case 0xfdd1: // QTextEndOfFrame
        return QChar::ReplacementCharacter;
    default:
        return 0;
    }
}

} // namespace

PageBlocks::PageBlocks(QTextDocument* document) : QObject(document), m_document(document)
{
    connect(document, &QTextDocument::contentsChange, this, &PageBlocks::followEdit);
}

PageBlocks* PageBlocks::of(const QTextDocument* document)
{
    return document->findChild<PageBlocks*>(QString(), Qt::FindDirectChildrenOnly);
}

void PageBlocks::append(QStringView text)
{
    // In an edit block the cursor does not lay out the block it ends in to keep its column: a
    // block below the screen is then laid out only when it is shown.
    QTextCursor end(m_document);
    end.beginEditBlock();
    end.movePosition(QTextCursor::End);
    const int start = end.position();
    const QString last = m_document->lastBlock().text();
    int blockChars = int(last.size());
    int blockLines = int(last.count(QChar::LineSeparator)) + 1;
    QString laid;
    laid.reserve(text.size() + text.size() / blockLength + 1);
    std::vector<int> breaks;
    std::vector<Own> own;
    const auto nextBlock = [&] {
        laid.append(QLatin1Char('\n'));
        blockChars = 0;
        blockLines = 1;
    };
    for (qsizetype at = 0; at < text.size();) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at);
        if (lineEnd < 0)
            lineEnd = text.size();
        while (at < lineEnd) {
            if (blockChars >= blockLength) {
                breaks.push_back(start + int(laid.size()));
                nextBlock();
            }
            qsizetype take = std::min(lineEnd - at, qsizetype(blockLength - blockChars));
            if (at + take < lineEnd && text[at + take].isLowSurrogate())
                ++take; // a letter stays in one block
            const qsizetype partStart = laid.size();
            laid.append(text.sliced(at, take));
            for (qsizetype i = partStart; i < laid.size(); ++i) {
                const char16_t character = laid[i].unicode();
                if (const char16_t shown = shownAs(character)) {
                    own.push_back({start + int(i), character});
                    laid[i] = shown;
                    blockLines += shown == QChar::LineSeparator;
                }
            }
            blockChars += int(take);
            at += take;
        }
        if (lineEnd == text.size())
            break;
        if (blockChars < sharedLength && blockLines < sharedLines) {
            laid.append(QChar::LineSeparator);
            ++blockChars;
            ++blockLines;
        } else {
            nextBlock();
        }
        at = lineEnd + 1;
    }
    end.insertText(laid);
    end.endEditBlock();
    m_breaks.insert(m_breaks.end(), breaks.begin(), breaks.end());
    m_own.insert(m_own.end(), own.begin(), own.end());
    countLines(start, true);
}

void PageBlocks::countLines()
{
    countLines(0, false);
}

void PageBlocks::countLines(int fromPosition, bool grown)
{
    // The layout counts a block it has not laid out as one line, or as many as it had when the
    // block grew. Laid out, a block has at least one line more than line separators.
    QTextBlock block = m_document->findBlock(fromPosition);
    const auto count = [&block] {
        block.setLineCount(int(block.text().count(QChar::LineSeparator)) + 1);
    };
    if (grown && block.isValid() && block.layout()->lineCount() == 0) {
        count();
        block = block.next();
    }
    for (; block.isValid(); block = block.next())
        if (block.lineCount() == 1)
            count();
    QAbstractTextDocumentLayout* layout = m_document->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
}

std::optional<Line> PageBlocks::lineAt(int pagePosition) const
{
    if (pagePosition < 0 || pagePosition > pageLength())
        return std::nullopt;
    const int position = toDocument(pagePosition);
    const QTextBlock block = m_document->findBlock(position);
    if (!block.isValid())
        return std::nullopt;
    const QString text = block.text();
    const int offset = position - block.position();
    // The page's own line separators join what they stand between.
    const auto ownAt = [this, &block](qsizetype at) {
        const int position = block.position() + int(at);
        const auto found =
            std::lower_bound(m_own.begin(), m_own.end(), position,
                             [](const Own& own, int position) { return own.position < position; });
        return found != m_own.end() && found->position == position;
    };
    qsizetype start = offset;
    while (start > 0 && (text[start - 1] != QChar::LineSeparator || ownAt(start - 1)))
        --start;
    qsizetype end = offset;
    while (end < text.size() && (text[end] != QChar::LineSeparator || ownAt(end)))
        ++end;
    const int from = block.position() + int(start);
    return Line{toPage(from), pageText(text.sliced(start, end - start), from)};
}

int PageBlocks::pageLength() const
{
    return m_document->characterCount() - 1 - int(m_breaks.size());
}

int PageBlocks::toPage(int documentPosition) const
{
    // Added separators before the position are no part of the page.
    const auto before = std::lower_bound(m_breaks.begin(), m_breaks.end(), documentPosition);
    return documentPosition - int(before - m_breaks.begin());
}

int PageBlocks::toDocument(int pagePosition) const
{
    // The i-th separator stands before page position breaks[i] - i.
    int before = 0;
    for (int step = int(m_breaks.size()); step > 0; step /= 2)
        while (before + step <= int(m_breaks.size()) &&
               m_breaks[before + step - 1] - (before + step - 1) <= pagePosition)
            before += step;
    return pagePosition + before;
}

QString PageBlocks::pageText(QString documentText, int from) const
{
    documentText.replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
        .replace(QChar::LineSeparator, QLatin1Char('\n'));
    const int to = from + int(documentText.size());
    for (auto own =
             std::lower_bound(m_own.begin(), m_own.end(), from,
                              [](const Own&own, int position) { return own.position < position; });
         own != m_own.end() && own->position < to; ++own)
        documentText[own->position - from] = own->character;
    auto separator = std::lower_bound(m_breaks.begin(), m_breaks.end(), from);
    if (separator == m_breaks.end() || *separator >= to)
        return documentText;
    QString text;
    text.reserve(documentText.size());
    int at = from;
    for (; separator != m_breaks.end() && *separator < to; ++separator) {
        text += QStringView(documentText).sliced(at - from, *separator - at);
        at = *separator + 1;
    }
    text += QStringView(documentText).sliced(at - from);
    return text;
}

void PageBlocks::followEdit(int position, int removed, int added)
{
    // A recorded position the user removed is gone; the others move with the text.
    const auto follow = [=](auto& recorded, auto positionOf) {
        if (recorded.empty() || positionOf(recorded.back()) < position)
            return;
        std::remove_reference_t<decltype(recorded)> kept;
        kept.reserve(recorded.size());
        for (auto at : recorded) {
            if (positionOf(at) < position) {
                kept.push_back(at);
            } else if (positionOf(at) >= position + removed) {
                positionOf(at) += added - removed;
                kept.push_back(at);
            }
        }
        recorded = std::move(kept);
    };
    follow(m_breaks, [](int& at) -> int& { return at; });
    follow(m_own, [](Own& own) -> int& { return own.position; });
}

} // namespace pages::text
