/*
 * Reads a page's roff source, with man or mdoc macros, and collects what it defines: sections,
 * subsections and items, each as one plain line. take cuts the arriving bytes into lines and keeps
 * an unfinished one in m_partial until finish. takeLine passes requests to takeRequest, and passes
 * text lines to takeText only while a heading or tag is awaited. Escapes are resolved by escape,
 * with strings set by .ds kept in m_strings, and appendPlain folds typographic characters and
 * blanks so a term reads as the page's text shows it. Macro definitions and .ig blocks are skipped
 * until their end.
 */
#include "SourceTerms.h"

#include <QRegularExpression>
#include <QSet>

namespace pages::contents
{

namespace
{

constexpr QChar replacement(0xFFFD);

// Parts of a request's line: blanks part them, double quotes hold blanks in ("" is a quote).
QStringList arguments(QStringView rest)
{
    QStringList parts;
    qsizetype at = 0;
    while (at < rest.size()) {
        while (at < rest.size() && (rest[at] == QLatin1Char(' ') || rest[at] == QLatin1Char('\t')))
            ++at;
        if (at >= rest.size())
            break;
        QString part;
        // Quoted, a doubled quote stands for one and a single quote closes the part: "a ""b"" c" d
        // gives the parts a "b" c and d.
        if (rest[at] == QLatin1Char('"')) {
            for (++at; at < rest.size(); ++at) {
                if (rest[at] == QLatin1Char('"')) {
                    if (at + 1 < rest.size() && rest[at + 1] == QLatin1Char('"')) {
                        part += QLatin1Char('"');
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                part += rest[at];
            }
        } else {
            // Unquoted, a part runs to the next blank or tab; a backslash keeps its next character
            // with it, so escapes reach resolved() whole.
            for (;
                 at < rest.size() && rest[at] != QLatin1Char(' ') && rest[at] != QLatin1Char('\t');
                 ++at) {
                part += rest[at];
                // An escape's character is its own, a blank too ("\ ").
                if (rest[at] == QLatin1Char('\\') && at + 1 < rest.size())
                    part += rest[++at];
            }
        }
        // A comment ends the line.
        if (part.startsWith(QLatin1String("\\\"")))
            break;
        parts.append(part);
    }
    return parts;
}

// The tables below are written in UTF-8.
QSet<QString> wordSet(std::initializer_list<const char*> words)
{
    QSet<QString> set;
    for (const char* word : words)
        set.insert(QString::fromUtf8(word));
    return set;
}

// groff's names of special characters that pages use in what they define.
QString special(const QString& name)
{
    // Built once, on the first call, from names to the character a term takes for each.
    static const QHash<QString, QString> characters = [] {
        QHash<QString, QString> characters;
        for (const auto& [name, character] :
             std::initializer_list<std::pair<const char*, const char*>>{
                 {"aq", "'"},  {"dq", "\""}, {"em", "-"}, {"en", "-"},  {"hy", "-"}, {"mi", "-"},
                 {"lq", "\""}, {"rq", "\""}, {"oq", "'"}, {"cq", "'"},  {"bu", "•"}, {"ti", "~"},
                 {"a~", "~"},  {"ha", "^"},  {"a^", "^"}, {"rs", "\\"}, {"sl", "/"}, {"ba", "|"},
                 {"or", "|"},  {"lB", "["},  {"rB", "]"}, {"lC", "{"},  {"rC", "}"}, {"la", "⟨"},
                 {"ra", "⟩"},  {"co", "©"},  {"rg", "®"}, {"tm", "™"},  {"de", "°"}, {"mu", "×"},
                 {"di", "÷"},  {"+-", "±"},  {"->", "→"}, {"<-", "←"},  {"<=", "≤"}, {">=", "≥"},
                 {"!=", "≠"},  {"sc", "§"},  {"ps", "¶"}, {"Fo", "«"},  {"Fc", "»"}, {"fo", "‹"},
                 {"fc", "›"},  {"at", "@"},  {"sh", "#"}, {"Do", "$"},  {"Eu", "€"}, {"eu", "€"},
                 {"ct", "¢"},  {"Po", "£"},  {"Ye", "¥"}, {"ss", "ß"},  {"pl", "+"}, {"eq", "="},
                 {"ga", "'"},  {"aa", "'"},  {"ul", "_"}, {"ru", "_"},  {"ci", "○"}, {"sq", "□"},
                 {"**", "*"},  {"lh", "☜"},  {"rh", "☞"}, {"OK", "✓"},  {"dg", "†"}, {"pc", "·"},
             })
            characters.insert(QString::fromUtf8(name), QString::fromUtf8(character));
        return characters;
    }();
    if (const auto found = characters.constFind(name); found != characters.constEnd())
        return *found;
    // A name of an accent mark and a letter becomes the letter with a combining accent, composed
    // by NFC into one character: 'e gives é.
    if (name.size() == 2 && QStringLiteral("'`:^~,").contains(name[0]) && name[1].isLetter()) {
        static const QHash<QChar, QChar> accents{
            {QLatin1Char('\''), QChar(0x301)}, {QLatin1Char('`'), QChar(0x300)},
            {QLatin1Char(':'), QChar(0x308)},  {QLatin1Char('^'), QChar(0x302)},
            {QLatin1Char('~'), QChar(0x303)},  {QLatin1Char(','), QChar(0x327)}};
        return QString(QString(name[1]) + accents.value(name[0]))
            .normalized(QString::NormalizationForm_C);
    }
    // Names like u00E9 give one code point from the hex digits after u, up to an underscore: in
    // u0065_0301 the underscore is at 5, so 4 digits are read and only e is given.
    if (name.size() >= 5 && name.startsWith(QLatin1Char('u'))) {
        bool ok = false;
        const uint code = name.mid(1, name.indexOf(QLatin1Char('_')) - 1).toUInt(&ok, 16);
        // A code past the last code point falls through to the replacement character.
        if (ok && code < 0x110000)
            return QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
    }
    return QString(replacement);
}

// The name after \*, \n, \( and the like: one character, two after "(", any up to "]" after "[".
QString nameAt(QStringView text, qsizetype& at)
{
    if (at >= text.size())
        return {};
    // After "(" the name is the next two characters, and at moves past all three even when the
    // text ends sooner: (aq gives aq.
    if (text[at] == QLatin1Char('(')) {
        const QString name = text.mid(at + 1, 2).toString();
        at += 3;
        return name;
    }
    // Without a closing bracket the rest of the text is the name.
    if (text[at] == QLatin1Char('[')) {
        const qsizetype end = text.indexOf(QLatin1Char(']'), at);
        const QString name = text.mid(at + 1, (end < 0 ? text.size() : end) - at - 1).toString();
        at = end < 0 ? text.size() : end + 1;
        return name;
    }
    // Any other character is a one-character name, as in \*x.
    return text[at++];
}

// Skips an escape's argument between two of the same delimiter: \h'3n', \w'text'.
void skipDelimited(QStringView text, qsizetype& at)
{
    if (at >= text.size())
        return;
    // With at on the first quote of \w'abc', at ends just past the second; without a closing
    // delimiter the rest of the text is skipped.
    const QChar delimiter = text[at];
    const qsizetype end = text.indexOf(delimiter, at + 1);
    at = end < 0 ? text.size() : end + 1;
}

// Words that mdocText takes as macros in an mdoc line rather than as shown text.
bool isMdocMacro(const QString& word)
{
    static const QSet<QString> macros = wordSet({
        "Fl", "Cm", "Ar",  "Ev", "Ic", "Pa",  "Op", "Oo", "Oc", "Ns", "Xr", "Dq", "Qq", "Sq",
        "Pq", "Bq", "Brq", "Aq", "Li", "Sy",  "Em", "Va", "Dv", "Er", "Fn", "Fa", "Nm", "No",
        "Ql", "Ta", "Sx",  "Ad", "Cd", "Ft",  "Lk", "Mt", "Tn", "Xo", "Xc", "Ms", "Vt", "Ux",
        "Bx", "At", "Fx",  "Nx", "Ox", "Bsx", "St", "Eo", "Ec", "Do", "Dc", "Po", "Pc", "Qo",
        "Qc", "So", "Sc",  "Bo", "Bc", "Ao",  "Ac", "Pf", "Ot", "In", "An", "Lb", "Ic",
    });
    return macros.contains(word);
}

// Marks mdoc writes as words of their own yet sets against the word before, with no blank.
bool isClosingPunctuation(const QString& word)
{
    static const QSet<QString> marks = wordSet({".", ",", ":", ";", ")", "]", "?", "!", "}"});
    return marks.contains(word);
}

} // namespace

// Each line is decoded from UTF-8 only once its newline has arrived, so a character split between
// two chunks is not broken; the bytes after the last newline wait in m_partial.
void SourceTerms::take(const QByteArray& bytes)
{
    qsizetype from = 0;
    for (qsizetype end; (end = bytes.indexOf('\n', from)) >= 0; from = end + 1) {
        // Once mostTerms terms are held, this returns before the rest of the chunk reaches
        // m_partial.
        if (m_terms.size() >= mostTerms)
            return;
        if (m_partial.isEmpty()) {
            takeLine(QString::fromUtf8(bytes.constData() + from, end - from));
        } else {
            // A line begun in an earlier chunk is completed from this one, and m_partial is
            // emptied for the next.
            m_partial.append(bytes.constData() + from, end - from);
            takeLine(QString::fromUtf8(std::exchange(m_partial, {})));
        }
    }
    m_partial.append(bytes.constData() + from, bytes.size() - from);
}

// Reads a last line that has no newline after it.
void SourceTerms::finish()
{
    if (!m_partial.isEmpty())
        takeLine(QString::fromUtf8(std::exchange(m_partial, {})));
}

void SourceTerms::takeLine(QStringView line)
{
    // Inside .de, .am or .ig every line is dropped; what follows the control character is trimmed
    // and needs only to begin with a dot to end the skip.
    if (m_skipping) {
        // A definition ends at "..", also written ".  ." inside a conditional block.
        const QStringView request = line.mid(1).trimmed();
        if ((line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\''))) &&
            request.startsWith(QLatin1Char('.')))
            m_skipping = false;
        return;
    }
    // A control line, with "." or "'": the request's name is its first word after any blanks, and
    // the rest of the line goes with it. ".  TP 8" gives TP with the rest " 8".
    if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\''))) {
        qsizetype at = 1;
        while (at < line.size() && (line[at] == QLatin1Char(' ') || line[at] == QLatin1Char('\t')))
            ++at;
        qsizetype end = at;
        while (end < line.size() && line[end] != QLatin1Char(' ') && line[end] != QLatin1Char('\t'))
            ++end;
        const QString name = line.mid(at, end - at).toString();
        if (name.isEmpty() || name.startsWith(QLatin1Char('\\')))
            return; // a comment, or a line of nothing
        takeRequest(name, line.mid(end));
        return;
    }
    // Text lines matter only while a heading or tag is awaited; the body of sections is never
    // read.
    if (m_awaiting == Awaiting::Nothing)
        return;
    if (line.trimmed().startsWith(QLatin1String("\\\"")))
        return; // a comment line waits like none
    takeText(shown(line));
}

