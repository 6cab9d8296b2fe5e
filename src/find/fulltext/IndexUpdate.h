#pragma once

#include "PageFiles.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <memory>
#include <vector>

class QFileSystemWatcher;
class QTemporaryDir;
class QThread;

namespace commands
{
class CommandJob;
struct Result;
} // namespace commands

namespace pages
{
class mainWindow;
}

namespace find::fulltext
{

class IndexWriter;

// Keeps the index of every installed page's text up to date in the background: pages added,
// changed (by their files' times) or removed since are indexed again or taken out. mandoc
// formats the pages, many for one start, at low priority, as many at once as there are
// processors; man formats those that mandoc cannot, and every page when mandoc is not
// installed. Storing runs in a thread of its own. Stopping keeps what is stored, and the next
// update goes on from there. The manual's folders are watched: pages installed or removed start
// an update, or another one after the update running. One for the application.
class IndexUpdate : public QObject
{
    Q_OBJECT
  public:
    struct Progress {
        int indexed = 0;
        int total = 0;
        int unformatted = 0;
        // Pages man formatted because mandoc could not, or gave no text.
        int formattedByMan = 0;
        // How long the rest should take at the pace so far; negative while unknown.
        qint64 msLeft = -1;
        // Counts the changes to the index: pages stored, or taken out.
        int changes = 0;
        bool running = false;
        // Another copy of the program is updating the index.
        bool elsewhere = false;
        // The index could not be written: what it holds is searched.
        bool unwritable = false;
    };

    // What formatting one page for the index may take. man formats the largest installed page
    // (cmake-modules(7): 1.1 MB of output with its bold, 5 s on a busy machine) well within
    // both; a page past either is a loop or a flood, not a manual: man is stopped, the page
    // counted as not formatted and not tried again until its file changes. The output bound is
    // also the most text one page puts into the index, far below the 100 MB a View shows.
    struct FormatBounds {
        std::chrono::milliseconds time{std::chrono::minutes(2)};
        qsizetype output = 8 * 1024 * 1024;
    };

    // Which index an update keeps: the user's own, in their cache, of the folders manpath names
    // for them, beside the system's when it is there; or the system's, for every user of the
    // machine, of the folders the manual's configuration names (manpath -g).
    enum class Scope { User, System };

    static IndexUpdate* instance();

    // The user's unless told; set before the first update.
    void setScope(Scope scope) { m_scope = scope; }

    // Starts an update unless one runs.
    void start();
    // For a use of the index: starts an update unless one ended within the last minute.
    void startUnlessRecent();
    // Stops the update; what is stored stays.
    void stop();
    // Makes the index anew at the next update: it was found damaged while read.
    void rebuild();
    // An update starts once the main window has shown its first page, so that it never
    // slows the first View.
    static void startAfterFirstPage(pages::mainWindow* window);

    // For tests: bounds a loop reaches sooner.
    void setFormatBounds(const FormatBounds& bounds) { m_bounds = bounds; }

    const Progress& progress() const { return m_progress; }
    // What kept the last update from its end: the index cannot be written, man cannot be
    // run...; empty when nothing did.
    QString problem() const { return m_problem; }

  signals:
    void progressed();
    void ended();

  private:
    struct Job;

    IndexUpdate();
    ~IndexUpdate() override;
    void plan(const QStringList& folders);
    // Watches the folders and their section folders for pages installed or removed.
    void watch(const QStringList& folders);
    void changed();
    void runJobs();
    bool startBatch();
    void startMan(const PageFile& file, bool fallback);
    void storeFormatted(Job* job);
    void jobEnded(Job* job, const commands::Result& result);
    void batchEnded(Job* job, const commands::Result& result);
    void finish();
    // Runs work in the writer's thread.
    template <class Work> void inWriter(Work work);
    // For good, at the application's quit: the writer is told to stop and its thread to end.
    void end();

    QThread* m_thread = nullptr;
    IndexWriter* m_writer = nullptr;
    QPointer<commands::CommandJob> m_manpath;
    std::vector<PageFile> m_todo;
    size_t m_next = 0;
    std::vector<std::unique_ptr<Job>> m_jobs;
    // Pages mandoc could not format, for man.
    std::vector<PageFile> m_forMan;
    std::unique_ptr<QTemporaryDir> m_scratch;
    bool m_mandoc = true;
    // Pages and links handed to the writer since the plan; those beyond the committed ones wait
    // in its queue, with their text.
    int m_handed = 0;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer m_afterChange;
    // When the last update listed the pages' files, in milliseconds since the epoch.
    qint64 m_listedAt = 0;
    bool m_changedMeanwhile = false;
    Progress m_progress;
    FormatBounds m_bounds;
    Scope m_scope = Scope::User;
    QElapsedTimer m_sinceEnd;
    QElapsedTimer m_sincePlan;
    int m_indexedBefore = 0;
    QString m_problem;
    bool m_finishing = false;
    bool m_anew = false;
    bool m_madeAnew = false;
    bool m_quit = false;
};

} // namespace find::fulltext
