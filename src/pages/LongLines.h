#pragma once

#include <QObject>
#include <QString>
#include <vector>

class QTextDocument;

namespace pages
{

// A line far longer than any screen is shown as several blocks of the document: one block is
// laid out whole before any of it is painted, which for a line of megabytes would freeze the
// window for seconds. The block separators put in for that are no part of the page's text; this
// records where they are, follows the user's edits, and turns positions in the page's text into
// positions in the document. A page without such lines costs nothing here.
class LongLines : public QObject
{
    Q_OBJECT
  public:
    // Longest block a line is shown in.
    static constexpr int blockLength = 4096;

    explicit LongLines(QTextDocument* document); // owned by document
    static LongLines* of(const QTextDocument* document);

    // Appends text at the end of the document, breaking lines longer than blockLength.
    void append(const QString& text);
    int toDocument(int pagePosition) const;
    bool anyBroken() const { return !m_breaks.empty(); }
    // Characters of the page's text in the document.
    int pageLength() const;
    // The page's text of the document's characters from..to, without the added separators.
    QString pageText(const QString& documentText, int from) const;

  private:
    void followEdit(int position, int removed, int added);

    QTextDocument* m_document;
    std::vector<int> m_breaks; // document positions of the added separators, ascending
};

} // namespace pages