void SourceTerms::takeText(const QString& text)
{
    // A blank line counts against the wait: m_awaitedLines starts at 0, so the fourth blank line
    // gives the awaited term up.
    if (text.isEmpty()) {
        if (++m_awaitedLines > 3)
            m_awaiting = Awaiting::Nothing;
        return;
    }
    // The first text line ends the wait, whatever it was waiting for, so each .SH, .TP or .HP
    // gives at most one term.
    switch (std::exchange(m_awaiting, Awaiting::Nothing)) {
    case Awaiting::Section:
        add(Level::Section, text);
        break;
    case Awaiting::Subsection:
        add(Level::Subsection, text);
        break;
    case Awaiting::Tag:
        add(Level::Item, text);
        break;
    // After .HP only text starting with a dash or plus is an option; any other line ends the wait
    // without a term.
    case Awaiting::Option:
        if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')))
            add(Level::Item, text);
        break;
    case Awaiting::Nothing:
        break;
    }
}

void SourceTerms::takeRequest(const QString& name, QStringView rest)
{
    const auto await = [this](Awaiting what) {
        m_awaiting = what;
        m_awaitedLines = 0;
    };
    // Words on the .SH or .SS line are the heading at once, parted by blanks as fontMacroText does
    // for a one-letter name; a bare request leaves the heading to the next text line.
    const auto heading = [&](Level level, Awaiting next) {
        const QString text = fontMacroText(QStringLiteral("B"), rest);
        if (text.isEmpty())
            await(next);
        else
            add(level, text);
    };
    // Lines up to the end of a macro definition or an ignored block define nothing and are
    // skipped.
    if (name == QLatin1String("de") || name == QLatin1String("de1") ||
        name == QLatin1String("am") || name == QLatin1String("ig")) {
        m_skipping = true;
    } else if (name == QLatin1String("ds") || name == QLatin1String("ds1")) {
        // .ds name value: the name is the first word, and the value is the rest without one
        // leading quote, resolved now so that \*(name later gives it plain. .ds x "a b stores a b
        // under x; a name alone stores an empty value.
        const QStringView trimmed = rest.trimmed();
        const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
        QStringView value = blank < 0 ? QStringView() : trimmed.mid(blank + 1).trimmed();
        if (value.startsWith(QLatin1Char('"')))
            value = value.mid(1);
        m_strings.insert(trimmed.left(blank < 0 ? trimmed.size() : blank).toString(), shown(value));
    } else if (name == QLatin1String("SH")) {
        heading(Level::Section, Awaiting::Section);
    } else if (name == QLatin1String("SS")) {
        heading(Level::Subsection, Awaiting::Subsection);
    } else if (name == QLatin1String("Sh")) {
        add(Level::Section, mdocText(rest));
    } else if (name == QLatin1String("Ss")) {
        add(Level::Subsection, mdocText(rest));
    } else if (name == QLatin1String("TP") || name == QLatin1String("TQ")) {
        await(Awaiting::Tag);
    } else if (name == QLatin1String("HP")) {
        await(Awaiting::Option); // help2man's option lines
    } else if (name == QLatin1String("IP")) {
        // An .IP tag is its first argument, taken at once. "-v" is an item, while "•", "1.", "(a)"
        // and "iv)" are list marks and define nothing.
        m_awaiting = Awaiting::Nothing;
        const QStringList parts = arguments(rest);
        const QString tag = parts.isEmpty() ? QString() : shown(parts.front());
        // Bullets and numbers mark the paragraphs of a list; they define nothing.
        static const QRegularExpression marker(QStringLiteral("^[(\\[]?[0-9A-Za-z]{1,2}[.)\\]]$"));
        const bool named =
            std::any_of(tag.begin(), tag.end(), [](QChar c) { return c.isLetterOrNumber(); });
        if (named && !marker.match(tag).hasMatch())
            add(Level::Item, tag);
    } else if (name == QLatin1String("PP") || name == QLatin1String("LP") ||
               name == QLatin1String("P")) {
        m_awaiting = Awaiting::Nothing;
    } else if (name == QLatin1String("B") || name == QLatin1String("I") ||
               name == QLatin1String("SB") || name == QLatin1String("SM") ||
               name == QLatin1String("R") || name == QLatin1String("BR") ||
               name == QLatin1String("BI") || name == QLatin1String("IB") ||
               name == QLatin1String("IR") || name == QLatin1String("RB") ||
               name == QLatin1String("RI") || name == QLatin1String("CW")) {
        // Font macros carry text only while a term is awaited: .TP followed by .B \-v gives the
        // item -v.
        if (m_awaiting == Awaiting::Nothing)
            return;
        // Without words, the text is on the next line.
        if (const QString text = fontMacroText(name, rest); !text.isEmpty())
            takeText(text);
    } else if (name == QLatin1String("Bl")) {
        // Lists nest on m_lists. Only the listed kinds show a head on each .It, so the items of a
        // -bullet or -enum list define nothing.
        static const QSet<QString> headed = wordSet({"-tag", "-ohang", "-inset", "-hang", "-diag"});
        const QStringList parts = arguments(rest);
        m_lists.push_back({!parts.isEmpty() && headed.contains(parts.front())});
    } else if (name == QLatin1String("El")) {
        if (!m_lists.empty())
            m_lists.pop_back();
    } else if (name == QLatin1String("It")) {
        // The .It line, read as mdoc, is the item: .It Fl v gives -v.
        if (!m_lists.empty() && m_lists.back().heads)
            add(Level::Item, mdocText(rest));
    } else if (name == QLatin1String("Nm")) {
        // The first .Nm names the page; later, a bare Nm in mdoc text stands for this name.
        if (m_name.isEmpty())
            m_name = shown(arguments(rest).value(0));
    } else if (m_awaiting != Awaiting::Nothing && ++m_awaitedLines > 3) {
        m_awaiting = Awaiting::Nothing; // .PD, .RS, .if and such come between a tag and its text
    }
}

