#include "IndexWriter.h"

#include "pages/contents/PageSource.h"
#include "pages/contents/SourceTerms.h"
#include "pages/view/PageDecoder.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTimer>
#include <zlib.h>

namespace find::fulltext
{

namespace
{

constexpr int transactionMs = 250;
// After an update that stored as many pages, the index is optimized.
constexpr int optimizeAfter = 1000;

// A lock file that names no live copy of ours is stale: one left empty or unreadable by a power
// loss, or another host's. Qt itself takes over one whose process is gone.
bool namesNoCopy(const QLockFile& lock)
{
    qint64 pid = 0;
    QString host;
    QString application;
    return !lock.getLockInfo(&pid, &host, &application) ||
           (!host.isEmpty() && host != QSysInfo::machineHostName());
}

// Takes the lock, over a stale lock file too. Removing it is safe from a live copy: Qt removes
// only a file that no process holds locked, and a copy of ours holds its lock file locked.
bool takeLock(QLockFile& lock, const QString& path)
{
    if (lock.tryLock(0))
        return true;
    if (lock.error() != QLockFile::LockFailedError || !namesNoCopy(lock))
        return false;
    // One that cannot be opened at all is none of a live copy's, which writes its own.
    if (!lock.removeStaleLockFile() && !QFile(path).open(QIODevice::ReadOnly))
        QFile::remove(path);
    return lock.tryLock(0);
}

bool isHeading(QStringView line)
{
    return !line.isEmpty() && !line.front().isSpace();
}

// A page's source as the file holds it, uncompressed when gzip packed it (as most are): none
// for another packing, or past any real page's size.
QByteArray sourceOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > pages::contents::PageSource::mostBytes)
        return {};
    const QByteArray stored = file.readAll();
    if (!path.endsWith(QLatin1String(".gz"))) {
        static const QRegularExpression packed(QStringLiteral("\\.(bz2|xz|lzma|Z|zst|lz|z)$"));
        return packed.match(path).hasMatch() ? QByteArray() : stored;
    }
    z_stream stream{};
    constexpr int gzipWindow = 16 + MAX_WBITS;
    if (inflateInit2(&stream, gzipWindow) != Z_OK)
        return {};
    QByteArray source;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.constData()));
    stream.avail_in = uInt(stored.size());
    int code = Z_OK;
    while (code == Z_OK && source.size() < pages::contents::PageSource::mostBytes) {
        constexpr qsizetype chunk = 64 * 1024;
        source.resize(source.size() + chunk);
        stream.next_out = reinterpret_cast<Bytef*>(source.data() + source.size() - chunk);
        stream.avail_out = uInt(chunk);
        code = inflate(&stream, Z_NO_FLUSH);
        source.chop(qsizetype(stream.avail_out));
    }
    inflateEnd(&stream);
    return code == Z_STREAM_END ? source : QByteArray();
}

// The first cells of a source's tables (tbl's .TS to .TE): what a row names, as signal(7)'s
// rows name the signals.
QStringList tableHeads(const QByteArray& source, const pages::contents::SourceTerms& terms)
{
    QStringList heads;
    enum class Part { Text, Format, Rows } part = Part::Text;
    char tab = '\t';
    for (const QByteArray& line : source.split('\n')) {
        if (part == Part::Text) {
            if (line.startsWith(".TS")) {
                part = Part::Format;
                tab = '\t';
            }
            continue;
        }
        if (line.startsWith(".TE")) {
            part = Part::Text;
        } else if (part == Part::Format) {
            // Options end with ";", the format with ".".
            const QByteArray bare = line.trimmed();
            if (bare.endsWith(';')) {
                if (const qsizetype at = bare.indexOf("tab("); at >= 0 && at + 4 < bare.size())
                    tab = bare[at + 4];
            } else if (bare.endsWith('.')) {
                part = Part::Rows;
            }
        } else if (!line.startsWith('.') && !line.startsWith('\'') && !line.startsWith("T}")) {
            const QByteArray cell = line.left(line.indexOf(tab)).trimmed();
            const QString head = terms.shown(QString::fromUtf8(cell)).trimmed();
            if (!cell.startsWith("T{") && !head.isEmpty() && head.size() <= 60 &&
                !QStringLiteral("_=").contains(head.front()))
                heads.append(head);
        }
    }
    return heads;
}

// The terms a page's source defines, one a line: the tags of its paragraphs and lists, and
// the first cells of its tables, after a tab: a page's contents do not list those.
QString definedTerms(const QString& path)
{
    QByteArray source = sourceOf(path);
    // A page that is only another's (".so man1/xz.1") defines what that one does.
    if (const QByteArray bare = source.trimmed(); bare.startsWith(".so ") && !bare.contains('\n')) {
        const QString included = QFileInfo(QFileInfo(path).path()).path() + QLatin1Char('/') +
                                 QFile::decodeName(bare.mid(4).trimmed());
        source =
            sourceOf(QFileInfo::exists(included) ? included : included + QStringLiteral(".gz"));
    }
    pages::contents::SourceTerms terms;
    terms.take(source);
    terms.finish();
    QStringList defined;
    QSet<QString> seen;
    for (const auto& term : terms.terms())
        if (term.level == pages::contents::SourceTerms::Level::Item && !seen.contains(term.text)) {
            seen.insert(term.text);
            defined.append(term.text);
        }
    for (const QString& head : tableHeads(source, terms))
        if (!seen.contains(head)) {
            seen.insert(head);
            defined.append(QLatin1Char('\t') + head);
        }
    return defined.join(QLatin1Char('\n'));
}

} // namespace

