#include "PageOutline.h"

#include "PageSource.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimer>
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
    QStringList words = title.split(separators, Qt::SkipEmptyParts);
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
    const bool outlining = m_entries.size() < mostEntries;
    if (!outlining && m_tooManyLines)
        return;
    const size_t entries = m_entries.size();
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
        keepLine(line);
        if (outlining)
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
    if (m_entries.size() != entries)
        emit changed();
}

void PageOutline::keepLine(const Line& line)
{
    if (m_tooManyLines)
        return;
    if (m_lines.size() >= mostLines) {
        m_tooManyLines = true;
        m_lines = {};
        m_heads = QString();
        return;
    }
    const qsizetype from = m_heads.size();
    SourceTerms::appendPlain(m_heads, line.text.mid(line.indent, headLength));
    m_lines.push_back({line.position, line.indent, from, int(m_heads.size() - from),
                       line.text.size() - line.indent > headLength});
}

void PageOutline::setSource(const QString& pageWords)
{
    m_pageWords = pageWords;
    if (m_wanted)
        startReading();
}

void PageOutline::readSource()
{
    m_wanted = true;
    startReading();
}

void PageOutline::startReading()
{
    if (m_pageWords.isEmpty() || m_source != Source::Unasked)
        return;
    m_source = Source::Reading;
    auto* source = new PageSource(m_pageWords, this);
    connect(source, &PageSource::read, this,
            [this, source](const std::vector<SourceTerms::Term>& terms) {
                m_read = terms;
                source->deleteLater();
                sourceEnded();
            });
    connect(source, &PageSource::unread, this, [this, source] {
        source->deleteLater();
        sourceEnded();
    });
    if (m_complete)
        waitForSource();
}

void PageOutline::complete()
{
    if (std::exchange(m_complete, true))
        return;
    if (m_source == Source::Reading)
        waitForSource();
    else
        sourceEnded();
}

void PageOutline::waitForSource()
{
    // man may hang on a source; the reader is not kept waiting for it.
    QTimer::singleShot(sourceWaitMs, this, [this] {
        m_waitedOut = true;
        runWhenSettled();
    });
}

void PageOutline::sourceEnded()
{
    if (m_source == Source::Reading)
        m_source = Source::Ended;
    if (!m_complete)
        return;
    if (m_source == Source::Ended) {
        if (!m_read.empty() && !m_tooManyLines)
            place(m_read);
        m_read = {};
        m_lines = {};
        m_heads = QString();
    }
    runWhenSettled();
}

bool PageOutline::settled() const
{
    return m_complete && (m_source != Source::Reading || m_waitedOut);
}

void PageOutline::whenSettled(const std::function<void()>& work)
{
    if (settled())
        work();
    else
        m_whenSettled.push_back(work);
}

void PageOutline::runWhenSettled()
{
    if (settled())
        for (const auto& work : std::exchange(m_whenSettled, {}))
            work();
}