void SourceTerms::add(Level level, const QString& text)
{
    // Past mostTerms nothing is added. An item needs a letter or digit, so a tag of marks alone,
    // as • or --, is no term.
    if (text.isEmpty() || m_terms.size() >= mostTerms)
        return;
    if (level == Level::Item &&
        std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        return;
    m_terms.push_back({level, text});
}

QString SourceTerms::fontMacroText(const QString& name, QStringView rest) const
{
    // Words are resolved one by one: .B foo bar gives "foo bar", .BR ls (1) gives "ls(1)". .SB,
    // .SM and .CW have two-letter names, yet they part their words with blanks as .B does.
    const QStringList parts = arguments(rest);
    // .B and .I join their words with blanks; .BR and the like alternate fonts without any.
    const bool joined = name.size() == 2 && name != QLatin1String("SB") &&
                        name != QLatin1String("SM") && name != QLatin1String("CW");
    QString text;
    for (const QString& part : parts) {
        if (!joined && !text.isEmpty())
            text += QLatin1Char(' ');
        text += resolved(part);
    }
    return plain(text);
}

QString SourceTerms::mdocText(QStringView rest) const
{
    // Rebuilds the words an mdoc line shows. Macros give their marks or nothing, and words are
    // parted by blanks unless Ns, Pf, an opening mark or closing punctuation joins them. Brackets
    // that Op and the like open are closed at the end, innermost first. .It Op Fl v gives [-v],
    // and Fl o Ar file gives -o file.
    const QStringList parts = arguments(rest);
    QString text;
    QStringList closers;
    bool flags = false;
    bool noSpace = true;
    const auto put = [&](const QString& word) {
        if (!noSpace && !text.isEmpty())
            text += QLatin1Char(' ');
        text += word;
        noSpace = false;
    };
    const auto open = [&](const QString& opening, const QString& closing) {
        put(opening);
        noSpace = true;
        closers.prepend(closing);
    };
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const bool nextIsWord = i + 1 < parts.size() && !isMdocMacro(parts[i + 1]) &&
                                !isClosingPunctuation(parts[i + 1]);
        if (isMdocMacro(part)) {
            // The dash set by Fl lasts until the next macro, so Fl a b gives -a -b.
            flags = part == QLatin1String("Fl");
            if (flags && !nextIsWord) {
                put(QStringLiteral("-"));
                // "Fl Fl long" is --long.
                noSpace = i + 1 < parts.size() && parts[i + 1] == QLatin1String("Fl");
            } else if (part == QLatin1String("Op") || part == QLatin1String("Bq"))
                open(QStringLiteral("["), QStringLiteral("]"));
            else if (part == QLatin1String("Oo"))
                open(QStringLiteral("["), QString());
            else if (part == QLatin1String("Oc")) {
                text += QLatin1Char(']');
                noSpace = false;
            } else if (part == QLatin1String("Dq") || part == QLatin1String("Qq"))
                open(QStringLiteral("\""), QStringLiteral("\""));
            else if (part == QLatin1String("Sq") || part == QLatin1String("Ql"))
                open(QStringLiteral("'"), QStringLiteral("'"));
            else if (part == QLatin1String("Pq"))
                open(QStringLiteral("("), QStringLiteral(")"));
            else if (part == QLatin1String("Brq"))
                open(QStringLiteral("{"), QStringLiteral("}"));
            else if (part == QLatin1String("Aq"))
                open(QStringLiteral("<"), QStringLiteral(">"));
            else if (part == QLatin1String("Ns") || part == QLatin1String("Pf"))
                noSpace = true;
            else if (part == QLatin1String("Xr") && i + 2 < parts.size()) {
                put(shown(parts[i + 1]) + QLatin1Char('(') + shown(parts[i + 2]) +
                    QLatin1Char(')'));
                i += 2;
            } else if (part == QLatin1String("Nm") && !nextIsWord)
                put(m_name);
            else if (part == QLatin1String("Ar") && !nextIsWord)
                put(QStringLiteral("file ..."));
            continue;
        }
        // Punctuation is set against the word before it, with no blank.
        if (isClosingPunctuation(part)) {
            text += part;
            continue;
        }
        // An opening bracket written as a word takes no blank after it.
        if (part == QLatin1String("(") || part == QLatin1String("[")) {
            put(part);
            noSpace = true;
            continue;
        }
        put(flags ? QLatin1Char('-') + resolved(part) : resolved(part));
    }
    // closers is built by prepending, so the last bracket opened is closed first.
    for (const QString& closing : closers)
        text += closing;
    return plain(text);
}