IndexWriter::IndexWriter() = default;

IndexWriter::~IndexWriter()
{
    finish();
}

Expected<std::optional<IndexWriter::Plan>> IndexWriter::prepare(const QString& path,
                                                                const QStringList& folders,
                                                                bool anew, const QString& shared)
{
    using Prepared = Expected<std::optional<Plan>>;
    const Prepared nothing = std::optional<Plan>();
    auto failed = [this, &nothing](const IndexProblem& problem) {
        failWith(problem);
        return m_abandoned ? nothing : Prepared(problem);
    };
    m_failed = m_busyElsewhere = false;
    m_stored = m_committed = 0;
    if (m_path != path)
        finish();
    m_path = path;
    if (!m_lock) {
        QDir().mkpath(QFileInfo(m_path).path());
        const QString lockPath = m_path + QStringLiteral(".lock");
        if (QFileInfo(lockPath).isSymLink())
            return IndexProblem{tr("%1 is a symbolic link").arg(lockPath)};
        m_lock = std::make_unique<QLockFile>(lockPath);
        // Held for a whole build: only a copy that is gone leaves a stale lock.
        m_lock->setStaleLockTime(0);
        if (!takeLock(*m_lock, lockPath)) {
            m_busyElsewhere = m_lock->error() == QLockFile::LockFailedError;
            m_lock.reset();
            if (m_busyElsewhere)
                return nothing;
            // Opening it tells why it cannot be written.
            const Expected<void> opened = m_index.open(m_path, TextIndex::Access::Write);
            return opened ? IndexProblem{} : opened.error();
        }
    }
    if (anew) {
        m_index.close();
        TextIndex::removeFiles(m_path);
    }
    if (!m_index.isOpen()) {
        if (const Expected<void> opened = m_index.open(m_path, TextIndex::Access::Write); !opened) {
            m_lock.reset();
            return opened.error();
        }
    }
    // At the end of the application, a statement stops where it is.
    m_index.stopWhen(&m_abandoned);
    if (m_forEveryone)
        m_index.keepLogFiles();

    std::vector<PageFile> found = pageFiles(folders, m_abandoned);
    if (m_abandoned)
        return nothing;
    const int listed = int(found.size());
    leaveShared(found, shared);
    QHash<QString, size_t> byPath;
    byPath.reserve(qsizetype(found.size()));
    for (size_t at = 0; at < found.size(); ++at)
        byPath.insert(found[at].path, at);
    std::vector<bool> unchanged(found.size());
    if (const Expected<void> begun = m_index.begin(); !begun)
        return failed(begun.error());
    const Expected<std::vector<KnownFile>> files = m_index.files();
    if (!files)
        return failed(files.error());
    qsizetype removed = 0;
    for (const KnownFile& known : *files) {
        if (m_abandoned) {
            // What was taken out stays out; a failure shows at the next update.
            static_cast<void>(m_index.commit());
            return nothing;
        }
        const auto at = byPath.constFind(known.path);
        if (at == byPath.cend()) {
            if (const Expected<void> taken = m_index.remove(known.path); !taken)
                return failed(taken.error());
            ++removed;
        } else {
            const PageFile& file = found[*at];
            unchanged[*at] = file.modified == known.modified && file.size == known.size &&
                             file.words == known.words;
        }
    }
    if (const Expected<void> committed = m_index.commit(); !committed)
        return failed(committed.error());
    // A disk too full for that keeps the file as it is: pages are still stored in its free room.
    static_cast<void>(m_index.shrink(removed > 0 && removed * 4 >= qsizetype(files->size())));
    if (m_abandoned)
        return nothing;
    Plan plan;
    plan.total = listed;
    plan.unformatted = m_index.unformatted().value_or(0) + m_sharedUnformatted;
    for (size_t at = 0; at < found.size(); ++at)
        if (!unchanged[at])
            plan.todo.push_back(found[at]);
    if (!plan.todo.empty())
        putInIndexingOrder(plan.todo, found, commandsOnPath());
    return std::optional(std::move(plan));
}

void IndexWriter::leaveShared(std::vector<PageFile>& found, const QString& shared)
{
    m_sharedUnformatted = 0;
    if (shared.isEmpty() || !QFileInfo::exists(shared))
        return;
    // Missing, of another format, damaged or unreadable: the user's index holds every page.
    TextIndex index;
    if (!index.open(shared, TextIndex::Access::Read))
        return;
    index.stopWhen(&m_abandoned);
    const Expected<std::vector<KnownFile>> files = index.files();
    if (!files)
        return;
    QHash<QString, const KnownFile*> held;
    held.reserve(qsizetype(files->size()));
    for (const KnownFile& file : *files)
        held.insert(file.path, &file);
    // Held as it is now, and opened by the same words: a page of the user's own folders may
    // come before it under its name.
    const auto sharedAsIs = [&held](const PageFile& file) {
        const KnownFile* known = held.value(file.path);
        return known && known->modified == file.modified && known->size == file.size &&
               known->words == file.words;
    };
    const auto kept = std::remove_if(found.begin(), found.end(), sharedAsIs);
    if (kept != found.end())
        m_sharedUnformatted = index.unformatted().value_or(0);
    found.erase(kept, found.end());
}

