/*
 * Tests that PageDecoder turns man's output (backspace overstrikes, escape sequences, carriage
 * returns and UTF-8 bytes) into page text and emphasis runs. Most rows go through
 * compareHoweverSplit, which feeds the same bytes whole, byte by byte, split at every position,
 * and taken with takeLines after each byte, and requires the same Decoded from every route. Random
 * rows check that split independence on arbitrary bytes, and every third of them must also decode
 * exactly as QString::fromUtf8 does. Other tests interleave feed, insertLinesAtNextLineEnd and
 * takeLines, and one shows the result in a PageArea to see bold land on the right block after
 * carriage returns.
 */
#include "TestSupport.h"
#include "pages/text/PageArea.h"
#include "pages/view/PageDecoder.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

// Fed in order: 'f' bytes of man's output, 'i' lines inserted, 't' a piece of lines taken.
using Steps = QList<std::pair<char, QByteArray>>;

namespace
{

// The shown text with its emphasis runs; the defaulted == makes one QCOMPARE check both at once.
struct Decoded {
    QString text;
    Runs runs;
    bool operator==(const Decoded&) const = default;
};

// QTest finds this overload to print a Decoded when a comparison fails, and deletes the returned
// string with delete[], which is why it is copied with qstrdup. Each run prints as
// start+length:emphasis.
char* toString(const Decoded& decoded)
{
    // Percent-encoding keeps control characters and raw bytes visible while spaces stay readable,
    // so "a\nb" prints as a%0Ab.
    QByteArray shown = decoded.text.toUtf8().toPercentEncoding(" ") + " [";
    for (const auto& [start, length, emphasis] : decoded.runs)
        shown += QByteArray::number(start) + '+' + QByteArray::number(length) + ':' +
                 QByteArray::number(emphasis) + ' ';
    return qstrdup(shown + ']');
}

// What the pieces add up to, each piece's runs moved to where the piece stands.
void append(Decoded& decoded, const pages::text::Page& piece)
{
    // Runs first, so their offset is the text length before this piece; swapping the two lines
    // would shift every run by the piece's own length.
    decoded.runs += runsOf(piece.emphasis, int(decoded.text.size()));
    decoded.text += piece.text;
}

// Feeds every piece and then takes everything through finish, so the result starts at offset 0 and
// nothing is taken early.
Decoded decode(const QList<QByteArray>& pieces)
{
    pages::view::PageDecoder decoder;
    for (const QByteArray& piece : pieces)
        decoder.feed(piece);
    Decoded decoded;
    append(decoded, decoder.finish());
    return decoded;
}

// Fed whole, byte by byte, in two pieces split anywhere, and taken line by line as it comes.
void compareHoweverSplit(const QByteArray& bytes, const Decoded& expected)
{
    QCOMPARE(decode({bytes}), expected);
    QList<QByteArray> bytewise;
    for (const char byte : bytes)
        bytewise.append(QByteArray(1, byte));
    QCOMPARE(decode(bytewise), expected);
    // Every split with both halves non-empty: a 5-byte input is tried at 1, 2, 3 and 4.
    for (qsizetype at = 1; at < bytes.size(); ++at)
        QCOMPARE(decode({bytes.left(at), bytes.mid(at)}), expected);

    pages::view::PageDecoder decoder;
    Decoded taken;
    // After each byte only finished lines may come out; whatever is still open stays in the
    // decoder for a later take or for finish.
    for (const QByteArray& byte : bytewise) {
        decoder.feed(byte);
        const pages::text::Page piece = decoder.takeLines();
        QVERIFY(piece.text.isEmpty() || piece.text.endsWith(QLatin1Char('\n')));
        append(taken, piece);
    }
    // finish hands over what no take returned, such as a last line with no line end.
    append(taken, decoder.finish());
    QCOMPARE(taken, expected);
}

} // namespace

// Turning man's output into the shown text and its emphasis, as a terminal would show it.
class DecoderTest : public QObject
{
    Q_OBJECT