QString SourceTerms::shown(QStringView text) const
{
    // Escapes are resolved first, so the characters they give are made plain with the rest.
    return plain(resolved(text));
}

QString SourceTerms::resolved(QStringView text) const
{
    QString out;
    out.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        if (text[at] == QLatin1Char('\\'))
            out += escape(text, at);
        else
            out += text[at++];
    }
    return out;
}

QString SourceTerms::escape(QStringView text, qsizetype& at) const
{
    // Reads the escape whose backslash is at, moves at past all of it, and returns what it shows;
    // font, size, motion and the like show nothing.
    ++at; // the backslash
    if (at >= text.size())
        return {};
    const QChar c = text[at++];
    switch (c.unicode()) {
    // \" and \# comment out the rest of the line: at jumps to its end.
    case '"':
    case '#':
        at = text.size(); // a comment
        return {};
    // These take a name, such as a font in \fB or \f[I], and show nothing.
    case 'f':
    case 'F':
    case 'k':
    case 'm':
    case 'M':
    case 'g':
    case 'V':
    case 'Y':
    case '$':
        nameAt(text, at);
        return {};
    // No register is kept here, so \n shows nothing: \n+(xy is skipped whole.
    case 'n':
        if (at < text.size() && (text[at] == QLatin1Char('+') || text[at] == QLatin1Char('-')))
            ++at;
        nameAt(text, at);
        return {};
    // A size change shows nothing. A digit stands alone unless it is 1 to 3 with another digit
    // after it: \s12 skips 12, \s5 only 5.
    case 's':
        if (at < text.size() && (text[at] == QLatin1Char('+') || text[at] == QLatin1Char('-')))
            ++at;
        if (at < text.size() && (text[at] == QLatin1Char('(') || text[at] == QLatin1Char('[')))
            nameAt(text, at);
        else if (at < text.size() && text[at] == QLatin1Char('\''))
            skipDelimited(text, at);
        else if (at < text.size() && text[at].isDigit()) {
            const bool two = text[at] >= QLatin1Char('1') && text[at] <= QLatin1Char('3') &&
                             at + 1 < text.size() && text[at + 1].isDigit();
            at += two ? 2 : 1;
        }
        return {};
    case '(':
    case '[':
        // at steps back onto the bracket, so that nameAt reads \(em and \[em] alike.
        --at;
        return special(nameAt(text, at));
    case 'C': {
        // \C'em' traced: start is on the first quote, at ends after the second, and at - start - 2
        // = 2 characters from start + 1 give em.
        const qsizetype start = at;
        skipDelimited(text, at);
        return special(text.mid(start + 1, std::max<qsizetype>(0, at - start - 2)).toString());
    }
    case '*': {
        const QString name = nameAt(text, at);
        if (const auto found = m_strings.constFind(name); found != m_strings.constEnd())
            return *found;
        // A string not set by .ds is known only by these names; any other gives nothing.
        if (name == QLatin1String("lq") || name == QLatin1String("rq") ||
            name == QLatin1String("Lq") || name == QLatin1String("Rq"))
            return QStringLiteral("\"");
        if (name == QLatin1String("Aq")) // DocBook's and Asciidoctor's apostrophe
            return QStringLiteral("'");
        if (name == QLatin1String("R"))
            return QStringLiteral("®");
        if (name == QLatin1String("Tm"))
            return QStringLiteral("™");
        return {};
    }
    case 'h':
    case 'v':
    case 'w':
    case 'o':
    case 'b':
    case 'x':
    case 'l':
    case 'L':
    case 'D':
    case 'X':
    case 'Z':
    case 'S':
    case 'H':
    case 'R':
    case 'A':
    case 'B':
    case 'N':
        // These take a delimited argument, which is skipped whole, and show nothing.
        skipDelimited(text, at);
        return {};
    case '-':
        // The dash of an option written \- becomes a plain dash, as the page's text shows it.
        return QStringLiteral("-");
    case 'e':
    case 'E':
    case '\\':
        return QStringLiteral("\\");
    case ' ':
    case '~':
    case '0':
    case 't':
        // These spaces become a blank, which appendPlain folds together with its neighbours.
        return QStringLiteral(" ");
    case '\'':
    case '`':
        return QStringLiteral("'");
    case '&':
    case '|':
    case '^':
    case '%':
    case ')':
    case '/':
    case ',':
    case ':':
    case '{':
    case '}':
    case 'c':
    case 'd':
    case 'u':
    case 'r':
    case 'a':
    case 'p':
    case 'z':
        // These show no character of their own.
        return {};
    default:
        // Any other escaped character stands for itself: \. gives ".".
        return QString(c);
    }
}

