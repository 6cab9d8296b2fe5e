/*
 * Turns typed words into the patterns that find them in page texts, and picks the line of a page
 * to show. Typed text is split into words of parts by the same letter, digit and private-use
 * classes that wordPart spells as a regex. From those words the constructor builds the phrases,
 * one pattern for any of the words and one pattern for each word. bestLine uses these patterns to
 * rank lines, and lineAround cuts out the line and clips the matches to it.
 */
#include "WordQuery.h"

#include "find/MatchSearch.h"

#include <algorithm>

namespace find::allpages
{

namespace
{

// What the index counts as part of a word: letters, digits and characters for private use.
bool isWordPart(char32_t character)
{
    // These categories are exactly \p{L}, \p{N} and \p{Co}, the classes in wordPart.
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

// The parts of each typed word: "respawn-pane" is {"respawn", "pane"}.
QList<QStringList> wordsOf(const QString& typed)
{
    QList<QStringList> words;
    // Only blanks separate words: "respawn-pane" is one word of two parts, and a word such as "--"
    // has no parts and is dropped.
    for (const QString& typedWord : typed.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QStringList parts;
        QString part;
        // UCS-4 judges characters beyond the Basic Multilingual Plane whole rather than by their
        // surrogate halves.
        for (const char32_t character : typedWord.toUcs4()) {
            if (isWordPart(character)) {
                part.append(QString::fromUcs4(&character, 1));
            } else if (!part.isEmpty()) {
                parts.append(std::exchange(part, QString()));
            }
        }
        if (!part.isEmpty())
            parts.append(part);
        if (!parts.isEmpty())
            words.append(parts);
    }
    return words;
}

const QString wordPart = QStringLiteral("[\\p{L}\\p{N}\\p{Co}]");

// One word as it stands in a page's text: its parts apart by anything but letters and digits,
// each possibly broken by a hyphen at a line end.
QString wordPattern(const QStringList& parts)
{
    QStringList pieces;
    for (const QString& part : parts) {
        QStringList characters;
        for (const char32_t character : part.toUcs4())
            characters.append(QString::fromUcs4(&character, 1));
        // Between any two characters, an optional U+2010 hyphen, line end and indent: "pane" also
        // matches "pa‐\n   ne". Parts hold only word characters, so none needs escaping.
        pieces.append(characters.join(QStringLiteral("(?:\\x{2010}\\n *)?")));
    }
    // One or more non-word characters join the parts, so "respawn-pane" matches "respawn pane" and
    // "respawn_pane".
    return pieces.join(QStringLiteral("[^\\p{L}\\p{N}\\p{Co}]+"));
}

QString anyWordPattern(const QList<QStringList>& words)
{
    QStringList alternatives;
    for (const QStringList& parts : words)
        alternatives.append(wordPattern(parts));
    // The lookarounds forbid a word character right before or after, so "pane" does not match
    // inside "panes".
    return QStringLiteral("(?i)(?<!%1)(?:%2)(?!%1)").arg(wordPart, alternatives.join('|'));
}

QStringList phrasesOf(const QList<QStringList>& words)
{
    QStringList phrases;
    for (const QStringList& parts : words)
        phrases.append(parts.join(QLatin1Char(' ')));
    return phrases;
}

} // namespace

WordQuery::WordQuery(const QString& typed)
    : m_phrases(phrasesOf(wordsOf(typed))), m_pattern(anyWordPattern(wordsOf(typed)))
{
    for (const QStringList& parts : wordsOf(typed))
        m_wordPatterns.emplace_back(anyWordPattern({parts}));
}

std::optional<MatchLine> WordQuery::bestLine(const QString& text,
                                             const std::atomic_bool& abandoned) const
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
    // max_element takes the first line with the highest count.
    const int best = int(std::max_element(words.begin(), words.end()) - words.begin());
    const auto first =
        std::find_if(all.coloured.begin(), all.coloured.end(),
                     [&](const TextRange& run) { return lineOf(run.start) >= best; });
    // If no match starts on or after that line, the last match is taken.
    const int match = int(std::min(first, all.coloured.end() - 1) - all.coloured.begin());
    return lineAround(text, all.coloured, match, all.coloured[size_t(match)]);
}

MatchLine lineAround(const QString& text, const std::vector<TextRange>& coloured, int match,
                     TextRange selected)
{
    constexpr int before = 80;
    constexpr int most = 240;
    // Begins at the start of the match's line; a match at 0 needs no search back.
    int start =
        selected.start > 0 ? int(text.lastIndexOf(QLatin1Char('\n'), selected.start - 1)) + 1 : 0;
    qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), selected.start);
    int end = int(lineEnd < 0 ? text.size() : lineEnd);
    // A very long line is shown around the match.
    start = std::max(start, selected.start - before);
    end = std::min(end, start + most);
    while (start < end && text[start].isSpace())
        ++start;
    MatchLine line{text.sliced(start, end - start).trimmed(), {}, match};
    for (const TextRange& run : coloured) {
        const int from = std::max(run.start, start);
        // Runs are clipped to the text shown, and runs outside it are left out.
        const int to = std::min(run.end(), start + int(line.text.size()));
        if (from < to)
            line.marks.push_back({from - start, to - from});
    }
    return line;
}

} // namespace find::allpages
