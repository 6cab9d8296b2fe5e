#include "TextIndex.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <unistd.h>

namespace find::fulltext
{

namespace
{

// "Tarv": the file is ours. The format's number changes whenever what is stored changes; a file
// of another number is made anew.
constexpr int applicationId = 0x54617276;
constexpr int formatVersion = 2;
constexpr int busyWaitMs = 5000;
// A reader reads the file where the system caches it rather than copied from there, a page at a
// time: a search by words reads thousands of its pages. Past this size, the rest is copied.
constexpr qint64 mappedBytes = qint64(1) << 30;
// Texts read in turns by the threads of a search.
constexpr int textsInARun = 32;

const char* const schema = R"(
CREATE TABLE files(
    path TEXT PRIMARY KEY,
    modified INTEGER NOT NULL,
    size INTEGER NOT NULL,
    name TEXT NOT NULL,
    section TEXT NOT NULL,
    words TEXT NOT NULL,
    link INTEGER NOT NULL,
    text INTEGER) WITHOUT ROWID;
CREATE TABLE texts(
    id INTEGER PRIMARY KEY,
    digest BLOB NOT NULL UNIQUE,
    names TEXT NOT NULL,
    description TEXT NOT NULL,
    body BLOB NOT NULL,
    terms TEXT NOT NULL);
CREATE VIRTUAL TABLE words USING fts5(names, description, terms, body, content='',
    tokenize='unicode61 remove_diacritics 0');
)";

// The file shown for each text, found without reading the files' rows: a search by words asks
// for it of every page found. A file made by an earlier release gets it, in place of
// files_by_text, when it is next written.
const char* const shownIndex = R"(
CREATE INDEX IF NOT EXISTS files_shown ON files(text, link, size DESC, path, name);
DROP INDEX IF EXISTS files_by_text;
)";

QString tr(const char* text)
{
    return QCoreApplication::translate("find::fulltext::TextIndex", text);
}