QString SourceTerms::plain(QStringView text)
{
    QString out;
    out.reserve(text.size());
    appendPlain(out, text);
    return out;
}

// Dashes and the minus sign become "-", curly quotes, accents and primes become straight ones, and
// soft hyphens are dropped. Each run of white space becomes one blank, with none at either end: "
// a–b   c " gives "a-b c".
void SourceTerms::appendPlain(QString& out, QStringView text)
{
    // Written in place: a line's characters are never more than it has.
    const qsizetype start = out.size();
    // Sized for the whole text, written through a pointer, then cut back by truncate to what was
    // written.
    out.resize(start + text.size());
    QChar* const first = out.data() + start;
    QChar* end = first;
    bool blank = true; // no blank at the start
    for (const QChar c : text) {
        QChar plainChar = c;
        switch (c.unicode()) {
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2013:
        case 0x2212:
            plainChar = QLatin1Char('-');
            break;
        case 0x2018:
        case 0x2019:
        case 0x00B4:
        case 0x0060:
        case 0x2032:
            plainChar = QLatin1Char('\'');
            break;
        case 0x201C:
        case 0x201D:
            plainChar = QLatin1Char('"');
            break;
        case 0x00AD:
            // A soft hyphen shows nothing in the page's text, so it is left out of the term too.
            continue;
        default:
            break;
        }
        if (plainChar.isSpace()) {
            if (!blank)
                *end++ = QLatin1Char(' ');
            blank = true;
            continue;
        }
        *end++ = plainChar;
        blank = false;
    }
    // Drops the blank that trailing white space left at the end.
    if (end > first && end[-1] == QLatin1Char(' '))
        --end;
    out.truncate(start + (end - first));
}

} // namespace pages::contents