bool IndexWriter::inTransaction()
{
    if (m_failed || !m_index.isOpen())
        return false;
    if (m_sinceBegin.isValid())
        return true;
    if (const Expected<void> begun = m_index.begin(); !begun) {
        failWith(begun.error());
        return false;
    }
    m_sinceBegin.start();
    return true;
}

void IndexWriter::store(const PageFile& file, const QByteArray& output, bool formatted)
{
    if (m_abandoned || !inTransaction())
        return;
    std::optional<PageText> text;
    if (formatted) {
        pages::view::PageDecoder decoder;
        decoder.feed(output);
        const QString body = decoder.finish().text;
        if (!body.trimmed().isEmpty()) {
            text = readPage(body, file.name);
            text->terms = definedTerms(file.path);
        }
    }
    if (const Expected<void> stored = m_index.store(file, text); !stored)
        return failWith(stored.error());
    ++m_stored;
    commitSoon();
}

void IndexWriter::storeLink(const PageFile& file)
{
    if (m_abandoned || !inTransaction())
        return;
    if (const Expected<void> stored = m_index.storeLike(file, file.linkTo); !stored)
        return failWith(stored.error());
    ++m_stored;
    commitSoon();
}

void IndexWriter::commitSoon()
{
    const qint64 left = transactionMs - m_sinceBegin.elapsed();
    if (left <= 0)
        commit();
    else if (m_stored == m_committed + 1)
        QTimer::singleShot(int(left), this, &IndexWriter::commit);
}

void IndexWriter::commit()
{
    if (!m_sinceBegin.isValid() || m_failed)
        return;
    m_sinceBegin.invalidate();
    if (const Expected<void> done = m_index.commit(); !done)
        return failWith(done.error());
    m_committed = m_stored;
    emit committed(m_committed, m_index.unformatted().value_or(0) + m_sharedUnformatted);
}

void IndexWriter::finish()
{
    // What is stored is kept, whether or not the update was abandoned.
    m_index.stopWhen(nullptr);
    commit();
    m_sinceBegin.invalidate();
    // An optimization cut short by a stop leaves the index as it was.
    if (m_committed >= optimizeAfter && !m_failed && !m_abandoned && m_index.isOpen()) {
        m_index.stopWhen(&m_abandoned);
        static_cast<void>(m_index.optimize());
    }
    if (m_abandoned)
        m_index.keepLogOnClose();
    else if (m_forEveryone && m_index.isOpen())
        static_cast<void>(m_index.foldLog()); // readers kept it: the next writer folds it
    m_index.close();
    m_lock.reset();
    m_stored = m_committed = 0;
    m_abandoned = false;
}

void IndexWriter::failWith(const IndexProblem& problem)
{
    m_failed = true;
    m_sinceBegin.invalidate();
    m_index.rollback();
    // A statement stopped by a stop is no failure to tell.
    if (m_abandoned)
        return;
    m_index.close();
    m_lock.reset();
    emit stopped(problem.message, problem.damaged);
}

PageText IndexWriter::readPage(const QString& body, const QString& fileName)
{
    // The first heading after man's own header line is the NAME section, in any language:
    // "ls - list directory contents", its lines joined.
    const QStringList lines = body.split(QLatin1Char('\n'));
    qsizetype line = 1;
    while (line < lines.size() && !isHeading(lines[line]))
        ++line;
    QString paragraph;
    for (++line; line < lines.size() && !isHeading(lines[line]); ++line) {
        const QString part = lines[line].trimmed();
        if (part.isEmpty() && !paragraph.isEmpty())
            break;
        if (paragraph.endsWith(QChar(0x2010)))
            paragraph.chop(1);
        else if (!paragraph.isEmpty() && !part.isEmpty())
            paragraph.append(QLatin1Char(' '));
        paragraph.append(part);
    }
    PageText text{fileName, QString(), body, QString()};
    qsizetype split = -1;
    for (const char16_t dash : {u'-', u'\u2014', u'\u2013', u'\u2010', u'\u2212'})
        if (const qsizetype at =
                paragraph.indexOf(QLatin1Char(' ') + QString(QChar(dash)) + QLatin1Char(' '));
            at > 0 && (split < 0 || at < split))
            split = at;
    if (split > 0) {
        text.names = paragraph.first(split).trimmed();
        text.description = paragraph.mid(split + 3).trimmed();
    }
    if (!text.names.contains(fileName, Qt::CaseInsensitive))
        text.names = QString(text.names + QLatin1Char(' ') + fileName).trimmed();
    return text;
}

} // namespace find::fulltext
