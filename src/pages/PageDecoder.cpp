/*
 * Decodes man's output as it streams in. A UTF-8 decoder keeps a character that is split between
 * feeds, and take runs a small state machine that drops escape sequences and applies only SGR ones
 * to m_sgr. The last character written stays an open cell until a later character or a line end
 * shows that no backspace can still overstrike it. endCell then records the cell's emphasis,
 * joining it to the previous run where they touch. takeLines hands out the complete lines so far,
 * and finish hands out the rest.
 */
#include "PageDecoder.h"

#include <QStringList>

namespace pages
{

namespace
{
constexpr char32_t backspace = 0x08;
constexpr char32_t escape = 0x1b;
constexpr char32_t bell = 0x07;
} // namespace

void PageDecoder::feed(const QByteArray& bytes)
{
    const QString characters = m_utf8.decode(bytes);
    for (qsizetype i = 0; i < characters.size(); ++i) {
        char32_t character = characters[i].unicode();
        if (characters[i].isHighSurrogate() && i + 1 < characters.size() &&
            characters[i + 1].isLowSurrogate()) {
            character = QChar::surrogateToUcs4(characters[i], characters[i + 1]);
            ++i;
        }
        take(character);
    }
}

Page PageDecoder::takeLines()
{
    // One past the last line end, and 0 when there is none, because lastIndexOf gives -1.
    const qsizetype end = m_page.text.lastIndexOf(QLatin1Char('\n')) + 1;
    Page piece;
    if (end == 0)
        return piece;
    piece.text = m_page.text.first(end);
    m_page.text.remove(0, end);
    // A run never crosses a line end, since the line end is no cell and runs join only where they
    // touch, so the runs split cleanly at end.
    auto firstLeft = std::find_if(m_page.emphasis.begin(), m_page.emphasis.end(),
                                  [end](const EmphasisRun& run) { return run.start >= end; });
    piece.emphasis.assign(m_page.emphasis.begin(), firstLeft);
    m_page.emphasis.erase(m_page.emphasis.begin(), firstLeft);
    for (EmphasisRun& run : m_page.emphasis)
        run.start -= int(end);
    m_cellStart -= end;
    return piece;
}

void PageDecoder::insertLinesAtNextLineEnd(const QString& lines)
{
    // At a line start the lines go in now; otherwise take adds them right after the next line end
    // it reads.
    if (m_page.text.isEmpty() || m_page.text.endsWith(QLatin1Char('\n')))
        m_page.text += lines;
    else
        m_pendingLines += lines;
}

Page PageDecoder::finish()
{
    endCell();
    m_page.text += std::exchange(m_pendingLines, {});
    m_page.text.squeeze();
    return std::move(m_page);
}

void PageDecoder::take(char32_t character)
{
    switch (m_state) {
    case State::Escape:
        // The character after the escape is used up too: "[" starts a control sequence and "]"
        // starts an operating system command.
        m_state = character == U'['   ? State::ControlSequence
                  : character == U']' ? State::OperatingSystemCommand
                                      : State::Text; // any other escape is dropped whole
        m_sequence.clear();
        return;
    case State::ControlSequence:
        // A character from 0x40 to 0x7e ends the control sequence. Only "m" acts, and the
        // parameters gathered before it, such as "1;4", set the emphasis.
        if (character >= 0x40 && character <= 0x7e) {
            if (character == U'm')
                applySgr();
            m_state = State::Text;
        } else {
            m_sequence.append(QChar(char16_t(character)));
        }
        return;
    case State::OperatingSystemCommand:
        if (character == bell)
            m_state = State::Text;
        else if (character == escape)
            m_state = State::OscEscape;
        return;
    case State::OscEscape:
        // Any other character after an escape inside the command is dropped, and the command goes
        // on.
        m_state = character == U'\\' ? State::Text : State::OperatingSystemCommand;
        return;
    case State::Text:
        break;
    }

    if (character == escape) {
        m_state = State::Escape;
        return;
    }
    if (character == backspace) {
        // Nothing to overstrike at the start of a line: the backspace is dropped.
        m_overstrike = m_haveCell;
        return;
    }
    if (character == U'\n') {
        endCell();
        m_overstrike = false;
        m_page.text.append(QLatin1Char('\n'));
        m_page.text += std::exchange(m_pendingLines, {});
        return;
    }
    if (m_overstrike) {
        m_overstrike = false;
        // The character written last is the one shown, as col -b keeps it.
        unsigned char emphasis = m_cellEmphasis;
        // An underscore on either side gives underline. Two other, different characters add
        // nothing to the emphasis the cell already had, such as one from SGR.
        if (character == m_cellCharacter)
            emphasis |= Bold;
        else if (m_cellCharacter == U'_' || character == U'_')
            emphasis |= Underline;
        m_page.text.truncate(m_cellStart);
        m_haveCell = false;
        startCell(character, emphasis);
        return;
    }
    endCell();
    startCell(character, m_sgr);
}

void PageDecoder::startCell(char32_t character, unsigned char emphasis)
{
    m_cellStart = m_page.text.size();
    // A character outside the Basic Multilingual Plane takes two code units, and its run counts
    // both of them.
    if (QChar::requiresSurrogates(character)) {
        m_page.text.append(QChar(QChar::highSurrogate(character)));
        m_page.text.append(QChar(QChar::lowSurrogate(character)));
    } else {
        m_page.text.append(QChar(char16_t(character)));
    }
    m_cellCharacter = character;
    m_cellEmphasis = emphasis;
    m_haveCell = true;
}

// The emphasis of a character is known once no backspace can follow it.
void PageDecoder::endCell()
{
    if (!m_haveCell)
        return;
    m_haveCell = false;
    if (m_cellEmphasis == Plain)
        return;
    const int start = int(m_cellStart);
    const int length = int(m_page.text.size() - m_cellStart);
    auto& runs = m_page.emphasis;
    // Two bold cells side by side, at 5 and 6, make one run that starts at 5 with length 2.
    if (!runs.empty() && runs.back().end() == start && runs.back().emphasis == m_cellEmphasis)
        runs.back().length += length;
    else
        runs.push_back({start, length, m_cellEmphasis});
}

void PageDecoder::applySgr()
{
    const QStringList parameters = m_sequence.split(QLatin1Char(';'));
    for (const QString& parameter : parameters) {
        // An empty parameter counts as 0, so "ESC[m" with no parameters makes the text plain.
        switch (parameter.isEmpty() ? 0 : parameter.toInt()) {
        case 0:
            m_sgr = Plain;
            break;
        case 1:
            m_sgr |= Bold;
            break;
        case 3:
        case 4:
            m_sgr |= Underline;
            break;
        case 22:
            m_sgr &= ~Bold;
            break;
        case 23:
        case 24:
            m_sgr &= ~Underline;
            break;
        default:
            break;
        }
    }
}

} // namespace pages