  private slots:
    void decodes_data();
    void decodes();
    void sameHoweverSplit_data();
    void sameHoweverSplit();
    void insertsLinesAtLineEnds_data();
    void insertsLinesAtLineEnds();
    void emphasisAfterCarriageReturns_data();
    void emphasisAfterCarriageReturns();
};

void DecoderTest::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Runs>("runs");
    QTest::newRow("plain") << QByteArray("plain text\n") << "plain text\n" << Runs{};
    // A letter, a backspace and the same letter is one bold letter; the run starts at 2, after "a
    // ", and spans the four letters.
    QTest::newRow("bold") << QByteArray("a N\bNA\bAM\bME\bE b") << "a NAME b" << Runs{{2, 4, B}};
    QTest::newRow("underline") << QByteArray("_\bf_\bi x") << "fi x" << Runs{{0, 2, U}};
    // An underscore under x underlines it, and striking x over itself again adds bold.
    QTest::newRow("bold underline") << QByteArray("_\bx\bx") << "x" << Runs{{0, 1, B | U}};
    // Underscore over underscore is a bold underscore, not an underlined one.
    QTest::newRow("underscore overstruck") << QByteArray("_\b_") << "_" << Runs{{0, 1, B}};
    // Runs count UTF-16 units: in "ü 日 😀" the emoji sits at 4 and takes two units, so its bold run
    // is {4, 2}.
    QTest::newRow("multi-byte characters")
        << QByteArray("\xC3\xBC\b\xC3\xBC _\b\xE6\x97\xA5 \xF0\x9F\x98\x80\b\xF0\x9F\x98\x80")
        << QString::fromUtf8("ü 日 😀") << Runs{{0, 1, B}, {2, 1, U}, {4, 2, B}};
    // 1 is bold, 4 underline and 3 italic, which is shown as underline, hence {10, 2, U} for "it";
    // 24 and 23 end them, and 0 or no parameter at all clears everything.
    QTest::newRow("SGR on and off")
        << QByteArray("\x1b[1mNAME\x1b[0m \x1b[4mfile\x1b[24m \x1b[3mit\x1b[23m \x1b[1;4mx\x1b[m")
        << "NAME file it x" << Runs{{0, 4, B}, {5, 4, U}, {10, 2, U}, {13, 1, B | U}};
    // The literal is cut after \x1b because a hex escape takes every hex digit that follows, so
    // "\x1b7c" would be one escape, not ESC, 7 and c.
    QTest::newRow("unknown escapes dropped") << QByteArray("a\x1b[31mb\x1b"
                                                           "7c\x1b]8;;http://x\x1b\\d\x1b[39m")
                                             << "abcd" << Runs{};
    // A backspace with nothing before it on its line is dropped.
    QTest::newRow("stray backspaces") << QByteArray("\bstart\n\bnext") << "start\nnext" << Runs{};

    // Colours: their sub-parameters are no attributes.
    QTest::newRow("indexed colours")
        << QByteArray("\x1b[38;5;1ma\x1b[48;5;4mb\x1b[58;5;3mc") << "abc" << Runs{};
    // 38;2 takes the next three parameters, 1;4;3, as its colour, so only the last 1 counts: bold,
    // and no underline from the 4 inside the colour.
    QTest::newRow("direct colour, then bold")
        << QByteArray("\x1b[38;2;1;4;3;1ma") << "a" << Runs{{0, 1, B}};
    // Sub-parameters after colons, the empty one in 48:2::1:3 included, belong to their colour;
    // bold from the first sequence carries through.
    QTest::newRow("colon colours")
        << QByteArray("\x1b[1m\x1b[38:5:4;48:2::1:3:4;58:2:0:0:0ma") << "a" << Runs{{0, 1, B}};
    // Traced: 4:3 turns underline on, so a is B|U; 4:0 turns it off for b; 4: with an empty
    // sub-parameter turns it on again; 24 then 21 leaves it on for the second b; 0:1 clears all,
    // so c is plain.
    QTest::newRow("underline styles")
        << QByteArray("\x1b[1m\x1b[4:3ma\x1b[4:0mb\x1b[4:ma\x1b[24;21mb\x1b[0:1mc") << "ababc"
        << Runs{{0, 1, B | U}, {1, 1, B}, {2, 2, B | U}};
    // Italic and underline both show as U but end separately: 23 leaves b underlined, 24 leaves c
    // italic, and only 22;23 after that leaves d plain, so the run covers three letters.
    QTest::newRow("italic and underline apart")
        << QByteArray("\x1b[3;4ma\x1b[23mb\x1b[3m\x1b[24mc\x1b[22;23md") << "abcd"
        << Runs{{0, 3, U}};
    // A private marker (>) or an intermediate byte (space) before m makes a command that is not
    // SGR, and a parameter too large to hold changes nothing, so bold lasts over all three
    // letters.
    QTest::newRow("other commands ending in m")
        << QByteArray("\x1b[1m\x1b[>4;0ma\x1b[0 mb\x1b[99999999999mc") << "abc" << Runs{{0, 3, B}};
    // ESC ( B and ESC # 8 end at their final byte; the unfinished ESC ( is cut off by the next
    // ESC, so its 1m still makes c bold.
    QTest::newRow("escape with intermediates")
        << QByteArray("\x1b(Ba\x1b#8b\x1b(\x1b[1mc") << "abc" << Runs{{2, 1, B}};
    // Each ESC abandons the unfinished sequence before it: the colour never completes, the title
    // OSC is cut by the 4m that underlines b, and the last OSC ends at BEL. The literal is cut
    // after \x07 so the c is not read as a hex digit.
    QTest::newRow("escape restarts a sequence")
        << QByteArray("\x1b[31\x1b[1ma\x1b]0;title\x1b[4mb\x1b]0;t\x07"
                      "c")
        << "abc" << Runs{{0, 1, B}, {1, 2, B | U}};

    // An unterminated sequence hides no more than its own line.
    QTest::newRow("unterminated OSC") << QByteArray("a\x1b]8;;http://x\nb\n") << "a\nb\n" << Runs{};
    QTest::newRow("unterminated CSI") << QByteArray("a\x1b[1\nb\n") << "a\nb\n" << Runs{};
    // ESC followed by a CR, a LF or a CR with no LF: the line end still ends the line and the
    // sequence with it.
    QTest::newRow("unterminated escape")
        << QByteArray("a\x1b\r\nb\x1b(\nc\x1bP1\rd") << "a\nb\nc\nd" << Runs{};

    // Line ends as a text document holds them.
    QTest::newRow("carriage returns")
        << QByteArray("a\r\nB\bB\rc\n\r\n\r\rd\r") << "a\nB\nc\n\n\n\nd\n"
        << Runs{{2, 1, B}};

    // Bytes that make no character, each one U+FFFD as in QString::fromUtf8.
    QTest::newRow("invalid byte before a line end")
        << QByteArray("caf\xe9\nnext line\n") << QString::fromUtf8("caf\uFFFD\nnext line\n")
        << Runs{};
    // A lead byte still waiting for continuation bytes when finish comes becomes one U+FFFD.
    QTest::newRow("incomplete at the end")
        << QByteArray("a\xc3") << QString::fromUtf8("a\uFFFD") << Runs{};
    // Thirteen bytes, thirteen replacements: every byte of an overlong form, a surrogate or a code
    // point above U+10FFFF is replaced on its own, as is the lone 0xFF.
    QTest::newRow("overlong, surrogate, out of range")
        << QByteArray("\xc0\xaf\xe0\x80\x80\xed\xa0\x80\xf4\x90\x80\x80\xff")
        << QString(13, QChar::ReplacementCharacter) << Runs{};
    // The ESC cuts the four-byte character after three bytes, giving three U+FFFD; bold then
    // covers the two bytes left of a second character and the x, positions 3 to 5.
    QTest::newRow("cut short by an escape")
        << QByteArray("\xf0\x9f\x98\x1b[1m\xe2\x82x")
        << QString::fromUtf8("\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDx") << Runs{{3, 3, B}};
    // A broken byte struck over itself is still an overstrike: one bold U+FFFD.
    QTest::newRow("overstruck broken character")
        << QByteArray("\xc3\b\xc3") << QString::fromUtf8("\uFFFD") << Runs{{0, 1, B}};
}

