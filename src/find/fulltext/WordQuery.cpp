#include "WordQuery.h"

#include "find/MatchSearch.h"
#include "pages/contents/SourceTerms.h"

#include <algorithm>
#include <limits>

namespace find::fulltext
{

namespace
{

// What the index counts as part of a word: letters, digits and characters for private use.
bool isWordPart(char32_t character)
{
    switch (QChar::category(character)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Other_PrivateUse:
        return true;
    default:
        return false;
    }
}

const QString wordPart = QStringLiteral("[\\p{L}\\p{N}\\p{Co}]");
const QString notWordPart = QStringLiteral("[^\\p{L}\\p{N}\\p{Co}]");
// Between the words of a phrase in a page's text: blanks, and the lines' ends and indents.
const QString blanks = QStringLiteral("[\\s\\x{a0}]+");
// Shorter words are taken as typed: as the start of words, or with a plural, they would find
// most words.
constexpr qsizetype shortestStart = 3;
// How many words at most stand between a command and an option typed after it.
constexpr int optionDistance = 10;

bool isWordPart(QChar character)
{
    return isWordPart(char32_t(character.unicode()));
}

// A section's heading: at the margin, where the text is indented.
bool isHeading(QStringView line)
{
    return !line.isEmpty() && !line.front().isSpace();
}

// What a reader types around a word without meaning it as the word's: "(fstab)", "fstab.", a
// stray double quote.
QString trimmedWord(const QString& typed)
{
    static const QString leading = QStringLiteral("()[]{}\"'*");
    static const QString trailing = QStringLiteral(".,;:!?()[]{}\"'");
    qsizetype from = 0;
    qsizetype to = typed.size();
    while (from < to && leading.contains(typed[from]))
        ++from;
    while (to > from && trailing.contains(typed[to - 1]))
        --to;
    return typed.sliced(from, to - from);
}

// The runs of letters and digits of a word: "respawn-pane" is {"respawn", "pane"}.
QStringList partsOf(const QString& word)
{
    QStringList parts;
    QString part;
    for (const char32_t character : word.toUcs4()) {
        if (isWordPart(character)) {
            part.append(QString::fromUcs4(&character, 1));
        } else if (!part.isEmpty()) {
            parts.append(std::exchange(part, QString()));
        }
    }
    if (!part.isEmpty())
        parts.append(part);
    return parts;
}

// Whether a word's characters other than letters and digits are its own ("C++", "-l",
// "/etc/fstab", "2>&1"), not one that joins its parts ("respawn-pane", "ls.1").
bool isLiteral(const QString& word)
{
    static const QString joiners = QStringLiteral("-._:/'\u2019");
    if (!isWordPart(word.front()) || !isWordPart(word.back()))
        return true;
    for (qsizetype at = 1; at < word.size(); ++at)
        if (!isWordPart(word[at]) &&
            (!joiners.contains(word[at]) || !isWordPart(word[at + 1]) || !isWordPart(word[at - 1])))
            return true;
    return false;
}

// The word and its plural, or its singular: an English rule for words of plain letters.
QStringList numberForms(const QString& word)
{
    QStringList forms{word};
    if (word.size() < shortestStart || !std::all_of(word.begin(), word.end(), [](QChar c) {
            return c.isLetter() && c.unicode() < 128;
        }))
        return forms;
    const QString lower = word.toLower();
    auto consonantBefore = [&](qsizetype end) {
        return !QStringLiteral("aeiou").contains(lower[lower.size() - end - 1]);
    };
    if (lower.endsWith(QLatin1String("ies")) && lower.size() > 4) {
        forms.append(word.chopped(3) + QLatin1Char('y'));
    } else if (lower.endsWith(QLatin1String("sses")) || lower.endsWith(QLatin1String("shes")) ||
               lower.endsWith(QLatin1String("ches")) || lower.endsWith(QLatin1String("xes")) ||
               lower.endsWith(QLatin1String("zes"))) {
        forms.append(word.chopped(2));
    } else if (lower.endsWith(QLatin1Char('s')) && !lower.endsWith(QLatin1String("ss")) &&
               !lower.endsWith(QLatin1String("us")) && !lower.endsWith(QLatin1String("is"))) {
        forms.append(word.chopped(1));
    } else if (lower.endsWith(QLatin1Char('y')) && consonantBefore(1)) {
        forms.append(word.chopped(1) + QStringLiteral("ies"));
    } else if (lower.endsWith(QLatin1Char('s')) || lower.endsWith(QLatin1Char('x')) ||
               lower.endsWith(QLatin1Char('z')) || lower.endsWith(QLatin1String("ch")) ||
               lower.endsWith(QLatin1String("sh"))) {
        forms.append(word + QStringLiteral("es"));
    } else {
        forms.append(word + QLatin1Char('s'));
    }
    return forms;
}

// A run of letters and digits as it stands in a page's text, possibly broken by a hyphen at a
// line end.
QString partPattern(const QString& part)
{
    QStringList characters;
    for (const char32_t character : part.toUcs4())
        characters.append(QRegularExpression::escape(QString::fromUcs4(&character, 1)));
    return characters.join(QStringLiteral("(?:\\x{2010}\\n *)?"));
}

// A character of a word typed as it may stand in a page: groff writes hyphens, quotes and
// apostrophes as typographic ones.
QString literalCharacter(QChar character)
{
    switch (character.unicode()) {
    case '-':
        return QStringLiteral("[-\\x{2010}\\x{2011}\\x{2212}]");
    case '\'':
        return QStringLiteral("['\\x{2018}\\x{2019}]");
    case '"':
        return QStringLiteral("[\"\\x{201c}\\x{201d}]");
    default:
        return QRegularExpression::escape(QString(character));
    }
}

QString quoted(const QStringList& parts)
{
    return QLatin1Char('"') + parts.join(QLatin1Char(' ')) + QLatin1Char('"');
}

// A word as it stands in a page's text (pattern), and as the index is asked for it (match).
struct WordForms {
    QString pattern;
    QString match;
    // The word as typed, one phrase of the index's query.
    QString phrase;
    bool literal = false;
};

WordForms formsOf(QString word, bool typing, bool inPhrase)
{
    // "statu*" asks for the words that start so, as the word being typed does.
    bool start = false;
    while (word.endsWith(QLatin1Char('*'))) {
        word.chop(1);
        start = true;
    }
    const QStringList parts = partsOf(word);
    WordForms forms;
    forms.literal = isLiteral(word);
    start = (start || typing) && parts.back().size() >= shortestStart && isWordPart(word.back());
    const QString startEnd = wordPart + QLatin1Char('*');
    const QString wordEnd = QStringLiteral("(?!%1)").arg(wordPart);
    if (forms.literal) {
        QString pattern;
        for (const QChar character : word)
            pattern += literalCharacter(character);
        // "-l" is no part of "--list", nor "C++" of "C+++".
        const QString before =
            isWordPart(word.front())
                ? wordPart
                : QStringLiteral("%1|%2").arg(wordPart, literalCharacter(word.front()));
        const QString after = isWordPart(word.back())
                                  ? wordEnd
                                  : QStringLiteral("(?!%1)").arg(literalCharacter(word.back()));
        forms.pattern =
            QStringLiteral("(?<!%1)%2").arg(before, pattern) + (start ? startEnd : after);
        forms.match = forms.phrase = quoted(parts) + (start ? QStringLiteral("*") : QString());
        return forms;
    }
    QStringList patterns;
    QStringList matches;
    const QStringList lasts = inPhrase ? QStringList{parts.back()} : numberForms(parts.back());
    for (const QString& last : lasts) {
        // The word as typed may be the start of a longer one; its other forms are whole.
        const bool asTyped = &last == &lasts.front();
        QStringList these = parts;
        these.back() = last;
        QStringList pieces;
        for (const QString& part : these)
            pieces.append(partPattern(part));
        patterns.append(pieces.join(notWordPart + QLatin1Char('+')) +
                        (start && asTyped ? startEnd : wordEnd));
        matches.append(quoted(these) + (start && asTyped ? QStringLiteral("*") : QString()));
    }
    forms.pattern = QStringLiteral("(?<!%1)(?:%2)").arg(wordPart, patterns.join(QLatin1Char('|')));
    forms.phrase = matches.front();
    forms.match = matches.size() == 1
                      ? matches.front()
                      : QLatin1Char('(') + matches.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return forms;
}

// The words typed, a phrase in double quotes as one: an unpaired double quote is no quote.
struct Typed {
    QStringList words;
    bool phrase = false;
};

std::vector<Typed> typedWords(const QString& typed)
{
    std::vector<Typed> found;
    auto addWords = [&](QStringView text, bool phrase) {
        Typed words{{}, phrase};
        for (const QString& word : text.toString().split(QRegularExpression(QStringLiteral("\\s+")),
                                                         Qt::SkipEmptyParts)) {
            const QString bare = trimmedWord(word);
            if (!partsOf(bare).isEmpty()) {
                if (phrase)
                    words.words.append(bare);
                else
                    found.push_back({{bare}, false});
            }
        }
        if (phrase && !words.words.isEmpty())
            found.push_back(words);
    };
    qsizetype from = 0;
    for (qsizetype open; (open = typed.indexOf(QLatin1Char('"'), from)) >= 0;) {
        const qsizetype close = typed.indexOf(QLatin1Char('"'), open + 1);
        if (close < 0)
            break;
        addWords(QStringView(typed).sliced(from, open - from), false);
        addWords(QStringView(typed).sliced(open + 1, close - open - 1), true);
        from = close + 1;
    }
    addWords(QStringView(typed).sliced(from), false);
    return found;
}

} // namespace

WordQuery::WordQuery(const QString& typed) : m_pattern(QString())
{
    const std::vector<Typed> words = typedWords(typed);
    // The last word is still being typed until a blank follows it.
    const bool typing = !typed.isEmpty() && !typed.back().isSpace() && !words.empty() &&
                        !words.back().phrase && !typed.trimmed().endsWith(QLatin1Char('"'));
    QStringList matches;
    QStringList patterns;
    // A command typed before its options ("ls -l"), and whether its options are yet to come.
    QString command;
    bool commandAlone = false;
    for (size_t at = 0; at < words.size(); ++at) {
        const Typed& term = words[at];
        QStringList pieces;
        QStringList parts;
        bool literal = false;
        for (const QString& word : term.words) {
            const WordForms forms = formsOf(word, typing && at + 1 == words.size(), term.phrase);
            pieces.append(forms.pattern);
            literal = literal || forms.literal;
            if (!term.phrase) {
                // An option is found near its command.
                const bool option = forms.literal && word.startsWith(QLatin1Char('-'));
                if (option && !command.isEmpty()) {
                    // ...or in the page of the command itself.
                    const QString near =
                        QStringLiteral("(NEAR(%1 %2, %3) OR ({names} : %1 AND %2))")
                            .arg(command, forms.phrase)
                            .arg(optionDistance);
                    if (std::exchange(commandAlone, false))
                        matches.back() = near;
                    else
                        matches.append(near);
                } else {
                    matches.append(forms.match);
                    command = forms.literal ? QString() : forms.phrase;
                    commandAlone = !forms.literal;
                }
            }
            parts += partsOf(word);
            m_asked.words.append(word.toLower().remove(QLatin1Char('*')));
        }
        if (term.phrase) {
            matches.append(quoted(parts));
            command.clear();
            commandAlone = false;
        }
        const QString pattern = pieces.join(blanks);
        patterns.append(pattern);
        m_terms.push_back(
            {pattern, literal || term.phrase,
             QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::UseUnicodePropertiesOption)});
        m_wordPatterns.emplace_back(QStringLiteral("(?i)") + pattern);
    }
    m_asked.match = matches.join(QStringLiteral(" AND "));
    m_asked.term = m_asked.words.join(QLatin1Char(' '));
    m_pattern = Pattern(QStringLiteral("(?i)(?:%1)").arg(patterns.join(QLatin1Char('|'))));
}

