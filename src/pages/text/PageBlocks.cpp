#include "PageBlocks.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace pages::text
{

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
    QTextCursor end(m_document);
    end.movePosition(QTextCursor::End);
    const int start = end.position();
    const QString last = m_document->lastBlock().text();
    int blockChars = int(last.size());
    int blockLines = int(last.count(QChar::LineSeparator)) + 1;
    QString laid;
    laid.reserve(text.size() + text.size() / blockLength + 1);
    std::vector<int> breaks;
    std::vector<int> separators;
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
            const QStringView part = text.sliced(at, take);
            for (qsizetype own = part.indexOf(QChar::LineSeparator); own >= 0;
                 own = part.indexOf(QChar::LineSeparator, own + 1)) {
                separators.push_back(start + int(laid.size() + own));
                ++blockLines;
            }
            laid.append(part);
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
    m_breaks.insert(m_breaks.end(), breaks.begin(), breaks.end());
    m_separators.insert(m_separators.end(), separators.begin(), separators.end());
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
        return std::binary_search(m_separators.begin(), m_separators.end(),
                                  block.position() + int(at));
    };
    qsizetype start = offset;
    while (start > 0 && (text[start - 1] != QChar::LineSeparator || ownAt(start - 1)))
        --start;
    qsizetype end = offset;
    while (end < text.size() && (text[end] != QChar::LineSeparator || ownAt(end)))
        ++end;
    return Line{toPage(block.position() + int(start)), text.sliced(start, end - start)};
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
    for (auto own = std::lower_bound(m_separators.begin(), m_separators.end(), from);
         own != m_separators.end() && *own < to; ++own)
        documentText[*own - from] = QChar::LineSeparator;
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
    // A recorded separator the user removed is gone; the others move with the text.
    for (std::vector<int>* positions : {&m_breaks, &m_separators}) {
        if (positions->empty() || positions->back() < position)
            continue;
        std::vector<int> kept;
        kept.reserve(positions->size());
        for (const int at : *positions) {
            if (at < position)
                kept.push_back(at);
            else if (at >= position + removed)
                kept.push_back(at + added - removed);
        }
        *positions = std::move(kept);
    }
}

} // namespace pages::text
