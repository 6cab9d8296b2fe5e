#pragma once

#include "PageFiles.h"
#include "TextIndex.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QObject>
#include <atomic>
#include <memory>
#include <optional>

namespace find::fulltext
{

// The writing side of an update, in a thread of its own: it finds the installed pages' files,
// takes out those gone, and stores the text man writes for the others. Pages go in by
// transactions of a quarter of a second at most, so that what is stored can be searched soon
// and a stop loses little. Only one copy of the program writes at a time; the others read.
class IndexWriter : public QObject
{
    Q_OBJECT
  public:
    struct Plan {
        // The files whose text is missing or older than the file.
        std::vector<PageFile> todo;
        int total = 0;
        // Of the files kept as they were, those that could not be formatted.
        int unformatted = 0;
    };

    IndexWriter();
    ~IndexWriter() override;

    // Takes the index at path for this copy of the program, made anew if asked, and lists what
    // is to do; nothing when another copy is writing (busyElsewhere) or the writer was
    // abandoned. The pages that the index at shared (the system's) holds as they are now are
    // left to it: they count as indexed, and the index at path keeps none of them.
    Expected<std::optional<Plan>> prepare(const QString& path, const QStringList& folders,
                                          bool anew, const QString& shared = {});
    // The index is read by every user of the machine: its log stays beside it.
    void setForEveryone(bool forEveryone) { m_forEveryone = forEveryone; }
    // What man wrote for a file: its text, or nothing when man could not format it.
    void store(const PageFile& file, const QByteArray& output, bool formatted);
    // A link shows what the file it leads to shows.
    void storeLink(const PageFile& file);
    // Commits what is stored and lets other copies write; the next prepare starts afresh.
    void finish();
    // From any thread: makes prepare and the statement running return at once, and what is
    // handed to store until finish be dropped.
    void abandon() { m_abandoned = true; }

    bool busyElsewhere() const { return m_busyElsewhere; }

    // The page's names and description, from its first section (NAME).
    static PageText readPage(const QString& body, const QString& fileName);

  signals:
    // Pages committed since prepare, and files stored without a text.
    void committed(int pages, int unformatted);
    // Storing failed; damaged when the index was found damaged.
    void stopped(const QString& problem, bool damaged);

  private:
    // Takes out of found the files the index at shared holds as they are.
    void leaveShared(std::vector<PageFile>& found, const QString& shared);
    bool inTransaction();
    void commitSoon();
    void commit();
    // Stops storing, and tells why unless the writer was abandoned.
    void failWith(const IndexProblem& problem);

    QString m_path;
    TextIndex m_index;
    std::unique_ptr<QLockFile> m_lock;
    QElapsedTimer m_sinceBegin;
    bool m_open = false;
    bool m_forEveryone = false;
    // Files stored without a text in the shared index.
    int m_sharedUnformatted = 0;
    bool m_busyElsewhere = false;
    bool m_failed = false;
    std::atomic_bool m_abandoned = false;
    int m_stored = 0;
    int m_committed = 0;
};

} // namespace find::fulltext