void DecoderTest::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(Runs, runs);
    compareHoweverSplit(bytes, {text, runs});
}

void DecoderTest::sameHoweverSplit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("plainUtf8");
    // Bytes that mean something to the decoder, and a few that mean nothing.
    const QList<QByteArray> meaningful{
        "a",    "_",    "\b",   "\x1b", "[",    "]",    "(",    "1",    "4",    "5",    "3",
        "8",    "2",    "0",    ";",    ":",    "m",    "\\",   "\a",   "\n",   "\r",   "\xc3",
        "\xa9", "\xe2", "\x82", "\xac", "\xf0", "\x9f", "\x98", "\x80", "\xed", "\xff", "\xc0"};
    const QList<QByteArray> text{"a",    " ",    "\n",   "\xc3", "\xa9", "\xe2", "\x82", "\xac",
                                 "\xf0", "\x9f", "\x98", "\x80", "\xed", "\xa0", "\xff"};
    // A fixed seed yields the same 300 rows on every run, so a failing row can be found again by
    // its number.
    QRandomGenerator random(20261213);
    for (int row = 0; row < 300; ++row) {
        // Rows drawn only from the text alphabet have no escapes, backspaces or carriage returns,
        // so their text must equal what QString::fromUtf8 makes of the same bytes, invalid ones
        // included.
        const bool plainUtf8 = row % 3 == 0;
        const QList<QByteArray>& alphabet = plainUtf8 ? text : meaningful;
        QByteArray bytes;
        // bounded(1, 40) excludes 40, so each row is 1 to 39 one-byte pieces.
        for (int length = random.bounded(1, 40); length > 0; --length)
            bytes += alphabet[random.bounded(int(alphabet.size()))];
        QTest::addRow("%d", row) << bytes << plainUtf8;
    }
}