bool isDamage(int code)
{
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

int stopIfAbandoned(void* abandoned)
{
    return static_cast<const std::atomic_bool*>(abandoned)->load(std::memory_order_relaxed);
}

QString systemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The path with the links among its folders followed, as every other program follows them (a
// home reached through /home -> /var/home): only the file itself, and those SQLite keeps beside
// it, are refused when they are links.
QString resolved(const QString& path)
{
    const QFileInfo file(path);
    const QString folder = file.dir().canonicalPath();
    return folder.isEmpty() ? path : folder + QLatin1Char('/') + file.fileName();
}

// Why the file or its folder cannot be written, in the system's words; empty when nothing
// shows. SQLite's own error number is that of whatever it tried last, a missing journal, say.
QString writeProblem(const QString& path)
{
    const QFileInfo file(path);
    if (file.isSymLink())
        return systemWords(ELOOP);
    if (::access(QFile::encodeName(file.path()).constData(), W_OK) != 0)
        return systemWords(errno);
    if (file.exists() && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return systemWords(errno);
    return {};
}

QByteArray packed(const QString& body)
{
    return qCompress(body.toUtf8());
}

QString unpacked(const QByteArray& stored)
{
    return QString::fromUtf8(qUncompress(stored));
}

} // namespace

class TextIndex::Statement
{
  public:
    Statement(TextIndex& index, const char* sql) : m_index(index), m_sql(sql), m_db(index.m_db)
    {
        if (!m_db)
            return;
        // One run before on this connection is run again rather than compiled again: a search
        // of every page asks for each page found.
        const auto idle = std::find_if(index.m_idle.begin(), index.m_idle.end(),
                                       [sql](const auto& kept) { return kept.first == sql; });
        if (idle != index.m_idle.end()) {
            m_statement = idle->second;
            index.m_idle.erase(idle);
            return;
        }
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr) !=
            SQLITE_OK) {
            index.fail();
            m_statement = nullptr;
        }
    }
    ~Statement()
    {
        if (!m_statement)
            return;
        if (m_index.m_db != m_db) {
            sqlite3_finalize(m_statement);
            return;
        }
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        m_index.m_idle.emplace_back(m_sql, m_statement);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int at, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        if (m_statement)
            sqlite3_bind_text(m_statement, at, utf8.constData(), int(utf8.size()),
                              SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int at, const QByteArray& blob)
    {
        if (m_statement)
            sqlite3_bind_blob(m_statement, at, blob.constData(), int(blob.size()),
                              SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int at, qint64 number)
    {
        if (m_statement)
            sqlite3_bind_int64(m_statement, at, number);
        return *this;
    }
    Statement& bind(int at, std::optional<qint64> number)
    {
        if (m_statement && !number)
            sqlite3_bind_null(m_statement, at);
        return number ? bind(at, *number) : *this;
    }

    // Whether a row is there; false at the end and on a failure.
    bool next()
    {
        if (!m_statement || m_failed)
            return false;
        const int code = sqlite3_step(m_statement);
        if (code == SQLITE_ROW)
            return true;
        if (code != SQLITE_DONE) {
            m_failed = true;
            m_index.fail();
        }
        return false;
    }
    // Runs the statement to its end: whether it succeeded.
    bool run()
    {
        while (next()) {
        }
        return m_statement && !m_failed;
    }
    bool failed() const { return !m_statement || m_failed; }

    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const { return sqlite3_column_double(m_statement, column); }
    bool isNull(int column) const
    {
        return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
    }
    QString text(int column) const
    {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
    }
    QByteArray blob(int column) const
    {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
        return QByteArray(bytes, sqlite3_column_bytes(m_statement, column));
    }

  private:
    TextIndex& m_index;
    const char* m_sql;
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    bool m_failed = false;
};

TextIndex::TextIndex() = default;

TextIndex::~TextIndex()
{
    close();
}

void TextIndex::close()
{
    for (const auto& [sql, statement] : std::exchange(m_idle, {}))
        sqlite3_finalize(statement);
    sqlite3_close(std::exchange(m_db, nullptr));
}

void TextIndex::keepLogOnClose()
{
    if (m_db)
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

QString TextIndex::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/tarvelle/search-index.sqlite");
}

QString TextIndex::systemPath()
{
    const QString named = qEnvironmentVariable("TARVELLE_SYSTEM_INDEX");
    return named.isEmpty() ? QStringLiteral("/var/cache/tarvelle/search-index.sqlite") : named;
}

void TextIndex::keepLogFiles()
{
    int keep = 1;
    if (m_db)
        sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
}

Expected<void> TextIndex::foldLog()
{
    return outcome(m_db && exec("PRAGMA wal_checkpoint(TRUNCATE)"));
}

void TextIndex::removeFiles(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

bool TextIndex::fail(const QString& what)
{
    const int code = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN;
    m_damaged = isDamage(code) && !m_asItStands;
    m_problem = what;
    if (m_problem.isEmpty() && m_db) {
        m_problem = QString::fromUtf8(sqlite3_errmsg(m_db));
        // "disk I/O error" says little without the system's own words.
        QString cause;
        if ((code & 0xff) == SQLITE_CANTOPEN || (code & 0xff) == SQLITE_READONLY)
            cause = writeProblem(m_path);
        if (const int error = sqlite3_system_errno(m_db); cause.isEmpty() && error != 0)
            cause = systemWords(error);
        if (!cause.isEmpty() && !m_damaged)
            m_problem += QStringLiteral(" (%1)").arg(cause);
    }
    return false;
}

bool TextIndex::exec(const char* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK || fail();
}

template <class T> Expected<T> TextIndex::outcome(bool ran, T value)
{
    if (ran)
        return Expected<T>(std::move(value));
    return problem();
}

Expected<void> TextIndex::outcome(bool ran)
{
    if (ran)
        return {};
    return problem();
}

Expected<void> TextIndex::open(const QString& given, Access access)
{
    close();
    m_problem.clear();
    m_damaged = m_asItStands = false;
    const bool writing = access == Access::Write;
    if (writing && !QDir().mkpath(QFileInfo(given).path())) {
        const int error = errno;
        return outcome(fail(tr("The folder %1 cannot be made (%2)")
                                .arg(QFileInfo(given).path(), systemWords(error))));
    }
    if (!writing && !QFileInfo::exists(given))
        return outcome(fail(tr("There is no index yet")));
    const QString path = m_path = resolved(given);

    auto connect = [&](const QByteArray& name, int flags) {
        close();
        if (sqlite3_open_v2(name.constData(), &m_db, flags | SQLITE_OPEN_EXRESCODE, nullptr) ==
            SQLITE_OK) {
            sqlite3_busy_timeout(m_db, busyWaitMs);
            return true;
        }
        fail();
        close();
        return false;
    };
    auto usable = [&] {
        const Check check = verify(path, writing);
        if (check != Check::Usable)
            close();
        return check;
    };
    const QByteArray name = QFile::encodeName(path);
    // A writer's connection is used by its thread alone: no lock around each call, which an
    // update's reading of every file's row would take hundreds of thousands of times.
    const int flags = writing ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX
                              : SQLITE_OPEN_READONLY;
    if (!connect(name, flags | SQLITE_OPEN_NOFOLLOW))
        return problem();
    const Check check = usable();
    if (check == Check::Usable)
        return {};
    if (writing && check == Check::Stale) {
        removeFiles(path);
        return outcome(connect(name, flags | SQLITE_OPEN_NOFOLLOW) && usable() == Check::Usable);
    }
    if (!writing && check == Check::Failed)
        return openAsItStands(path);
    return problem();
}

Expected<void> TextIndex::openAsItStands(const QString& given)
{
    const QString path = m_path = resolved(given);
    close();
    m_problem.clear();
    m_damaged = false;
    // Read that way while a writer commits, a page may seem damaged: that is never told as
    // damage.
    m_asItStands = true;
    if (sqlite3_open_v2(
            QByteArray("file:" + QUrl::toPercentEncoding(path, "/") + "?immutable=1").constData(),
            &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_EXRESCODE,
            nullptr) != SQLITE_OK) {
        fail();
        close();
        return problem();
    }
    if (verify(path, false) == Check::Usable)
        return {};
    close();
    return problem();
}

TextIndex::Check TextIndex::verify(const QString& path, bool writing)
{
    auto pragma = [this](const char* sql) {
        Statement statement(*this, sql);
        return statement.next() ? std::optional(statement.integer(0)) : std::nullopt;
    };
    auto failed = [this] { return m_damaged ? Check::Stale : Check::Failed; };
    const auto id = pragma("PRAGMA application_id");
    const auto version = pragma("PRAGMA user_version");
    const auto pages = pragma("PRAGMA page_count");
    const auto pageSize = pragma("PRAGMA page_size");
    if (!id || !version || !pages || !pageSize)
        return failed();
    if (*id == 0 && *version == 0 && *pages == 0) {
        if (writing)
            return create() ? Check::Usable : Check::Failed;
        m_problem = tr("There is no index yet");
        return Check::Stale;
    }
    if (*id != applicationId || *version != formatVersion) {
        m_problem = tr("The index was made by another version");
        return Check::Stale;
    }
    // A file cut short (a copy that stopped half-way) lacks pages its header counts; in
    // write-ahead logging, pages may still wait in the log beside it.
    const QFileInfo log(path + QStringLiteral("-wal"));
    if ((!log.exists() || log.size() == 0) && QFileInfo(path).size() < *pages * *pageSize) {
        m_damaged = true;
        m_problem = tr("The index is damaged: it is shorter than it says");
        return Check::Stale;
    }
    // Not a file read as it stands: a writer may cut it short, which a mapping does not survive.
    // A writer reads little of it, for the whole of an update.
    if (!writing)
        return m_asItStands ||
                       exec(QByteArray("PRAGMA mmap_size=" + QByteArray::number(mappedBytes))
                                .constData())
                   ? Check::Usable
                   : failed();
    {
        // What an update reads first is checked whole; damage elsewhere shows when it is read.
        Statement check(*this, "PRAGMA quick_check(files)");
        if (!check.next())
            return failed();
        if (check.text(0) != QLatin1String("ok")) {
            m_damaged = true;
            m_problem = tr("The index is damaged: %1").arg(check.text(0));
            return Check::Stale;
        }
    }
    // A VACUUM passes the whole file through the log: it is not kept at that size.
    return exec("PRAGMA synchronous=NORMAL") && exec("PRAGMA journal_size_limit=16777216") &&
                   exec(shownIndex)
               ? Check::Usable
               : failed();
}

bool TextIndex::create()
{
    return exec("PRAGMA auto_vacuum=INCREMENTAL") && exec("PRAGMA journal_mode=WAL") &&
           exec("PRAGMA synchronous=NORMAL") && exec("BEGIN IMMEDIATE") && exec(schema) &&
           exec(shownIndex) &&
           exec(QByteArray("PRAGMA application_id=" + QByteArray::number(applicationId) +
                           ";PRAGMA user_version=" + QByteArray::number(formatVersion))
                    .constData()) &&
           exec("COMMIT");
}

Expected<void> TextIndex::shrink(bool merge)
{
    if (merge && !exec("INSERT INTO words(words) VALUES('optimize')"))
        return problem();
    auto pragma = [this](const char* sql) {
        Statement statement(*this, sql);
        return statement.next() ? std::optional(statement.integer(0)) : std::nullopt;
    };
    const auto free = pragma("PRAGMA freelist_count");
    const auto pages = pragma("PRAGMA page_count");
    const auto vacuum = pragma("PRAGMA auto_vacuum");
    if (!free || !pages || !vacuum)
        return problem();
    if (*free * 4 < *pages)
        return {};
    constexpr int incremental = 2;
    if (*vacuum == incremental ? !exec("PRAGMA incremental_vacuum")
                               : !exec("PRAGMA auto_vacuum=INCREMENTAL") || !exec("VACUUM"))
        return problem();
    // In write-ahead logging, the file is cut at a checkpoint, which waits for no reader.
    return outcome(exec("PRAGMA wal_checkpoint(PASSIVE)"));
}

Expected<void> TextIndex::optimize()
{
    return outcome(exec("INSERT INTO words(words) VALUES('optimize')") && exec("PRAGMA optimize"));
}

void TextIndex::stopWhen(const std::atomic_bool* abandoned)
{
    if (m_db)
        sqlite3_progress_handler(m_db, abandoned ? 2000 : 0, abandoned ? stopIfAbandoned : nullptr,
                                 const_cast<std::atomic_bool*>(abandoned));
}

Expected<void> TextIndex::begin()
{
    return outcome(exec("BEGIN IMMEDIATE"));
}

Expected<void> TextIndex::commit()
{
    return outcome(exec("COMMIT"));
}

void TextIndex::rollback()
{
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

Expected<std::vector<KnownFile>> TextIndex::files()
{
    std::vector<KnownFile> known;
    // Grown once: each move of a large block sweeps the allocator's small free ones.
    if (Statement count(*this, "SELECT count(*) FROM files"); count.next())
        known.reserve(size_t(count.integer(0)));
    Statement statement(*this, "SELECT path, modified, size, words FROM files");
    while (statement.next())
        known.push_back(
            {statement.text(0), statement.integer(1), statement.integer(2), statement.text(3)});
    return outcome(!statement.failed(), std::move(known));
}

std::optional<qint64> TextIndex::textOf(const QString& path)
{
    Statement statement(*this, "SELECT text FROM files WHERE path=?");
    statement.bind(1, path);
    return statement.next() && !statement.isNull(0) ? std::optional(statement.integer(0))
                                                    : std::nullopt;
}

Expected<void> TextIndex::store(const PageFile& file, const std::optional<PageText>& text)
{
    const std::optional<qint64> earlier = textOf(file.path);
    std::optional<qint64> id;
    if (text) {
        const QByteArray digest =
            QCryptographicHash::hash((text->names + QChar(0) + text->description + QChar(0) +
                                      text->body + QChar(0) + text->terms)
                                         .toUtf8(),
                                     QCryptographicHash::Sha1);
        Statement same(*this, "SELECT id FROM texts WHERE digest=?");
        same.bind(1, digest);
        if (same.next()) {
            id = same.integer(0);
        } else {
            if (same.failed())
                return problem();
            Statement insert(*this, "INSERT INTO texts(digest, names, description, body, terms) "
                                    "VALUES(?, ?, ?, ?, ?)");
            insert.bind(1, digest).bind(2, text->names).bind(3, text->description);
            insert.bind(4, packed(text->body)).bind(5, text->terms);
            if (!insert.run())
                return problem();
            id = sqlite3_last_insert_rowid(m_db);
            Statement words(*this, "INSERT INTO words(rowid, names, description, terms, body) "
                                   "VALUES(?, ?, ?, ?, ?)");
            words.bind(1, *id).bind(2, text->names).bind(3, text->description);
            words.bind(4, text->terms).bind(5, indexedBody(text->body));
            if (!words.run())
                return problem();
        }
    }
    Statement upsert(*this, "INSERT OR REPLACE INTO files(path, modified, size, name, section, "
                            "words, link, text) VALUES(?, ?, ?, ?, ?, ?, 0, ?)");
    upsert.bind(1, file.path).bind(2, file.modified).bind(3, file.size).bind(4, file.name);
    upsert.bind(5, file.section).bind(6, file.words).bind(7, id);
    return outcome(upsert.run() && (!earlier || earlier == id || release(*earlier)));
}

Expected<void> TextIndex::storeLike(const PageFile& file, const QString& shownLike)
{
    const std::optional<qint64> earlier = textOf(file.path);
    const std::optional<qint64> id = textOf(shownLike);
    Statement upsert(*this, "INSERT OR REPLACE INTO files(path, modified, size, name, section, "
                            "words, link, text) VALUES(?, ?, ?, ?, ?, ?, 1, ?)");
    upsert.bind(1, file.path).bind(2, file.modified).bind(3, file.size).bind(4, file.name);
    upsert.bind(5, file.section).bind(6, file.words).bind(7, id);
    return outcome(upsert.run() && (!earlier || earlier == id || release(*earlier)));
}

Expected<void> TextIndex::remove(const QString& path)
{
    const std::optional<qint64> earlier = textOf(path);
    Statement statement(*this, "DELETE FROM files WHERE path=?");
    statement.bind(1, path);
    return outcome(statement.run() && (!earlier || release(*earlier)));
}

// A text no file shows any more goes, with its words.
bool TextIndex::release(qint64 text)
{
    Statement used(*this, "SELECT 1 FROM files WHERE text=? LIMIT 1");
    used.bind(1, text);
    if (used.next())
        return true;
    if (used.failed())
        return false;
    Statement stored(*this, "SELECT names, description, terms, body FROM texts WHERE id=?");
    stored.bind(1, text);
    if (!stored.next())
        return !stored.failed();
    // The word index holds no copy of the text: taking a text out names the words it had.
    Statement words(*this, "INSERT INTO words(words, rowid, names, description, terms, body) "
                           "VALUES('delete', ?, ?, ?, ?, ?)");
    words.bind(1, text).bind(2, stored.text(0)).bind(3, stored.text(1)).bind(4, stored.text(2));
    words.bind(5, indexedBody(unpacked(stored.blob(3))));
    Statement remove(*this, "DELETE FROM texts WHERE id=?");
    remove.bind(1, text);
    return words.run() && remove.run();
}

Expected<int> TextIndex::unformatted()
{
    Statement statement(*this, "SELECT count(*) FROM files WHERE text IS NULL");
    const bool counted = statement.next();
    return outcome(counted, counted ? int(statement.integer(0)) : 0);
}

// For each text, the page shown for it, as much as a ranking asks of it.
struct TextIndex::Catalogue {
    struct Shown {
        // Of its name in lower case.
        size_t hash = 0;
        int family = -1;
    };
    QString path;
    qint64 files = -1;
    qint64 lastText = -1;
    // The starts of names in lower case, and how many pages share each.
    QHash<QString, int> families;
    std::vector<int> sizes;
    // By text.
    std::vector<Shown> shown;
};

std::shared_ptr<const TextIndex::Catalogue> TextIndex::catalogue()
{
    // Reading every name takes longer than a search: it is read again when files come or go or
    // a page gets a new text.
    static std::mutex mutex;
    // A search reads the user's index and the system's: one catalogue for each file.
    static QHash<QString, std::shared_ptr<const Catalogue>> read;
    Statement changed(*this, "SELECT (SELECT count(*) FROM files), (SELECT max(text) FROM files)");
    if (!changed.next())
        return nullptr;
    const qint64 files = changed.integer(0);
    const qint64 lastText = changed.isNull(1) ? 0 : changed.integer(1);
    {
        const std::lock_guard lock(mutex);
        if (const std::shared_ptr<const Catalogue> known = read.value(m_path);
            known && known->files == files && known->lastText == lastText)
            return known;
    }
    auto catalogue = std::make_shared<Catalogue>();
    catalogue->path = m_path;
    catalogue->files = files;
    catalogue->lastText = lastText;
    catalogue->shown.resize(size_t(lastText) + 1);
    // The first file of a text in this order is the one shown.
    Statement names(*this,
                    "SELECT text, name, link FROM files ORDER BY text, link, size DESC, path");
    qint64 last = -1;
    while (names.next()) {
        const QString name = names.text(1);
        const QString stem = stemOf(name).toString().toLower();
        auto family = catalogue->families.constFind(stem);
        if (family == catalogue->families.cend()) {
            family = catalogue->families.insert(stem, int(catalogue->sizes.size()));
            catalogue->sizes.push_back(0);
        }
        if (names.integer(2) == 0)
            ++catalogue->sizes[size_t(*family)];
        if (names.isNull(0) || names.integer(0) == last || names.integer(0) > lastText)
            continue;
        last = names.integer(0);
        catalogue->shown[size_t(last)] = {qHash(name.toLower()), *family};
    }
    if (names.failed())
        return nullptr;
    const std::lock_guard lock(mutex);
    read.insert(m_path, catalogue);
    return catalogue;
}

namespace
{

// Whether one of the names (words of a NAME line: "grep, egrep, fgrep", a file's name) is a
// word typed, in any case.
bool namesOne(QStringView names, const QStringList& words)
{
    qsizetype at = 0;
    while (at < names.size()) {
        while (at < names.size() && (names[at] == QLatin1Char(',') || names[at].isSpace()))
            ++at;
        qsizetype end = at;
        while (end < names.size() && names[end] != QLatin1Char(',') && !names[end].isSpace())
            ++end;
        const QStringView name = names.sliced(at, end - at);
        if (!name.isEmpty() && std::any_of(words.begin(), words.end(), [name](const QString& word) {
                return name.compare(word, Qt::CaseInsensitive) == 0;
            }))
            return true;
        at = end;
    }
    return false;
}

} // namespace

Expected<qint64> TextIndex::textsWithWords(const WordsAsked& asked,
                                           const std::function<bool(const RankedText&)>& take)
{
    m_problem.clear();
    m_damaged = false;
    const std::shared_ptr<const Catalogue> catalogue = this->catalogue();
    if (!catalogue)
        return problem();
    // The families of generated pages, unless the query names them.
    std::vector<bool> generated(catalogue->sizes.size());
    for (size_t family = 0; family < generated.size(); ++family)
        generated[family] = catalogue->sizes[family] >= familySize;
    static const QRegularExpression joins(QStringLiteral("[-_.:/]"));
    std::vector<size_t> wordHashes;
    for (const QString& word : asked.words) {
        wordHashes.push_back(qHash(word));
        for (const QString& part : word.split(joins))
            if (const auto family = catalogue->families.constFind(part);
                family != catalogue->families.cend())
                generated[size_t(*family)] = false;
    }
    // Only the texts whose terms hold the words, or whose names hold one of them, are read, and
    // only when it comes to them.
    auto holding = [&](const QString& match) {
        std::optional<QSet<qint64>> texts(std::in_place);
        Statement statement(*this, "SELECT rowid FROM words WHERE words MATCH ?");
        statement.bind(1, match);
        while (statement.next())
            texts->insert(statement.integer(0));
        return statement.failed() ? std::nullopt : texts;
    };
    QStringList anyWord;
    for (const QString& word : asked.words)
        if (std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            anyWord.append(QLatin1Char('"') +
                           QString(word).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                           QLatin1Char('"'));
    const std::optional<QSet<qint64>> defining =
        holding(QStringLiteral("{terms} : (%1)").arg(asked.match));
    const std::optional<QSet<qint64>> naming =
        anyWord.isEmpty()
            ? std::optional<QSet<qint64>>(std::in_place)
            : holding(QStringLiteral("{names} : (%1)").arg(anyWord.join(QStringLiteral(" OR "))));
    if (!defining || !naming)
        return problem();
    struct Found {
        bool generated;
        bool named;
        double score;
        qint64 text;
    };
    std::vector<Found> found;
    Statement statement(
        *this, "SELECT rowid, bm25(words, 10.0, 5.0, 8.0, 1.0) FROM words WHERE words MATCH ?");
    statement.bind(1, asked.match);
    while (statement.next()) {
        const qint64 text = statement.integer(0);
        const Catalogue::Shown shown = size_t(text) < catalogue->shown.size()
                                           ? catalogue->shown[size_t(text)]
                                           : Catalogue::Shown{};
        const bool named =
            (naming->contains(text) && namesOne(names(text), asked.words)) ||
            (std::find(wordHashes.begin(), wordHashes.end(), shown.hash) != wordHashes.end() &&
             shownNamed(text, asked.words));
        found.push_back(
            {shown.family >= 0 && generated[size_t(shown.family)], named, statement.real(1), text});
    }
    if (statement.failed() || !m_problem.isEmpty())
        return problem();
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tuple(a.generated, !a.named, a.score) <
               std::tuple(b.generated, !b.named, b.score);
    });
    // Of the pages alike in family and name, those that define the words come first, and of
    // a few that do, those that define them in words of their own: the others share a tool
    // family's boilerplate (chown, chgrp, chmod and chcon define --preserve-root alike for -R,
    // rm in its own words). A term that many pages define is everyday vocabulary (--help,
    // FILE): its definitions are handed over as they are known.
    constexpr size_t fewDefining = 50;
    std::vector<RankedText> defined;
    std::vector<RankedText> after;
    auto handOver = [&take](const std::vector<RankedText>& texts) {
        return std::all_of(texts.begin(), texts.end(), take);
    };
    for (auto group = found.begin(); group != found.end();) {
        const auto end = std::find_if(group, found.end(), [group](const Found& text) {
            return text.generated != group->generated || text.named != group->named;
        });
        defined.clear();
        after.clear();
        bool few = true;
        for (; group != end; ++group) {
            RankedText ranked{group->text, group->generated, group->named, false,
                              false,       group->score};
            if (!defining->contains(group->text) || !defines(group->text, asked.term)) {
                after.push_back(ranked);
            } else {
                ranked.defines = true;
                defined.push_back(ranked);
                few = few && defined.size() <= fewDefining;
                if (!few) {
                    const bool more = handOver(defined);
                    defined.clear();
                    if (!more)
                        return qint64(found.size());
                }
            }
            if (!m_problem.isEmpty())
                return problem();
        }
        if (defined.size() > 1)
            putOwnDefinitionsFirst(defined, asked.term);
        if (!m_problem.isEmpty())
            return problem();
        if (!handOver(defined) || !handOver(after))
            return qint64(found.size());
    }
    return qint64(found.size());
}

void TextIndex::putOwnDefinitionsFirst(std::vector<RankedText>& texts, const QString& term)
{
    QHash<QString, int> alike;
    std::vector<QString> definitions;
    for (const RankedText& text : texts) {
        const Expected<std::optional<QString>> body = this->body(text.text);
        if (!body || !*body)
            return;
        definitions.push_back(definitionOf(**body, term));
        ++alike[definitions.back()];
    }
    // A definition not found in the text (a table's row) is not known to be shared.
    for (size_t at = 0; at < texts.size(); ++at)
        texts[at].ownDefinition = definitions[at].isEmpty() || alike.value(definitions[at]) == 1;
    const auto own = [](const RankedText& text) { return text.ownDefinition; };
    // Where none or all share theirs, no page is told apart.
    if (std::all_of(texts.begin(), texts.end(), own) ||
        std::none_of(texts.begin(), texts.end(), own)) {
        for (RankedText& text : texts)
            text.ownDefinition = false;
        return;
    }
    std::stable_partition(texts.begin(), texts.end(), own);
}

QString TextIndex::names(qint64 text)
{
    Statement statement(*this, "SELECT names FROM texts WHERE id=?");
    statement.bind(1, text);
    return statement.next() ? statement.text(0) : QString();
}

bool TextIndex::shownNamed(qint64 text, const QStringList& words)
{
    const Expected<std::optional<ShownPage>> page = shownPage(text);
    return page && *page && words.contains((*page)->name.toLower());
}

bool TextIndex::defines(qint64 text, const QString& term)
{
    const QString terms = this->terms(text);
    for (qsizetype at = 0; at < terms.size();) {
        qsizetype end = terms.indexOf(QLatin1Char('\n'), at);
        if (end < 0)
            end = terms.size();
        if (definesTerm(QStringView(terms).sliced(at, end - at).trimmed(), term))
            return true;
        at = end + 1;
    }
    return false;
}

Expected<void> TextIndex::everyText(int part, int parts,
                                    const std::function<bool(qint64, const QString&)>& take)
{
    Statement statement(*this, "SELECT id, body FROM texts WHERE (id / ?) % ? = ? ORDER BY id");
    statement.bind(1, qint64(textsInARun)).bind(2, qint64(parts)).bind(3, qint64(part));
    while (statement.next())
        if (!take(statement.integer(0), unpacked(statement.blob(1))))
            return {};
    return outcome(!statement.failed());
}

Expected<std::optional<QString>> TextIndex::body(qint64 text)
{
    Statement statement(*this, "SELECT body FROM texts WHERE id=?");
    statement.bind(1, text);
    if (!statement.next())
        return outcome(!statement.failed(), std::optional<QString>());
    return std::optional(unpacked(statement.blob(0)));
}

QString TextIndex::terms(qint64 text)
{
    Statement statement(*this, "SELECT terms FROM texts WHERE id=?");
    statement.bind(1, text);
    return statement.next() ? statement.text(0) : QString();
}

Expected<std::optional<FoundText>> TextIndex::found(qint64 text)
{
    Statement statement(*this,
                        "SELECT t.body, t.terms, f.path, f.name, f.section, f.words, t.description "
                        "FROM texts t JOIN files f ON f.text=t.id WHERE t.id=? "
                        "ORDER BY f.link, f.size DESC, f.path LIMIT 1");
    statement.bind(1, text);
    if (!statement.next())
        return outcome(!statement.failed(), std::optional<FoundText>());
    return std::optional(
        FoundText{unpacked(statement.blob(0)), statement.text(1),
                  ShownPage{statement.text(2), statement.text(3), statement.text(4),
                            statement.text(5), statement.text(6)}});
}

Expected<std::optional<ShownPage>> TextIndex::shownPage(qint64 text)
{
    Statement statement(*this,
                        "SELECT f.path, f.name, f.section, f.words, t.description FROM files f "
                        "JOIN texts t ON t.id=f.text WHERE f.text=? "
                        "ORDER BY f.link, f.size DESC, f.path LIMIT 1");
    statement.bind(1, text);
    if (!statement.next())
        return outcome(!statement.failed(), std::optional<ShownPage>());
    return std::optional(ShownPage{statement.text(0), statement.text(1), statement.text(2),
                                   statement.text(3), statement.text(4)});
}

Expected<bool> TextIndex::holds(const QString& path)
{
    Statement statement(*this, "SELECT 1 FROM files WHERE path=?");
    statement.bind(1, path);
    const bool held = statement.next();
    return outcome(held || !statement.failed(), held);
}

QString TextIndex::indexedBody(const QString& body)
{
    // groff breaks a word at a line end with a hyphen (U+2010) and indents the next line.
    static const QString hyphenEnd = QString(QChar(0x2010)) + QLatin1Char('\n');
    if (!body.contains(hyphenEnd))
        return body;
    QString whole;
    whole.reserve(body.size());
    qsizetype from = 0;
    for (qsizetype at; (at = body.indexOf(hyphenEnd, from)) >= 0;) {
        qsizetype next = at + 2;
        while (next < body.size() && (body[next] == QLatin1Char(' ')))
            ++next;
        const bool broken =
            at > 0 && body[at - 1].isLetter() && next < body.size() && body[next].isLetter();
        whole.append(QStringView(body).sliced(from, broken ? at - from : next - from));
        from = next;
    }
    whole.append(QStringView(body).sliced(from));
    return whole;
}

} // namespace find::fulltext
