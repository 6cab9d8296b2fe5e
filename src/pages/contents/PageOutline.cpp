#include "PageOutline.h"

#include <QRegularExpression>
#include <QTextDocument>
#include <algorithm>

namespace pages::contents
{

namespace
{

constexpr int subsectionIndent = 3;
// Titles are cut here: a synopsis line may be as long as the page is wide.
constexpr qsizetype longestTitle = 80;
constexpr int openKept = 1024;

int indentOf(QStringView line)
{
    int indent = 0;
    while (indent < line.size() && line[indent] == QLatin1Char(' '))
        ++indent;
    return indent;
}

QString firstWord(QStringView line)
{
    return line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0).toString();
}

QString lastWord(QStringView line)
{
    const auto words = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.last().toString();
}

// The words of a title, and the parts of its hyphenated words: "--block-size" is found by
// "size" as well.
QStringList wordsOf(const QString& title)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,|=\\[\\]]+"));
    QStringList words = title.toLower().split(separators, Qt::SkipEmptyParts);
    for (qsizetype i = 0, count = words.size(); i < count; ++i)
        if (words[i].contains(QLatin1Char('-')))
            words.append(words[i].split(QLatin1Char('-'), Qt::SkipEmptyParts));
    return words;
}

} // namespace

PageOutline::PageOutline(QObject* parent) : QObject(parent) {}

PageOutline* PageOutline::of(QTextDocument* document)
{
    if (auto* outline = document->findChild<PageOutline*>(QString(), Qt::FindDirectChildrenOnly))
        return outline;
    return new PageOutline(document);
}

void PageOutline::take(int start, QStringView text, const std::vector<text::EmphasisRun>& emphasis)
{
    if (m_entries.size() >= mostEntries)
        return;
    if (m_open.isEmpty())
        m_openStart = start;
    // Whether the character at a line's offset is bold; the line starts lineStart into text,
    // before it when part of the line arrived earlier.
    const auto boldAt = [&](qsizetype offset, qsizetype lineStart) {
        const bool inText = lineStart + offset >= 0;
        const auto& runs = inText ? emphasis : m_openEmphasis;
        const int at = int(inText ? lineStart + offset : offset);
        const auto run =
            std::lower_bound(runs.begin(), runs.end(), at,
                             [](const text::EmphasisRun& run, int at) { return run.end() <= at; });
        return run != runs.end() && run->start <= at && (run->emphasis & text::Bold);
    };
    qsizetype from = 0;
    QString joined; // a line that began in an earlier piece
    for (qsizetype end; (end = text.indexOf(QLatin1Char('\n'), from)) >= 0; from = end + 1) {
        const qsizetype lineStart = from - m_open.size();
        Line line;
        if (m_open.isEmpty()) {
            line.text = text.sliced(from, end - from);
        } else {
            joined = m_open + text.sliced(from, end - from).toString();
            line.text = joined;
        }
        line.position = m_openStart;
        line.indent = indentOf(line.text);
        line.boldAtStart = line.indent < line.text.size() && boldAt(line.indent, lineStart);
        m_open.clear();
        m_openEmphasis.clear();
        m_openStart = start + int(end) + 1;
        takeLine(line);
    }
    // The rest of a line cut by a very long line's parts waits for its end.
    const int shift = int(m_open.size() - from);
    for (const text::EmphasisRun& run : emphasis)
        if (run.end() > from)
            m_openEmphasis.push_back({std::max(run.start, int(from)) + shift,
                                      run.end() - std::max(run.start, int(from)), run.emphasis});
    m_open += text.sliced(from);
    // Only a line's start matters here: a line of megabytes is not kept whole.
    if (m_open.size() > openKept) {
        m_open.truncate(openKept);
        std::erase_if(m_openEmphasis,
                      [](const text::EmphasisRun& run) { return run.start >= openKept; });
    }
}

void PageOutline::takeLine(const Line& line)
{
    const QStringView trimmed = line.text.trimmed();
    if (trimmed.isEmpty()) {
        addItemIfTagged(line);
        m_previousBlank = true;
        return;
    }
    if (!m_headerSeen) { // "LS(1)   User Commands   LS(1)"
        m_headerSeen = true;
        m_headerName = firstWord(trimmed);
        return;
    }
    addItemIfTagged(line);
    const bool afterHeading =
        m_previousBlank || (!m_entries.empty() && m_entries.back().level != Level::Item &&
                            m_entries.back().position == line.position);
    m_previousBlank = false;
    const auto title = [&trimmed] { return trimmed.left(longestTitle).toString(); };
    if (line.indent == 0) {
        // The footer ends with the page's name as the header starts with it.
        if (lastWord(trimmed) == m_headerName && trimmed.size() > m_headerName.size())
            return;
        m_entries.push_back({Level::Section, title(), line.position});
        m_bodyIndent.reset();
        return;
    }
    if (line.indent == subsectionIndent && line.boldAtStart && afterHeading) {
        m_entries.push_back({Level::Subsection, title(), line.position});
        return;
    }
    if (!m_bodyIndent)
        m_bodyIndent = line.indent;
    // A tag is bold, as man's tagged paragraphs set options and commands; an option written
    // plain (as some converters do) counts when its text stands below it.
    const QChar first = trimmed.front();
    const bool plainOption =
        first == QLatin1Char('-') || first == QLatin1Char('+') || first == QLatin1Char('<');
    if (line.indent != *m_bodyIndent || (!line.boldAtStart && !plainOption))
        return;
    // The tag goes up to a gap of two blanks, after which its text may follow on the line.
    const qsizetype gap = trimmed.indexOf(QLatin1String("  "));
    Tag tag{trimmed.left(gap < 0 ? trimmed.size() : gap).left(longestTitle).toString(),
            line.position, line.indent, gap >= 0 && line.boldAtStart};
    m_tag = std::move(tag);
}

void PageOutline::addItemIfTagged(const Line& next)
{
    if (!m_tag)
        return;
    const Tag tag = *std::exchange(m_tag, std::nullopt);
    const bool textBelow = !next.text.trimmed().isEmpty() && next.indent > tag.indent;
    if (tag.textBeside || textBelow)
        m_entries.push_back({Level::Item, tag.title, tag.position});
}

std::optional<size_t> PageOutline::entryAt(int position) const
{
    const auto after =
        std::upper_bound(m_entries.begin(), m_entries.end(), position,
                         [](int at, const Entry& entry) { return at < entry.position; });
    if (after == m_entries.begin())
        return std::nullopt;
    return size_t(std::prev(after) - m_entries.begin());
}

std::vector<size_t> PageOutline::matching(const QString& typed) const
{
    const QString text = typed.trimmed().toLower();
    std::vector<size_t> exact, starting, holding;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (text.isEmpty()) {
            holding.push_back(i);
            continue;
        }
        const QString title = m_entries[i].title.toLower();
        if (!title.contains(text))
            continue;
        const QStringList words = wordsOf(title);
        if (title == text || words.contains(text))
            exact.push_back(i);
        else if (title.startsWith(text) ||
                 std::any_of(words.begin(), words.end(),
                             [&text](const QString& word) { return word.startsWith(text); }))
            starting.push_back(i);
        else
            holding.push_back(i);
    }
    exact.insert(exact.end(), starting.begin(), starting.end());
    exact.insert(exact.end(), holding.begin(), holding.end());
    return exact;
}

std::optional<size_t> PageOutline::named(const QString& name) const
{
    const std::vector<size_t> found = matching(name);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

} // namespace pages::contents