void DecoderTest::sameHoweverSplit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, plainUtf8);
    // The whole-input result is the reference; for rows that are not plain UTF-8 only agreement
    // between the ways of feeding is checked.
    const Decoded whole = decode({bytes});
    if (plainUtf8)
        QCOMPARE(whole.text, QString::fromUtf8(bytes));
    compareHoweverSplit(bytes, whole);
}

void DecoderTest::insertsLinesAtLineEnds_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Runs>("runs");
    // The o is still waiting to be struck over when the lines arrive, so they wait for the end of
    // "--no-full" and the bold o at 3 is kept.
    QTest::newRow("inside an overstruck letter")
        << Steps{{'f', "--n"}, {'f', "o\b"}, {'i', "warning\n"}, {'f', "o-full\n"}}
        << "--no-full\nwarning\n"
        << Runs{{3, 1, B}};
    // With nothing fed yet there is no open line, so the inserted line comes before any output.
    QTest::newRow("before any output") << Steps{{'i', "w\n"}, {'t', ""}, {'f', "x\n"}} << "w\nx\n"
                                       << Runs{};
    QTest::newRow("at the start of a line")
        << Steps{{'f', "x\n"}, {'i', "w\n"}, {'f', "y\n"}} << "x\nw\ny\n"
        << Runs{};
    // Half of é is held when the line arrives; it waits until the é and its line end are out.
    QTest::newRow("inside a character") << Steps{{'f', "x\n\xc3"}, {'i', "w\n"}, {'f', "\xa9\n"}}
                                        << QString::fromUtf8("x\né\nw\n") << Runs{};
    QTest::newRow("inside a sequence")
        << Steps{{'f', "x\n\x1b[1"}, {'i', "w\n"}, {'f', "mB\n"}} << "x\nB\nw\n"
        << Runs{{2, 1, B}};
    // The CR already ended "a", so w follows it and the LF that comes later adds no empty line.
    QTest::newRow("between carriage return and line feed")
        << Steps{{'f', "a\r"}, {'i', "w\n"}, {'t', ""}, {'f', "\nb\n"}} << "a\nw\nb\n"
        << Runs{};
    // Insertions keep their order, and an inserted CR LF is stored as one line end; w3 comes out
    // at finish.
    QTest::newRow("several, in order")
        << Steps{{'f', "a"}, {'i', "w1\n"}, {'i', "w2\n"}, {'f', "b\nc\n"}, {'i', "w3\r\n"}}
        << "ab\nw1\nw2\nc\nw3\n"
        << Runs{};
    // finish closes the open "abc" line with a line end before the waiting lines.
    QTest::newRow("no line end before the end") << Steps{{'f', "abc"}, {'i', "w\n"}} << "abc\nw\n"
                                                << Runs{};
    // The open last line, with its bold a at 3, is completed by finish and closed before w is
    // added.
    QTest::newRow("an open last line, bold")
        << Steps{{'f', "x\nl"}, {'i', "w\n"}, {'f', "a\bas"}} << "x\nlas\nw\n"
        << Runs{{3, 1, B}};
    // Takes return only whole lines: the second take finds nothing new, and the V struck with
    // underscore and then itself is held across a take until the last V makes it bold and
    // underlined at 6.
    QTest::newRow("taken line by line") << Steps{{'f', "B\bBx\nU"},     {'t', ""}, {'t', ""},
                                                 {'f', "_\bU\n_\bV\b"}, {'t', ""}, {'f', "V"}}
                                        << "Bx\nUU\nV" << Runs{{0, 1, B}, {4, 1, U}, {6, 1, B | U}};
}

