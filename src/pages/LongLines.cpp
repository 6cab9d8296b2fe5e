#include "LongLines.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace pages
{

LongLines::LongLines(QTextDocument* document) : QObject(document), m_document(document)
{
    connect(document, &QTextDocument::contentsChange, this, &LongLines::followEdit);
}

LongLines* LongLines::of(const QTextDocument* document)
{
    return document->findChild<LongLines*>(QString(), Qt::FindDirectChildrenOnly);
}

void LongLines::append(const QString& text)
{
    QTextCursor end(m_document);
    end.movePosition(QTextCursor::End);
    // A block's length counts its separator, so the 1 is taken off to get the characters already
    // on the last line, which the text's first line continues.
    int lineLength = m_document->lastBlock().length() - 1;
    // No line of text is longer than this bound.
    const qsizetype lastLineEnd = text.lastIndexOf(QLatin1Char('\n'));
    // This bound is never shorter than any line of text: for "ab\ncde", lastLineEnd is 2, 3
    // characters follow it, and max(2, 3) + 1 = 4.
    const qsizetype longest = std::max(lastLineEnd, text.size() - lastLineEnd - 1) + 1;
    if (longest + lineLength <= blockLength) { // the usual case: nothing to break
        end.insertText(text);
        return;
    }
    QString broken;
    broken.reserve(text.size() + text.size() / blockLength + 1);
    const int start = end.position();
    std::vector<int> added;
    for (const QChar character : text) {
        if (character == QLatin1Char('\n')) {
            // Set to -1 so that the increment below leaves 0 for the new line.
            lineLength = -1;
        } else if (lineLength >= blockLength && !character.isLowSurrogate()) {
            // start plus the offset in broken is the separator's position in the document once the
            // text is inserted.
            added.push_back(start + int(broken.size()));
            broken.append(QLatin1Char('\n'));
            lineLength = 0;
        }
        broken.append(character);
        ++lineLength;
    }
    end.insertText(broken);
    // Every new separator lies past all earlier ones, so appending keeps the list ascending.
    m_breaks.insert(m_breaks.end(), added.begin(), added.end());
}

int LongLines::pageLength() const
{
    // characterCount includes the document's final paragraph separator; that and each added
    // separator are not page text.
    return m_document->characterCount() - 1 - int(m_breaks.size());
}

int LongLines::toDocument(int pagePosition) const
{
    // The i-th separator stands before page position breaks[i] - i.
    int before = 0;
    // A binary search with halving steps counts the separators that lie before pagePosition. For
    // breaks {4096, 8193} and pagePosition 5000: 4096 - 0 ≤ 5000 counts, but 8193 - 1 = 8192 does
    // not, so the result is 5001.
    for (int step = int(m_breaks.size()); step > 0; step /= 2)
        while (before + step <= int(m_breaks.size()) &&
               m_breaks[before + step - 1] - (before + step - 1) <= pagePosition)
            before += step;
    return pagePosition + before;
}

QString LongLines::pageText(const QString& documentText, int from) const
{
    // The first added separator at or after from; when there is none inside from..to, the text is
    // returned unchanged.
    auto separator = std::lower_bound(m_breaks.begin(), m_breaks.end(), from);
    const int to = from + int(documentText.size());
    if (separator == m_breaks.end() || *separator >= to)
        return documentText;
    QString text;
    text.reserve(documentText.size());
    int at = from;
    for (; separator != m_breaks.end() && *separator < to; ++separator) {
        // The characters up to each separator are copied, and the separator itself is skipped.
        text += QStringView(documentText).sliced(at - from, *separator - at);
        at = *separator + 1;
    }
    text += QStringView(documentText).sliced(at - from);
    return text;
}

void LongLines::followEdit(int position, int removed, int added)
{
    // An edit after the last separator moves none of them.
    if (m_breaks.empty() || m_breaks.back() < position)
        return;
    // An added separator the user removed is gone; the others move with the text.
    std::vector<int> kept;
    kept.reserve(m_breaks.size());
    for (const int at : m_breaks) {
        if (at < position)
            kept.push_back(at);
        else if (at >= position + removed)
            kept.push_back(at + added - removed);
    }
    m_breaks = std::move(kept);
}

} // namespace pages
