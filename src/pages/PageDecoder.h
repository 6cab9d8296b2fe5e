#pragma once

#include <QString>
#include <QStringDecoder>
#include <vector>

namespace pages
{

enum Emphasis : unsigned char { Plain = 0, Bold = 1, Underline = 2 };

// Characters of the page that carry the same emphasis, in the text's own positions.
struct EmphasisRun {
    int start = 0;
    int length = 0;
    unsigned char emphasis = Plain;
    int end() const { return start + length; }
    bool operator==(const EmphasisRun&) const = default;
};

struct Page {
    QString text;
    std::vector<EmphasisRun> emphasis;
};

// Turns what man writes with its formatting kept into the text it shows and the emphasis of that
// text. Both kinds of terminal emphasis are read: overstrikes ("X backspace X" bold,
// "_ backspace X" underlined) and ANSI SGR sequences (italic shows as underline). Every sequence
// is removed from the text, which is then exactly what man writes without formatting. Bytes come
// in as man writes them; a character or a sequence split between two pieces is put together.
class PageDecoder
{
  public:
    void feed(const QByteArray& bytes);
    // The text decoded so far up to its last line end, runs counted from the piece's start;
    // the rest stays for later pieces.
    Page takeLines();
    // Lines (each ending in a line end) put into the text at the next line end decoded.
    void insertLinesAtNextLineEnd(const QString& lines);
    Page finish();

  private:
    enum class State { Text, Escape, ControlSequence, OperatingSystemCommand, OscEscape };

    void take(char32_t character);
    void startCell(char32_t character, unsigned char emphasis);
    void endCell();
    void applySgr();

    QStringDecoder m_utf8{QStringDecoder::Utf8};
    Page m_page;
    State m_state = State::Text;
    QString m_sequence;
    QString m_pendingLines;
    unsigned char m_sgr = Plain;

    // The character written last on the current line, which a backspace lets the next one
    // overstrike.
    bool m_haveCell = false;
    bool m_overstrike = false;
    qsizetype m_cellStart = 0;
    char32_t m_cellCharacter = 0;
    unsigned char m_cellEmphasis = Plain;
};

} // namespace pages
