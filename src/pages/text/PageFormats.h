#pragma once

#include "Page.h"

#include <QColor>
#include <QObject>
#include <QTextCharFormat>
#include <array>

class QPlainTextEdit;
class QRect;
class QTextBlock;
class QTextDocument;

namespace pages::text
{

// Gives a page its emphasis (bold, underline) and the matches of the last search their colour,
// in the document's own positions.
//
// Formatting every character of a large page up front costs far more than reading it, so the
// runs are kept here and set on a block's layout only when the block is about to be painted.
// Runs follow the user's edits: text inserted or removed before a run moves it; editing inside an
// emphasised run keeps the emphasis of the characters left untouched, and a match whose
// characters are edited loses its colour.
class PageFormats : public QObject
{
    Q_OBJECT
  public:
    // Made with each document of the text area; the document owns it.
    PageFormats(QPlainTextEdit* area, QTextDocument* document);

    static PageFormats* of(const QTextDocument* document);

    // Runs of text just added at the end of the document.
    void addEmphasis(const std::vector<EmphasisRun>& runs);
    void setMatches(std::vector<TextRange> ranges, const QColor& colour);

    const std::vector<TextRange>& matches() const { return m_matches; }
    const std::vector<EmphasisRun>& emphasis() const { return m_emphasis; }

  signals:
    // The user or the program changed the text itself, not just its formats.
    void textEdited();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void followEdit(int position, int removed, int added);
    void makeFormats();
    void formatsChanged();
    void formatsChangedIn(int from, int to);
    void formatBlocksIn(const QRect& painted);
    void format(QTextBlock block);

    QPlainTextEdit* m_area;
    QTextDocument* m_document;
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
    // A block's user state holds the generation of runs it was formatted with.
    int m_generation = 0;
};

} // namespace pages::text
