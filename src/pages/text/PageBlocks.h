#pragma once

#include "Page.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

class QTextDocument;

namespace pages::text
{

// How the page's lines are laid into the document's blocks. A block costs QTextDocument some
// 150 bytes, more than most lines of a page, so lines share blocks, joined by line separators
// (U+2028) that the page's text reads as line ends. A line far longer than any screen is shown
// in several blocks instead: a block is laid out whole before any of it is painted, which for a
// line of megabytes would freeze the window for seconds. The block separators added for that
// are no part of the page's text. Characters the document would take as its own marks (the
// paragraph separator U+2029, which ends a block, and U+FDD0 and U+FDD1, which mark frames) are
// shown as a line separator or U+FFFD and stay what they are in the page's text. This records
// where the added separators and the page's own such characters are, follows the user's edits,
// and is the one place where positions in the page's text and positions in the document are
// turned into each other.
class PageBlocks : public QObject
{
    Q_OBJECT
  public:
    // Longest part of a line a block holds.
    static constexpr int blockLength = 4096;
    // Lines join a block while it holds fewer characters and lines than these.
    static constexpr int sharedLength = 1024;
    static constexpr int sharedLines = 32;

    explicit PageBlocks(QTextDocument* document); // owned by document
    static PageBlocks* of(const QTextDocument* document);

    // Appends text at the end of the document.
    void append(QStringView text);
    int toDocument(int pagePosition) const;
    int toPage(int documentPosition) const;
    // Characters of the page's text in the document.
    int pageLength() const;
    // The page's text of the document's raw text that starts at position from: block and line
    // separators read as line ends, the added separators left out.
    QString pageText(QString documentText, int from) const;
    // The line of the page that holds a page position; a very long line is given by the part
    // that one block holds.
    std::optional<Line> lineAt(int pagePosition) const;
    // Tells the document's layout how many lines each block not laid out yet holds, which it
    // forgets when the page's width changes: the scroll bar spans the whole page.
    void countLines();

  private:
    void followEdit(int position, int removed, int added);
    void countLines(int fromPosition, bool grown);

    QTextDocument* m_document;
    // A character of the page that the document holds as another one, or a line separator of
    // the page's own, which joins no lines.
    struct Own {
        int position; // in the document
        char16_t character;
    };

    std::vector<int> m_breaks; // document positions of the added separators, ascending
    std::vector<Own> m_own;    // ascending
};

} // namespace pages::text
