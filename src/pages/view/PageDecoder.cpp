#include "PageDecoder.h"

#include <QList>
#include <algorithm>
#include <utility>

namespace pages::view
{

using namespace text;

namespace
{
constexpr char32_t backspace = 0x08;
constexpr char32_t escape = 0x1b;
constexpr char32_t bell = 0x07;
constexpr char32_t replacement = 0xfffd;

// Italic is kept apart from underline in the SGR state, as terminals keep it, and shown as one.
constexpr unsigned char italic = 4;

unsigned char emphasisOf(unsigned char sgr)
{
    return (sgr & Bold) | ((sgr & (Underline | italic)) ? Underline : Plain);
}

bool isLineEnd(char32_t character)
{
    return character == U'\n' || character == U'\r';
}

// An ASCII byte that is a character of the text on its own.
bool isPlain(char byte)
{
    return byte >= 0 && byte != backspace && byte != escape && !isLineEnd(char32_t(byte));
}

// Starts a character string: operating system command, device control string and the like.
bool isStringIntroducer(char32_t character)
{
    return character == U']' || character == U'P' || character == U'X' || character == U'^' ||
           character == U'_';
}

// The number a parameter starts with, as terminals read it: omitted, it takes its default; one
// larger than they keep stays out of range of every attribute.
int number(QByteArrayView parameter, int omitted)
{
    if (parameter.isEmpty() || parameter.front() < '0' || parameter.front() > '9')
        return omitted;
    int value = 0;
    for (const char digit : parameter) {
        if (digit < '0' || digit > '9')
            break;
        value = std::min(value * 10 + (digit - '0'), 0xffff);
    }
    return value;
}

} // namespace

template <class Take> void PageDecoder::Utf8::read(unsigned char byte, Take take)
{
    if (m_missing > 0) {
        if ((byte & 0xc0) == 0x80) {
            m_character = m_character << 6 | (byte & 0x3f);
            ++m_read;
            if (--m_missing == 0)
                complete(take);
            return;
        }
        flush(take);
    }
    if (byte < 0x80)
        take(byte);
    else if (byte >= 0xc2 && byte <= 0xf4)
        start(byte);
    else
        take(replacement);
}

void PageDecoder::Utf8::start(unsigned char lead)
{
    m_missing = lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : 3;
    m_character = lead & (0x3f >> m_missing);
    m_read = 1;
}

// Overlong forms, surrogates and code points past U+10FFFF make no character.
template <class Take> void PageDecoder::Utf8::complete(Take take)
{
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (m_character >= least[m_read] && m_character <= 0x10ffff &&
        !QChar::isSurrogate(m_character)) {
        m_read = 0;
        take(m_character);
    } else {
        flush(take);
    }
}

// Each byte of a character that cannot be completed stands for U+FFFD.
template <class Take> void PageDecoder::Utf8::flush(Take take)
{
    for (; m_read > 0; --m_read)
        take(replacement);
    m_missing = 0;
}

void PageDecoder::feed(QByteArrayView bytes)
{
    const char* at = bytes.constData();
    const char* const end = at + bytes.size();
    while (at < end) {
        if (plainTextNext()) {
            const char* const plainEnd = std::find_if_not(at, end, isPlain);
            if (plainEnd != at) {
                takePlainText(at, plainEnd);
                at = plainEnd;
                continue;
            }
        }
        m_utf8.read(static_cast<unsigned char>(*at++), [this](char32_t c) { take(c); });
    }
}

Page PageDecoder::takeLines()
{
    Page piece;
    const qsizetype cut = m_lineStart;
    if (cut == 0)
        return piece;
    // The text goes out as it is; only the open line after the cut is copied back.
    QString open = m_page.text.sliced(cut);
    piece.text = std::move(m_page.text);
    piece.text.truncate(cut);
    m_page.text = std::move(open);
    m_lineStart = 0;
    m_cellStart -= cut;
    // No run holds a line end, so none goes across the cut.
    auto& runs = m_page.emphasis;
    const auto rest = std::find_if(runs.begin(), runs.end(),
                                   [cut](const EmphasisRun& run) { return run.start >= cut; });
    std::vector<EmphasisRun> after(rest, runs.end());
    runs.erase(rest, runs.end());
    piece.emphasis = std::move(runs);
    runs = std::move(after);
    for (EmphasisRun& run : runs)
        run.start -= int(cut);
    return piece;
}

void PageDecoder::insertLinesAtNextLineEnd(const QString& lines)
{
    m_waitingLines += lines;
    if (m_state == State::Text && !m_utf8.midCharacter() && m_page.text.size() == m_lineStart)
        insertWaitingLines();
}

Page PageDecoder::finish()
{
    m_utf8.flush([this](char32_t c) { take(c); });
    endCell();
    // Lines that waited for a line end stand on lines of their own, also after an open last line.
    if (!m_waitingLines.isEmpty() && m_page.text.size() > m_lineStart)
        m_page.text.append(QLatin1Char('\n'));
    insertWaitingLines();
    m_page.text.squeeze();
    Page rest = std::move(m_page);
    *this = {};
    return rest;
}

void PageDecoder::insertWaitingLines()
{
    if (m_waitingLines.isEmpty())
        return;
    m_page.text += m_waitingLines.replace(QLatin1String("\r\n"), QLatin1String("\n"))
                       .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_waitingLines.clear();
    m_lineStart = m_page.text.size();
}

// Printable ASCII goes into the text in one piece where nothing can change how it is read.
bool PageDecoder::plainTextNext() const
{
    return m_state == State::Text && !m_utf8.midCharacter() && !m_overstrike &&
           !m_afterCarriageReturn;
}

void PageDecoder::takePlainText(const char* from, const char* to)
{
    endCell();
    const unsigned char emphasis = emphasisOf(m_sgr);
    const qsizetype start = m_page.text.size();
    const qsizetype length = to - from - 1;
    m_page.text.append(QLatin1String(from, length));
    addRun(start, length, emphasis);
    startCell(static_cast<unsigned char>(to[-1]), emphasis);
}

void PageDecoder::take(char32_t character)
{
    if (std::exchange(m_afterCarriageReturn, false) && character == U'\n')
        return;
    if (m_state != State::Text && !isLineEnd(character)) {
        takeInSequence(character);
        return;
    }
    // An unterminated sequence ends with its line, as in a terminal.
    m_state = State::Text;

    if (character == escape) {
        m_state = State::Escape;
        m_sequence.clear();
        return;
    }
    if (character == backspace) {
        // Nothing to overstrike at the start of a line: the backspace is dropped.
        m_overstrike = m_haveCell;
        return;
    }
    if (isLineEnd(character)) {
        endLine();
        m_afterCarriageReturn = character == U'\r';
        return;
    }
    if (m_overstrike) {
        m_overstrike = false;
        // The character written last is the one shown, as col -b keeps it.
        unsigned char emphasis = m_cellEmphasis;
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
    startCell(character, emphasisOf(m_sgr));
}

// Sequences are read as ECMA-48 has them: an escape with its intermediate bytes and final byte,
// a control sequence up to its final byte, or a character string (OSC, DCS and the like) up to
// the string terminator or a bell. An escape inside one starts a new one.
void PageDecoder::takeInSequence(char32_t character)
{
    if (character == escape) {
        m_state = State::Escape;
        m_sequence.clear();
        return;
    }
    switch (m_state) {
    case State::Escape:
        if (character >= 0x20 && character <= 0x2f) {
            m_sequence.append(char(character));
            return;
        }
        if (m_sequence.isEmpty() && character == U'[')
            m_state = State::ControlSequence;
        else if (m_sequence.isEmpty() && isStringIntroducer(character))
            m_state = State::CharacterString;
        else
            m_state = State::Text; // any other escape is dropped whole
        m_sequence.clear();
        return;
    case State::ControlSequence:
        if (character >= 0x40 && character <= 0x7e) {
            if (character == U'm')
                applySgr();
            m_state = State::Text;
        } else if (character >= 0x20 && character <= 0x3f) {
            m_sequence.append(char(character));
        }
        return;
    case State::CharacterString:
        if (character == bell)
            m_state = State::Text;
        return;
    case State::Text:
        return;
    }
}

void PageDecoder::endLine()
{
    endCell();
    m_overstrike = false;
    m_page.text.append(QLatin1Char('\n'));
    m_lineStart = m_page.text.size();
    insertWaitingLines();
}

void PageDecoder::startCell(char32_t character, unsigned char emphasis)
{
    m_cellStart = m_page.text.size();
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
    addRun(m_cellStart, m_page.text.size() - m_cellStart, m_cellEmphasis);
}

void PageDecoder::addRun(qsizetype start, qsizetype length, unsigned char emphasis)
{
    if (emphasis == Plain || length == 0)
        return;
    auto& runs = m_page.emphasis;
    if (!runs.empty() && runs.back().end() == start && runs.back().emphasis == emphasis)
        runs.back().length += int(length);
    else
        runs.push_back({int(start), int(length), emphasis});
}

// Parameters are separated by ";", a parameter's sub-parameters by ":" ("4:3" curly underline,
// "38:2::255:0:0" a colour), as xterm and VTE read them.
void PageDecoder::applySgr()
{
    if (!std::all_of(m_sequence.begin(), m_sequence.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == ';' || c == ':'; }))
        return; // a private or intermediate byte: some other command
    const QList<QByteArray> parameters = m_sequence.split(';');
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        const QList<QByteArray> values = parameters[i].split(':');
        const int value = number(values[0], 0);
        if (values.size() > 1) {
            // Only the style of an underline ("4:0" none) is an attribute read here.
            if (value == 0)
                m_sgr = 0;
            else if (value == 4 && number(values[1], 1) == 0)
                m_sgr &= ~Underline;
            else if (value == 4)
                m_sgr |= Underline;
            continue;
        }
        switch (value) {
        case 0:
            m_sgr = 0;
            break;
        case 1:
            m_sgr |= Bold;
            break;
        case 3:
            m_sgr |= italic;
            break;
        case 4:
        case 21: // double underline
            m_sgr |= Underline;
            break;
        case 22:
            m_sgr &= ~Bold;
            break;
        case 23:
            m_sgr &= ~italic;
            break;
        case 24:
            m_sgr &= ~Underline;
            break;
        case 38:
        case 48:
        case 58:
            // A colour by index ("5;N") or by red, green and blue ("2;R;G;B").
            if (i + 1 < parameters.size()) {
                const int kind = number(parameters[i + 1], 0);
                i += kind == 5 ? 2 : kind == 2 ? 4 : 1;
            }
            break;
        default:
            break;
        }
    }
}

} // namespace pages::view