void PageOutline::place(const std::vector<SourceTerms::Term>& terms)
{
    const auto headOf = [this](size_t line) {
        return QStringView(m_heads).mid(m_lines[line].from, m_lines[line].length);
    };
    // Lines are found by the start of their first word: a long one may be cut with the head.
    constexpr qsizetype keyLength = 24;
    const auto firstWord = [](QStringView text) {
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        return (blank < 0 ? text : text.left(blank)).left(keyLength);
    };
    QHash<QStringView, std::vector<int>> linesByFirstWord;
    for (size_t line = 0; line < m_lines.size(); ++line)
        if (const QStringView head = headOf(line); !head.isEmpty())
            linesByFirstWord[firstWord(head)].push_back(int(line));

    // How far a line starts with a term, word by word: whole when every word of the term is
    // there, or every word of the line (a long tag goes on on the next line).
    struct Shown {
        bool whole = false;
        qsizetype length = 0; // of the line's text that is the term's
    };
    const auto fit = [&](QStringView term, size_t line) {
        const QStringView head = headOf(line);
        Shown found;
        for (qsizetype t = 0, h = 0;;) {
            qsizetype termEnd = term.indexOf(QLatin1Char(' '), t);
            qsizetype headEnd = head.indexOf(QLatin1Char(' '), h);
            termEnd = termEnd < 0 ? term.size() : termEnd;
            headEnd = headEnd < 0 ? head.size() : headEnd;
            // The head's last word may be cut where the head ends.
            const QStringView termWord = term.mid(t, termEnd - t);
            const QStringView headWord = head.mid(h, headEnd - h);
            const bool atHeadEnd = headEnd == head.size() && m_lines[line].cut;
            if (termWord != headWord && !(atHeadEnd && termWord.startsWith(headWord)))
                return found;
            found.length = headEnd;
            if (termEnd == term.size() || headEnd == head.size()) {
                found.whole = true;
                return found;
            }
            t = termEnd + 1;
            h = headEnd + 1;
        }
    };
    // A line that starts a paragraph rather than going on with one.
    const auto startsParagraph = [&](size_t line) {
        return line == 0 || m_lines[line - 1].length == 0 ||
               m_lines[line - 1].indent != m_lines[line].indent;
    };
    // The line a term stands on from a line on and before another: the first that shows it
    // whole, or else the first paragraph that starts with its first word. A source made to
    // defeat this (thousands of terms whose first word starts thousands of lines) has its
    // terms looked for up to a number of lines tried, so that the window is never held long.
    constexpr int mostTried = 1'000'000;
    int tried = 0;
    const auto find = [&](const SourceTerms::Term& term, int from, int before,
                          bool atMargin) -> std::optional<std::pair<int, qsizetype>> {
        const auto candidates = linesByFirstWord.constFind(firstWord(term.text));
        if (candidates == linesByFirstWord.constEnd())
            return std::nullopt;
        std::optional<std::pair<int, qsizetype>> partly;
        for (auto line = std::lower_bound(candidates->begin(), candidates->end(), from);
             line != candidates->end() && *line < before && tried < mostTried; ++line, ++tried) {
            if ((m_lines[size_t(*line)].indent == 0) != atMargin)
                continue;
            const Shown shown = fit(term.text, size_t(*line));
            if (shown.whole)
                return std::pair{*line, shown.length};
            if (!partly && startsParagraph(size_t(*line)))
                partly = std::pair{*line, shown.length};
        }
        return partly;
    };

    // The headings first: what each section defines is looked for within it.
    const int lines = int(m_lines.size());
    std::vector<int> headingLine(terms.size(), -1);
    for (size_t t = 0, from = 0; t < terms.size(); ++t) {
        if (terms[t].level != SourceTerms::Level::Section)
            continue;
        if (const auto found = find(terms[t], int(from), lines, true)) {
            headingLine[t] = found->first;
            from = size_t(found->first) + 1;
        }
    }
    std::vector<int> sectionEnd(terms.size(), lines);
    for (size_t t = terms.size(), end = size_t(lines); t-- > 0;) {
        sectionEnd[t] = int(end);
        if (headingLine[t] >= 0)
            end = size_t(headingLine[t]);
    }

    std::vector<Entry> placed;
    int from = 0;
    for (size_t t = 0; t < terms.size() && placed.size() < mostEntries; ++t) {
        const SourceTerms::Term& term = terms[t];
        std::optional<std::pair<int, qsizetype>> found;
        if (term.level == SourceTerms::Level::Section) {
            if (headingLine[t] >= 0)
                found = std::pair{headingLine[t], headOf(size_t(headingLine[t])).size()};
        } else {
            found = find(term, from, sectionEnd[t], false);
        }
        if (!found)
            continue;
        const Head& head = m_lines[size_t(found->first)];
        const QStringView shown = headOf(size_t(found->first)).left(found->second);
        const bool goesOn = shown.size() == headOf(size_t(found->first)).size() &&
                            term.text.size() > shown.size() && term.text.startsWith(shown);
        placed.push_back({Level(int(term.level)),
                          (goesOn ? QStringView(term.text) : shown).left(longestTitle).toString(),
                          head.position, int(t)});
        from = found->first + 1;
    }
    // A source that the page's text does not show (another page's, say) leaves the layout's.
    if (placed.empty())
        return;
    m_terms = terms;
    m_entries = std::move(placed);
    emit changed();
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

namespace
{

// How well a title matches typed text, best first; none when it does not hold it. A title that
// starts with the text as a whole word ("cd [dir]" for "cd") comes before one that only starts
// with its letters (CDPATH).
enum class Fit { Equal, StartsWord, Starts, Word, WordStarts, Holds, None };

Fit fitOf(const QString& title, const QString& typed, Qt::CaseSensitivity caseSensitivity)
{
    if (!title.contains(typed, caseSensitivity))
        return Fit::None;
    if (title.compare(typed, caseSensitivity) == 0)
        return Fit::Equal;
    if (title.startsWith(typed, caseSensitivity)) {
        const QChar next = title[typed.size()];
        const bool wordEnds =
            !next.isLetterOrNumber() && next != QLatin1Char('-') && next != QLatin1Char('_');
        return wordEnds ? Fit::StartsWord : Fit::Starts;
    }
    const QStringList words = wordsOf(title);
    if (words.contains(typed, caseSensitivity))
        return Fit::Word;
    if (std::any_of(words.begin(), words.end(),
                    [&](const QString& word) { return word.startsWith(typed, caseSensitivity); }))
        return Fit::WordStarts;
    return Fit::Holds;
}

// Options keep their case: "-R" is not "-r".
Qt::CaseSensitivity caseFor(const QString& typed)
{
    return typed.startsWith(QLatin1Char('-')) || typed.startsWith(QLatin1Char('+'))
               ? Qt::CaseSensitive
               : Qt::CaseInsensitive;
}

} // namespace

std::vector<size_t> PageOutline::matching(const QString& typed) const
{
    const QString text = typed.trimmed();
    std::vector<size_t> found;
    if (text.isEmpty()) {
        for (size_t i = 0; i < m_entries.size(); ++i)
            found.push_back(i);
        return found;
    }
    const Qt::CaseSensitivity caseSensitivity = caseFor(text);
    // The case typed counts too: a term that is the text, or starts with it as a word, in its
    // case comes first ("pwd [-LP]" before PWD for "pwd", "D" before "d"); of other fits as
    // good, the one in the case typed.
    std::vector<std::pair<int, size_t>> fits;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Fit fit = fitOf(m_entries[i].title, text, caseSensitivity);
        if (fit == Fit::None)
            continue;
        const bool inCase = caseSensitivity == Qt::CaseSensitive ||
                            fitOf(m_entries[i].title, text, Qt::CaseSensitive) == fit;
        const int rank = fit <= Fit::StartsWord
                             ? int(fit) + (inCase ? 0 : 2)
                             : 4 + 2 * (int(fit) - int(Fit::Starts)) + (inCase ? 0 : 1);
        fits.emplace_back(rank, i);
    }
    std::stable_sort(fits.begin(), fits.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& fit : fits)
        found.push_back(fit.second);
    return found;
}

std::optional<size_t> PageOutline::named(const QString& name) const
{
    const QString text = name.trimmed();
    const std::vector<size_t> found = matching(text);
    if (found.empty() || fitOf(m_entries[found.front()].title, text, caseFor(text)) > Fit::Word)
        return std::nullopt;
    return found.front();
}

} // namespace pages::contents
