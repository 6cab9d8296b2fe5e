#include "FormatBatch.h"

#include "commands/CommandLines.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>

namespace find::fulltext
{

namespace
{

// What man's output may be for the index: far more than the largest installed page's text
// (about 1 MB), far less than a flood.
constexpr qsizetype mostPageBytes = 8 * 1024 * 1024;

bool isBlankOrRule(QByteArrayView line)
{
    const QByteArrayView bare = line.trimmed();
    return bare.isEmpty() || (bare.size() >= 2 && std::all_of(bare.begin(), bare.end(),
                                                              [](char c) { return c == '-'; }));
}

// The lines of a text, without their line ends.
std::vector<QByteArrayView> linesOf(const QByteArray& text)
{
    std::vector<QByteArrayView> lines;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        lines.push_back(QByteArrayView(text).sliced(start, end - start));
        start = end + 1;
    }
    return lines;
}

// mandoc separates the pages of one command line by a line of dashes between blank lines.
QByteArray withoutSeparators(const QByteArray& piece)
{
    const std::vector<QByteArrayView> lines = linesOf(piece);
    size_t first = 0;
    size_t end = lines.size();
    while (first < end && isBlankOrRule(lines[first]))
        ++first;
    while (end > first && isBlankOrRule(lines[end - 1]))
        --end;
    if (first == end)
        return {};
    const qsizetype from = lines[first].data() - piece.constData();
    const qsizetype to = lines[end - 1].data() + lines[end - 1].size() - piece.constData();
    return piece.sliced(from, to - from) + '\n';
}

// Whether mandoc's text of a page holds more than its header and footer lines, and more than
// what mandoc writes where an included file cannot be read ("See the file man7/queue.7.").
bool holdsText(const QByteArray& piece)
{
    std::vector<QByteArrayView> lines;
    for (const QByteArrayView line : linesOf(piece))
        if (!line.trimmed().isEmpty())
            lines.push_back(line.trimmed());
    for (size_t at = 1; at + 1 < lines.size(); ++at)
        if (!lines[at].startsWith("See the file "))
            return true;
    return false;
}

} // namespace

bool FormatBatch::suits(const PageFile& file)
{
    static const QByteArray refused("\\\"'");
    const QString folder = folderOf(file);
    if (folder.isEmpty())
        return false;
    const QString name = file.path.mid(folder.size() + 1);
    for (const QChar c : name)
        if (c.unicode() <= ' ' || refused.contains(char(c.unicode())))
            return false;
    if (name.contains(QLatin1String("..")))
        return false;
    const QString base = name.section(QLatin1Char('/'), -1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    return base.endsWith(QLatin1String(".gz")) || base.mid(dot + 1).startsWith(file.section);
}

QString FormatBatch::folderOf(const PageFile& file)
{
    const qsizetype name = file.path.lastIndexOf(QLatin1Char('/'));
    const qsizetype sectionFolder =
        name > 0 ? file.path.lastIndexOf(QLatin1Char('/'), name - 1) : -1;
    return sectionFolder > 0 ? file.path.first(sectionFolder) : QString();
}

FormatBatch::FormatBatch(std::vector<PageFile> files, const QString& scratch, int slot)
    : m_files(std::move(files)), m_scratch(scratch), m_slot(slot)
{
    auto word = [] {
        const quint64 random = QRandomGenerator::system()->generate64();
        return QByteArray(reinterpret_cast<const char*>(&random), sizeof random).toHex();
    };
    m_head = "tarvellehead" + word();
    m_foot = "tarvellefoot" + word();
}

QString FormatBatch::includer(size_t at) const
{
    return QStringLiteral("%1/%2-%3").arg(m_scratch).arg(m_slot).arg(at);
}

QString FormatBatch::sentinelPath() const
{
    return QStringLiteral("%1/%2-end").arg(m_scratch).arg(m_slot);
}

bool FormatBatch::prepare()
{
    auto write = [](const QString& path, const QByteArray& content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(content) == content.size() && file.flush();
    };
    // The volume's name heads the page, the system's name is in its footer.
    if (!write(sentinelPath(), ".TH T 7 \"\" " + m_foot + ' ' + m_head + '\n'))
        return false;
    const QString folder = folderOf(m_files.front());
    for (size_t at = 0; at < m_files.size(); ++at)
        if (!write(includer(at),
                   ".so " + QFile::encodeName(m_files[at].path.mid(folder.size() + 1)) + '\n'))
            return false;
    return true;
}

commands::Command FormatBatch::command() const
{
    QStringList files;
    for (size_t at = 0; at < m_files.size(); ++at)
        files << includer(at) << sentinelPath();
    return commands::mandocCommand(files, folderOf(m_files.front()), niceness);
}

bool FormatBatch::feed(const QByteArray& bytes)
{
    m_pending += bytes;
    for (;;) {
        // The header of our page ends the page before it; its footer ends our page.
        const QByteArray& word = m_inSentinel ? m_foot : m_head;
        const qsizetype at =
            m_pending.indexOf(word, std::max<qsizetype>(0, m_searchedUpTo - word.size()));
        const qsizetype lineEnd = at < 0 ? -1 : m_pending.indexOf('\n', at);
        if (lineEnd < 0) {
            m_searchedUpTo = at < 0 ? m_pending.size() : at;
            break;
        }
        if (!m_inSentinel && m_done < m_files.size()) {
            const qsizetype lineStart = m_pending.lastIndexOf('\n', at) + 1;
            QByteArray text = withoutSeparators(m_pending.first(lineStart));
            if (!holdsText(text))
                text.clear();
            m_formatted.push_back({m_files[m_done], std::move(text)});
            ++m_done;
        }
        m_inSentinel = !m_inSentinel;
        m_pending.remove(0, lineEnd + 1);
        m_searchedUpTo = 0;
    }
    return m_pending.size() <= mostPageBytes;
}

std::vector<FormatBatch::Piece> FormatBatch::takeFormatted()
{
    return std::exchange(m_formatted, {});
}

std::vector<PageFile> FormatBatch::interrupted() const
{
    // Between two pages, within our own, none was being formatted.
    if (m_inSentinel || m_done >= m_files.size())
        return {};
    return {m_files[m_done]};
}

std::vector<PageFile> FormatBatch::unreached() const
{
    const size_t from = m_done + (interrupted().empty() ? 0 : 1);
    if (from >= m_files.size())
        return {};
    return {m_files.begin() + qsizetype(from), m_files.end()};
}

} // namespace find::fulltext
