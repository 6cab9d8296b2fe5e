#pragma once

#include "PageDecoder.h"

#include <QColor>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <array>

class QPlainTextEdit;

namespace pages
{

// A run of characters, in the text area's own positions (UTF-16 code units, as QString counts).
struct TextRange {
    int start = 0;
    int length = 0;
    int end() const { return start + length; }
    bool operator==(const TextRange&) const = default;
};

// Gives a page its emphasis (bold, underline) and the matches of the last search their colour.
//
// Formatting every character of a large page up front costs far more than reading it, so the
// runs are kept here and applied to a block only when it is about to be painted. Runs follow the
// user's edits: text inserted or removed before a run moves it; editing inside an emphasised run
// keeps the emphasis of the characters left untouched, and a match whose characters are edited
// loses its colour.
class PageFormats : public QSyntaxHighlighter
{
    Q_OBJECT
  public:
    // Made with each document of the text area, while it is still empty: attached to a long
    // text, the highlighter would first go through all of it. The document owns it.
    PageFormats(QPlainTextEdit* area, QTextDocument* document);

    // The formats of the document the area shows.
    static PageFormats* of(QPlainTextEdit* area);

    void setEmphasis(std::vector<EmphasisRun> runs);
    // Runs of text just added at the end of the page, their positions counted from offset.
    void addEmphasis(const std::vector<EmphasisRun>& runs, int offset);
    void setMatches(std::vector<TextRange> ranges, const QColor& colour);
    // Every character gets back the text area's own text colour.
    void clearMatches() { setMatches({}, m_matchColour); }

    const std::vector<TextRange>& matches() const { return m_matches; }
    const std::vector<EmphasisRun>& emphasis() const { return m_emphasis; }

  signals:
    // The user or the program changed the text itself, not just its formats.
    void textEdited();

  protected:
    void highlightBlock(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void followEdit(int position, int removed, int added);
    void makeFormats();
    void formatsChanged();
    void formatsChangedIn(int from, int to);
    void colourVisibleBlocks();

    QPlainTextEdit* m_area;
    // Known apart from the area: the area deletes its viewport while it is being destroyed, and
    // the viewport's events still come here then.
    QWidget* m_viewport;
    std::vector<EmphasisRun> m_emphasis;
    std::vector<TextRange> m_matches;
    QColor m_matchColour;
    // By emphasis; the second set also carries the match colour.
    std::array<QTextCharFormat, 4> m_plainFormats;
    std::array<QTextCharFormat, 4> m_matchFormats;
    // Made when a block is first formatted: measuring the bold face loads fonts, which the
    // window's first paint need not wait for.
    bool m_formatsStale = true;
    int m_generation = 0;
    // Formatting a block reports a change of that block, which is no edit of the text.
    bool m_formatting = false;
};

} // namespace pages