bool WordQuery::exact() const
{
    return std::any_of(m_terms.begin(), m_terms.end(), [](const Term& term) { return term.exact; });
}

bool WordQuery::heldBy(const QString& text) const
{
    return std::all_of(m_terms.begin(), m_terms.end(), [&](const Term& term) {
        return !term.exact || term.expression.match(text).hasMatch();
    });
}

QString WordQuery::definedIn(const QString& terms) const
{
    const QStringList lines = terms.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        if (definesTerm(QStringView(line).trimmed(), m_asked.term))
            return line;
    for (const QString& line : lines)
        if (std::all_of(m_terms.begin(), m_terms.end(),
                        [&](const Term& term) { return term.expression.match(line).hasMatch(); }))
            return line;
    return {};
}

bool definesTerm(QStringView defined, const QString& term)
{
    return !term.isEmpty() && defined.startsWith(term, Qt::CaseInsensitive) &&
           (defined.size() == term.size() || !isWordPart(defined[term.size()]) ||
            !isWordPart(term.back()));
}

QString definitionOf(QStringView text, const QString& term)
{
    auto indentOf = [](QStringView line) {
        qsizetype indent = 0;
        while (indent < line.size() && line[indent].isSpace())
            ++indent;
        return indent;
    };
    auto lineAt = [text](qsizetype at) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), at);
        return text.sliced(at, (end < 0 ? text.size() : end) - at);
    };
    for (qsizetype at = 0; at < text.size();) {
        const QStringView line = lineAt(at);
        at += line.size() + 1;
        if (!definesTerm(line.trimmed(), term))
            continue;
        QString definition = line.toString();
        for (QStringView next; at < text.size(); at += next.size() + 1) {
            next = lineAt(at);
            if (next.trimmed().isEmpty() || indentOf(next) <= indentOf(line))
                break;
            definition += QLatin1Char(' ') + next;
        }
        return definition.simplified();
    }
    return {};
}

