#pragma once

#include "pages/text/Page.h"

#include <QByteArray>
#include <QString>

namespace pages::view
{

using text::EmphasisRun;
using text::Page;

// Turns what man writes with its formatting kept into the text it shows and the emphasis of that
// text. Both kinds of terminal emphasis are read: overstrikes ("X backspace X" bold,
// "_ backspace X" underlined) and ANSI SGR sequences (italic shows as underline). Every sequence
// is removed from the text, which is then exactly what man writes without formatting, but for
// its line ends: "\r\n" and a lone "\r" become "\n", since a text document holds each as one
// line end. Bytes come in as man writes them: however they are split into pieces, the page is
// the same.
class PageDecoder
{
  public:
    void feed(QByteArrayView bytes);
    // The text decoded so far up to and including its last line end, with the emphasis in the
    // piece's own positions; the rest of the line stays here. Together, the pieces and what
    // finish() returns are the page that finish() alone would have returned.
    Page takeLines();
    // Puts lines (each ending in "\n") into the page as plain text, where they split no
    // character, overstruck cell or sequence: here when no part of a line has been fed since the
    // last line end, otherwise right after the next line end fed, or at the end of the page, on
    // lines of their own.
    void insertLinesAtNextLineEnd(const QString& lines);
    // The rest of the page; an incomplete character at its end stands as U+FFFD.
    Page finish();

  private:
    enum class State { Text, Escape, ControlSequence, CharacterString };

    // Puts UTF-8 together a byte at a time. A byte that makes no character stands for U+FFFD,
    // as QString::fromUtf8 reads a whole text.
    class Utf8
    {
      public:
        template <class Take> void read(unsigned char byte, Take take);
        template <class Take> void flush(Take take);
        bool midCharacter() const { return m_missing > 0; }

      private:
        void start(unsigned char lead);
        template <class Take> void complete(Take take);

        char32_t m_character = 0;
        int m_read = 0;
        int m_missing = 0;
    };

    bool plainTextNext() const;
    void takePlainText(const char* from, const char* to);
    void take(char32_t character);
    void takeInSequence(char32_t character);
    void endLine();
    void startCell(char32_t character, unsigned char emphasis);
    void endCell();
    void addRun(qsizetype start, qsizetype length, unsigned char emphasis);
    void applySgr();
    void insertWaitingLines();

    Utf8 m_utf8;
    Page m_page;
    // Where the line being fed starts in the text.
    qsizetype m_lineStart = 0;
    bool m_afterCarriageReturn = false;
    QString m_waitingLines;

    State m_state = State::Text;
    QByteArray m_sequence;
    unsigned char m_sgr = 0;

    // The character written last on the current line, which a backspace lets the next one
    // overstrike.
    bool m_haveCell = false;
    bool m_overstrike = false;
    qsizetype m_cellStart = 0;
    char32_t m_cellCharacter = 0;
    unsigned char m_cellEmphasis = text::Plain;
};

} // namespace pages::view
