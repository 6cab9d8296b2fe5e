#include "PageReferences.h"

#include "pages/text/PageArea.h"

#include <QRegularExpression>
#include <array>

namespace pages::navigation
{

using text::Line;
using text::TextRange;

namespace
{

// Characters of a page name: letters of every script with their combining marks, as man-db takes
// any file name for a page's name ("naïve"), digits and some punctuation. groff writes a hyphen
// of the source as U+2010 and "\-" as U+2212 or "-", depending on the locale.
#define NAME_CHARACTERS "\\w\\p{M}.:+@\\-\\x{2010}\\x{2212}"
#define NAME "\\w[" NAME_CHARACTERS "]*"
#define SECTION "\\(([1-9n][A-Za-z0-9]*)\\)"

// \w, \s and the like take their Unicode meaning.
QRegularExpression nameExpression(const char* pattern)
{
    return QRegularExpression(QString::fromUtf8(pattern),
                              QRegularExpression::UseUnicodePropertiesOption);
}

const QRegularExpression& pageReference()
{
    static const QRegularExpression expression =
        nameExpression("(?<![" NAME_CHARACTERS "])(" NAME ")" SECTION);
    return expression;
}

const QRegularExpression& webAddress()
{
    static const QRegularExpression expression(
        QStringLiteral("\\bhttps?://[^\\s<>\"'()\\[\\]{}\\x{2019}\\x{201D}]+"));
    return expression;
}

// The start of a name whose line was broken after a hyphen.
const QRegularExpression& brokenStart()
{
    static const QRegularExpression expression =
        nameExpression("(?<![" NAME_CHARACTERS "])(" NAME ")$");
    return expression;
}

// The rest of such a name and its section, at the start of the next line.
const QRegularExpression& brokenEnd()
{
    static const QRegularExpression expression =
        nameExpression("^\\s*([" NAME_CHARACTERS "]+)" SECTION);
    return expression;
}

// The start of a name broken after a hyphen at a line end, followed by the rest of it and its
// section at the start of the next line.
const QRegularExpression& brokenAcross()
{
    static const QRegularExpression expression =
        nameExpression("(?<![" NAME_CHARACTERS "])" NAME
                       "[-\\x{2010}\\x{00AD}]\n\\s*[" NAME_CHARACTERS "]+" SECTION);
    return expression;
}

bool isLineEndHyphen(QChar character)
{
    return character == QLatin1Char('-') || character == QChar(0x2010) ||
           character == QChar(0x00AD);
}

QString plainName(QString name)
{
    return name.replace(QChar(0x2010), QLatin1Char('-')).replace(QChar(0x2212), QLatin1Char('-'));
}

bool covers(const TextRange& range, int position)
{
    return range.start <= position && position <= range.end();
}

// The line before or after line, when there is one.
std::optional<Line> lineBefore(const text::PageArea& area, const Line& line)
{
    if (line.position == 0)
        return std::nullopt;
    return area.lineAt(line.position - 1);
}

std::optional<Line> lineAfter(const text::PageArea& area, const Line& line)
{
    return area.lineAt(line.position + int(line.text.size()) + 1);
}

// The name broken between the end of first and the start of second, when there is one.
std::optional<Reference> brokenReference(const std::optional<Line>& first,
                                         const std::optional<Line>& second)
{
    if (!first || !second)
        return std::nullopt;
    const QString& firstText = first->text;
    if (firstText.size() < 2 || !isLineEndHyphen(firstText.back()))
        return std::nullopt;
    const auto start = brokenStart().match(firstText);
    const auto end = brokenEnd().match(second->text);
    if (!start.hasMatch() || !end.hasMatch())
        return std::nullopt;
    const QString head = plainName(start.captured(1));
    const QString tail = plainName(end.captured(1));
    Reference reference;
    // groff's own hyphenation adds the hyphen; a name such as git-log may be broken at its own.
    reference.names = {head.chopped(1) + tail, head + tail};
    if (firstText.back() == QChar(0x00AD))
        reference.names.removeLast();
    reference.section = end.captured(2);
    reference.ranges = {
        {first->position + int(start.capturedStart(1)), int(start.capturedLength(1))},
        {second->position + int(end.capturedStart(1)),
         int(end.capturedEnd(2) + 1 - end.capturedStart(1))}};
    return reference;
}

const std::array<const QRegularExpression*, 3>& startsOfReferences()
{
    static const std::array<const QRegularExpression*, 3> expressions{
        &pageReference(), &webAddress(), &brokenAcross()};
    return expressions;
}

// The page's running head and foot ("LS(1)  User Commands  LS(1)") name the page itself: the
// keys that go from reference to reference pass them by.
bool inRunningTitle(const QString& page, qsizetype position)
{
    const qsizetype headEnd = page.indexOf(QLatin1Char('\n'));
    const qsizetype footStart =
        page.size() < 2 ? 0 : page.lastIndexOf(QLatin1Char('\n'), page.size() - 2) + 1;
    return headEnd < 0 || position < headEnd || position >= footStart;
}

} // namespace

std::optional<Reference> referenceAt(const text::PageArea& area, int position)
{
    const auto line = area.lineAt(position);
    if (!line)
        return std::nullopt;
    const auto before = lineBefore(area, *line);
    const auto after = lineAfter(area, *line);
    for (const auto& [first, second] : {std::pair(before, line), std::pair(line, after)}) {
        auto broken = brokenReference(first, second);
        if (broken && std::any_of(broken->ranges.begin(), broken->ranges.end(),
                                  [&](const TextRange& range) { return covers(range, position); }))
            return broken;
    }
    const QString& text = line->text;
    for (auto it = pageReference().globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const TextRange range{line->position + int(match.capturedStart()),
                              int(match.capturedLength())};
        if (covers(range, position))
            return Reference{{plainName(match.captured(1))}, match.captured(2), {}, {range}};
    }
    for (auto it = webAddress().globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        QString address = match.captured();
        // Punctuation that ends a sentence is not part of the address.
        while (address.endsWith(QLatin1Char('.')) || address.endsWith(QLatin1Char(',')) ||
               address.endsWith(QLatin1Char(';')) || address.endsWith(QLatin1Char(':')))
            address.chop(1);
        const TextRange range{line->position + int(match.capturedStart()), int(address.size())};
        if (covers(range, position))
            return Reference{{}, {}, address, {range}};
    }
    return std::nullopt;
}

std::optional<Reference> referenceAfter(const text::PageArea& area, int position)
{
    const QString page = area.text();
    const qsizetype from = std::max<qsizetype>(position, page.indexOf(QLatin1Char('\n')) + 1);
    std::optional<qsizetype> first;
    for (const QRegularExpression* expression : startsOfReferences()) {
        const auto match = expression->match(page, from);
        if (match.hasMatch() && !inRunningTitle(page, match.capturedStart()) &&
            (!first || match.capturedStart() < *first))
            first = match.capturedStart();
    }
    return first ? referenceAt(area, int(*first)) : std::nullopt;
}

std::optional<Reference> referenceBefore(const text::PageArea& area, int position)
{
    const QString page = area.text();
    // Looked for in stretches going back from position, so that the page's start is read only
    // when no reference stands nearer.
    constexpr qsizetype stretch = 16384;
    for (qsizetype from = position; from > 0;) {
        const qsizetype start = std::max<qsizetype>(0, from - stretch);
        std::optional<qsizetype> last;
        // Enough past from for a reference that starts before it to end.
        const QStringView near = QStringView(page).first(std::min(page.size(), from + 512));
        for (const QRegularExpression* expression : startsOfReferences())
            for (auto it = expression->globalMatch(near, start); it.hasNext();) {
                const auto match = it.next();
                if (match.capturedStart() >= from)
                    break;
                if (inRunningTitle(page, match.capturedStart()))
                    continue;
                if (!last || match.capturedStart() > *last)
                    last = match.capturedStart();
            }
        if (last)
            return referenceAt(area, int(*last));
        from = start;
    }
    return std::nullopt;
}

std::vector<text::TextRange> referencesIn(const text::PageArea& area, int first, int last)
{
    std::vector<text::TextRange> ranges;
    for (auto line = area.lineAt(first); line && line->position <= last;
         line = lineAfter(area, *line)) {
        if (line->position == 0)
            continue; // the running head, which names the page itself
        for (const QRegularExpression* expression : {&pageReference(), &webAddress()})
            for (auto it = expression->globalMatch(line->text); it.hasNext();) {
                const auto match = it.next();
                if (const auto reference =
                        referenceAt(area, line->position + int(match.capturedStart())))
                    ranges.insert(ranges.end(), reference->ranges.begin(), reference->ranges.end());
            }
        if (const auto broken = brokenReference(line, lineAfter(area, *line)))
            ranges.insert(ranges.end(), broken->ranges.begin(), broken->ranges.end());
    }
    return ranges;
}

} // namespace pages::navigation