void DecoderTest::insertsLinesAtLineEnds()
{
    QFETCH(Steps, steps);
    QFETCH(QString, text);
    QFETCH(Runs, runs);
    pages::view::PageDecoder decoder;
    Decoded taken;
    for (const auto& [step, bytes] : steps) {
        if (step == 'f') {
            decoder.feed(bytes);
        } else if (step == 'i') {
            // Inserted lines are given as text, not as man's bytes, so they are not decoded.
            decoder.insertLinesAtNextLineEnd(QString::fromUtf8(bytes));
        } else {
            const pages::text::Page piece = decoder.takeLines();
            QVERIFY(piece.text.isEmpty() || piece.text.endsWith(QLatin1Char('\n')));
            append(taken, piece);
        }
    }
    append(taken, decoder.finish());
    QCOMPARE(taken, (Decoded{text, runs}));
}

void DecoderTest::emphasisAfterCarriageReturns_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("CR") << QByteArray("\r");
    QTest::newRow("CR LF CR LF") << QByteArray("\r\n\r\n");
}

void DecoderTest::emphasisAfterCarriageReturns()
{
    QFETCH(QByteArray, lineEnd);
    pages::view::PageDecoder decoder;
    // "first", a line end, then BOLD written as overstrikes inside "a BOLD z", with the same line
    // end after.
    decoder.feed("first" + lineEnd + "a B\bBO\bOL\bLD\bD z" + lineEnd);
    pages::text::PageArea area;
    area.resize(400, 300);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    area.showPage(decoder.finish());
    // Showing the window and grabbing the viewport makes the view paint, so the block layouts
    // carry the formats that drawing uses.
    area.viewport()->grab();

    // Whatever the line end, it must come out as a single LF on each side of the line (with an
    // empty line between for CR LF CR LF).
    QVERIFY(area.text().contains(QStringLiteral("\na BOLD z\n")));
    const QTextCursor found = area.document()->find(QStringLiteral("BOLD"));
    const QTextBlock block = found.block();
    // Offset of BOLD within its own block, since layout formats count from the block start.
    const int at = found.selectionStart() - block.position();
    QList<std::pair<int, int>> bold;
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (range.format.fontWeight() == QFont::Bold)
            bold.append({range.start, range.length});
    // Exactly one bold range in that block, starting at BOLD and four characters long.
    QCOMPARE(bold, (QList<std::pair<int, int>>{{at, 4}}));
}

// QTEST_MAIN makes the program's main; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(DecoderTest)
#include "tst_decoder.moc"
