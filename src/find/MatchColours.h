#pragma once

#include "MatchSearch.h"

#include <QColor>
#include <QSyntaxHighlighter>

class QPlainTextEdit;

namespace find
{

// Gives the matches of the last search their colour in a text area.
//
// Colouring every match of a large page up front costs far more than finding them, so the
// ranges are kept here and applied to a block only when it is about to be painted. Ranges
// follow the user's edits: text inserted or removed before a coloured run moves it, and a run
// whose characters are edited loses its colour.
class MatchColours : public QSyntaxHighlighter
{
    Q_OBJECT
  public:
    // Made with the text area, while it is still empty: attached to a long text, the
    // highlighter would first go through all of it.
    explicit MatchColours(QPlainTextEdit* area);

    static MatchColours* of(QPlainTextEdit* area);

    void setMatches(std::vector<TextRange> ranges, const QColor& colour);
    // Every character gets back the text area's own text colour.
    void clear() { setMatches({}, m_colour); }

    const std::vector<TextRange>& ranges() const { return m_ranges; }

  signals:
    // The user or the program changed the text itself, not just its colours.
    void textEdited();

  protected:
    void highlightBlock(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void followEdit(int position, int removed, int added);
    void colourVisibleBlocks();

    QPlainTextEdit* m_area;
    std::vector<TextRange> m_ranges;
    QColor m_colour;
    int m_generation = 0;
    // Colouring a block reports a change of that block, which is no edit of the text.
    bool m_colouring = false;
};

} // namespace find
