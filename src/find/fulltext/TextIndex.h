#pragma once

#include "Expected.h"
#include "PageFiles.h"
#include "WordQuery.h"

#include <QHash>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace find::fulltext
{

// A page's text as man shows it, with the names and the description of its NAME section, and
// the terms it defines (options, commands, constants...), one a line.
struct PageText {
    QString names;
    QString description;
    QString body;
    QString terms;
};

// The page shown for a text: of the files that share it, the largest.
struct ShownPage {
    QString path;
    QString name;
    QString section;
    QString words;
    QString description;
};

// A text found by words, with what ranks it: texts of two indexes are ranked together.
struct RankedText {
    qint64 text = 0;
    bool generated = false;
    bool named = false;
    bool defines = false;
    // Of the few pages that define the words, one that defines them in words no other shares.
    bool ownDefinition = false;
    double score = 0;

    bool operator<(const RankedText& other) const
    {
        return std::tuple(generated, !named, !defines, !ownDefinition, score) <
               std::tuple(other.generated, !other.named, !other.defines, !other.ownDefinition,
                          other.score);
    }
};

// A text with the page shown for it.
struct FoundText {
    QString body;
    // The terms the page defines, one a line.
    QString terms;
    ShownPage page;
};

// What the index holds of a file: its times tell whether it changed since.
struct KnownFile {
    QString path;
    qint64 modified = 0;
    qint64 size = 0;
    QString words;
};

// The text of every installed page, in one SQLite file with a full-text index (FTS5) of its
// words. Files that show the same text (links, ".so" pages) share one text. Every change is
// made in a transaction, and the file is kept in write-ahead logging, so a crash, a kill or a
// full disk leaves the last committed state, and one copy of the program can write while others
// read. One object is one connection, for one thread. Every operation that can fail gives the
// problem that stopped it.
class TextIndex
{
  public:
    enum class Access { Read, Write };

    TextIndex();
    ~TextIndex();
    TextIndex(const TextIndex&) = delete;
    TextIndex& operator=(const TextIndex&) = delete;

    // The file in the user's cache folder.
    static QString defaultPath();
    // The file the system keeps for every user, /var/cache/tarvelle/search-index.sqlite, or the
    // one TARVELLE_SYSTEM_INDEX names.
    static QString systemPath();
    // Takes the file at path away, with the log beside it.
    static void removeFiles(const QString& path);

    // For writing, the file and its folder are made when missing, and a file of another format
    // or a damaged one is made anew.
    Expected<void> open(const QString& path, Access access);
    // For reading, a file in a folder that is full or cannot be written, which may leave no room
    // for what readers share beside it (the log of changes is not read then).
    Expected<void> openAsItStands(const QString& path);
    bool asItStands() const { return m_asItStands; }
    bool isOpen() const { return m_db != nullptr; }
    void close();
    // The next writer then folds the log into the file: a quitting program does not wait for it.
    void keepLogOnClose();
    // The log and the memory SQLite shares beside the file stay when the writer closes it: a
    // reader who may not write the folder cannot make them, and cannot read the file without.
    void keepLogFiles();
    // Moves what the log holds into the file and empties the log, once no reader needs it: a
    // reader then finds the whole index in the file. Fails when readers kept it.
    Expected<void> foldLog();
    // Makes a query stop early, failing, once abandoned is true; never, for none.
    void stopWhen(const std::atomic_bool* abandoned);

    Expected<void> begin();
    Expected<void> commit();
    void rollback();

    Expected<std::vector<KnownFile>> files();
    // The file's text, shared with other files that show the same; none when man could not
    // format it.
    Expected<void> store(const PageFile& file, const std::optional<PageText>& text);
    // A file that shows what another already stored shows, as a link to it does.
    Expected<void> storeLike(const PageFile& file, const QString& shownLike);
    Expected<void> remove(const QString& path);
    // Files stored without a text.
    Expected<int> unformatted();
    // Gives the room that removals freed back to the file system, once it is a quarter of the
    // file: by incremental vacuum, or by one VACUUM for a file made without it. After many
    // removals, merge first: the word index keeps what they took out as marks of deletion until
    // its parts are merged. Outside a transaction.
    Expected<void> shrink(bool merge);
    // After many pages stored: merges the word index into one part, which a search reads
    // fastest, and brings the engine's statistics up to date. Outside a transaction.
    Expected<void> optimize();

    // The texts holding every word, most relevant first, handed to take as they are known until
    // it returns false: a page named after a word typed; then a page that defines the words
    // typed (an option, a command...); then a word in the names counts most, then in the
    // description, then in the terms the page defines, then in the body; the pages of a large
    // family of generated pages last, unless their family is named. Words are told apart as the
    // index tells them (letters and digits; case ignored). The number of texts holding the
    // words.
    Expected<qint64> textsWithWords(const WordsAsked& asked,
                                    const std::function<bool(const RankedText&)>& take);
    // Every text of one part of parts, in the order stored, until take returns false. The
    // texts are dealt to the parts in short runs, so that parts read at once move on together.
    Expected<void> everyText(int part, int parts,
                             const std::function<bool(qint64 id, const QString& body)>& take);
    // Of a text the index holds; none for a text taken out (by an update since it was found).
    Expected<std::optional<QString>> body(qint64 text);
    Expected<std::optional<ShownPage>> shownPage(qint64 text);
    // A text found with the page shown for it, in one read.
    Expected<std::optional<FoundText>> found(qint64 text);
    // Whether the index holds the file.
    Expected<bool> holds(const QString& path);

    // The text the word index is given: a word that man hyphenated at a line end is whole again.
    static QString indexedBody(const QString& body);

  private:
    class Statement;
    // Stale: made by another version, or damaged.
    enum class Check { Usable, Stale, Failed };

    bool exec(const char* sql);
    // Keeps what went wrong: what, or else the engine's own words.
    bool fail(const QString& what = {});
    // What went wrong last, for the caller.
    IndexProblem problem() const { return {m_problem, m_damaged}; }
    // Whether the operation ran: its value, or what went wrong.
    template <class T> Expected<T> outcome(bool ran, T value);
    Expected<void> outcome(bool ran);
    bool create();
    Check verify(const QString& path, bool writing);
    std::optional<qint64> textOf(const QString& path);
    struct Catalogue;
    // The families of pages sharing the start of their names ("gcloud"), and for each text the
    // page shown for it; none on a failure.
    std::shared_ptr<const Catalogue> catalogue();
    QString names(qint64 text);
    // The terms the text's page defines, one a line.
    QString terms(qint64 text);
    // Whether the page shown for the text is named one of words.
    bool shownNamed(qint64 text, const QStringList& words);
    bool release(qint64 text);
    // Whether the text's page defines a term starting with term.
    bool defines(qint64 text, const QString& term);
    // Of texts that define the term, those whose definition no other shares word for word come
    // first.
    void putOwnDefinitionsFirst(std::vector<RankedText>& texts, const QString& term);

    sqlite3* m_db = nullptr;
    // The file opened, its folders' links followed.
    QString m_path;
    QString m_problem;
    bool m_damaged = false;
    bool m_asItStands = false;
    // Statements run before on this connection, by their text, to run again.
    std::vector<std::pair<const char*, sqlite3_stmt*>> m_idle;
};

} // namespace find::fulltext