std::optional<MatchLine> WordQuery::bestLine(const QString& text, const std::atomic_bool& abandoned,
                                             const QString& term) const
{
    const SearchResult all = findMatches(m_pattern, text, abandoned);
    if (all.coloured.empty())
        return std::nullopt;
    std::vector<int> lineStarts{0};
    for (qsizetype at = 0; (at = text.indexOf(QLatin1Char('\n'), at)) >= 0; ++at)
        lineStarts.push_back(int(at + 1));
    auto lineOf = [&](int position) {
        return int(std::upper_bound(lineStarts.begin(), lineStarts.end(), position) -
                   lineStarts.begin() - 1);
    };
    auto lineText = [&](size_t line) {
        const int end = line + 1 < lineStarts.size() ? lineStarts[line + 1] - 1 : int(text.size());
        return QStringView(text).sliced(lineStarts[line], end - lineStarts[line]);
    };
    // How many of the words each line holds.
    std::vector<int> words(lineStarts.size(), 0);
    for (const Pattern& word : m_wordPatterns) {
        int last = -1;
        for (const TextRange& run : findMatches(word, text, abandoned).coloured)
            if (const int line = lineOf(run.start); line != last) {
                ++words[size_t(line)];
                last = line;
            }
    }
    // The header and the footer hold the page's name, not what it says of it.
    auto header = size_t(0);
    while (header + 1 < words.size() && lineText(header).trimmed().isEmpty())
        ++header;
    size_t footer = words.size() - 1;
    while (footer > header && lineText(footer).trimmed().isEmpty())
        --footer;
    // Nor the NAME section, whose names and description are shown beside the line, unless no
    // other line holds a word.
    auto name = header + 1;
    while (name < footer && !isHeading(lineText(name)))
        ++name;
    auto nameEnd = name + 1;
    while (nameEnd < footer && !isHeading(lineText(nameEnd)))
        ++nameEnd;
    const std::vector<int> counted = words;
    words[header] = words[footer] = -1;
    std::fill(words.begin() + qsizetype(name), words.begin() + qsizetype(nameEnd), -1);
    if (*std::max_element(words.begin(), words.end()) <= 0)
        std::copy(counted.begin() + qsizetype(name), counted.begin() + qsizetype(nameEnd),
                  words.begin() + qsizetype(name));
    if (!term.isEmpty())
        for (size_t line = header + 1; line < footer; ++line)
            if (words[line] > 0 &&
                pages::contents::SourceTerms::plain(lineText(line).trimmed()).startsWith(term)) {
                words[line] = std::numeric_limits<int>::max();
                break;
            }
    const int best = int(std::max_element(words.begin(), words.end()) - words.begin());
    if (words[size_t(best)] <= 0)
        return std::nullopt;
    const auto first =
        std::find_if(all.coloured.begin(), all.coloured.end(),
                     [&](const TextRange& run) { return lineOf(run.start) >= best; });
    const int match = int(std::min(first, all.coloured.end() - 1) - all.coloured.begin());
    return lineAround(text, all.coloured, match, all.coloured[size_t(match)]);
}

MatchLine lineAround(const QString& text, const std::vector<TextRange>& coloured, int match,
                     TextRange selected)
{
    constexpr int before = 80;
    constexpr int most = 240;
    int start =
        selected.start > 0 ? int(text.lastIndexOf(QLatin1Char('\n'), selected.start - 1)) + 1 : 0;
    qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), selected.start);
    int end = int(lineEnd < 0 ? text.size() : lineEnd);
    // A very long line is shown around the match, cut at blanks.
    if (const int lineStart = start; selected.start - before > lineStart) {
        start = selected.start - before;
        while (start < selected.start && !text[start - 1].isSpace())
            ++start;
    }
    if (start + most < end) {
        end = start + most;
        while (end > selected.end() && !text[end].isSpace())
            --end;
        if (end <= selected.end())
            end = start + most;
    }
    while (start < end && text[start].isSpace())
        ++start;
    MatchLine line{text.sliced(start, end - start).trimmed(), {}, match};
    for (const TextRange& run : coloured) {
        const int from = std::max(run.start, start);
        const int to = std::min(run.end(), start + int(line.text.size()));
        if (from < to)
            line.marks.push_back({from - start, to - from});
    }
    return line;
}

} // namespace find::fulltext
