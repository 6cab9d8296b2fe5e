#include "IndexUpdate.h"

#include "FormatBatch.h"
#include "IndexWriter.h"
#include "TextIndex.h"
#include "commands/CommandJob.h"
#include "commands/CommandLines.h"
#include "commands/CommandProblem.h"
#include "framework/AfterPaints.h"
#include "framework/Background.h"
#include "pages/mainWindow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <sys/resource.h>
#include <unistd.h>

namespace find::fulltext
{

namespace
{

// An update that ended this recently makes another on use needless.
constexpr qint64 recentMs = 60 * 1000;
// nice runs a program it cannot find with this status.
constexpr int notFoundStatus = 127;
// Pages handed to the writer and not yet committed, with their text: no more are formatted
// until it catches up, which bounds the memory they take.
constexpr int mostQueued = 200;
// A package installs its pages within seconds: an update starts once they have settled.
constexpr int changeSettlesMs = 3000;
// The pace of an update is told once it has gone on this long.
constexpr qint64 paceKnownMs = 3000;

} // namespace

// man formatting one page, or mandoc formatting a batch.
struct IndexUpdate::Job {
    PageFile file;
    bool fallback = false;
    std::unique_ptr<FormatBatch> batch;
    int slot = 0;
    bool stopping = false;
    commands::CommandJob* command = nullptr;
    ~Job() { delete command; }
};

IndexUpdate::IndexUpdate() : QObject(QCoreApplication::instance())
{
    m_afterChange.setSingleShot(true);
    m_afterChange.setInterval(changeSettlesMs);
    connect(&m_afterChange, &QTimer::timeout, this, &IndexUpdate::changed);
}

IndexUpdate::~IndexUpdate()
{
    end();
}

IndexUpdate* IndexUpdate::instance()
{
    static QPointer<IndexUpdate> update;
    if (!update)
        update = new IndexUpdate;
    return update;
}

void IndexUpdate::startAfterFirstPage(pages::mainWindow* window)
{
    // Once the page's last piece is painted: starting man would hold that paint up.
    connect(
        window, &pages::mainWindow::pageShown, instance(),
        [] { framework::afterPendingPaints(instance(), [] { instance()->start(); }); },
        Qt::SingleShotConnection);
}

template <class Work> void IndexUpdate::inWriter(Work work)
{
    framework::Background::call(m_writer, std::move(work));
}

void IndexUpdate::start()
{
    if (m_progress.running || m_quit)
        return;
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("index writer"));
        m_writer = new IndexWriter;
        m_writer->moveToThread(m_thread);
        // Deleted in its thread as that ends, which commits what it holds.
        connect(m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
        connect(m_writer, &IndexWriter::committed, this, [this](int pages, int unformatted) {
            m_progress.indexed = m_indexedBefore + pages;
            m_progress.unformatted = unformatted;
            ++m_progress.changes;
            const qint64 elapsed = m_sincePlan.isValid() ? m_sincePlan.elapsed() : 0;
            m_progress.msLeft = pages > 0 && elapsed >= paceKnownMs
                                    ? qint64(double(m_progress.total - m_progress.indexed) *
                                             double(elapsed) / pages)
                                    : -1;
            emit progressed();
            if (m_progress.running && !m_finishing)
                runJobs();
        });
        connect(m_writer, &IndexWriter::stopped, this,
                [this](const QString& problem, bool damaged) {
                    m_problem = tr("The index cannot be written: %1.").arg(problem);
                    m_progress.unwritable = true;
                    if (damaged && !std::exchange(m_madeAnew, true))
                        m_anew = true;
                    finish();
                });
        m_thread->start();
        framework::Background::own(m_thread, [update = QPointer(this)] {
            if (update)
                update->end();
        });
        // Below the reader's own work, as its formatters: at idle priority, a busy machine would
        // leave it no time at all, and the formatters waiting on it with it (measured: nice 19
        // kept 2 % of the pace beside two busy loops).
        inWriter([] { setpriority(PRIO_PROCESS, id_t(gettid()), FormatBatch::niceness); });
    }
    Progress fresh;
    fresh.changes = m_progress.changes;
    fresh.running = true;
    m_progress = fresh;
    m_problem.clear();
    m_finishing = false;
    m_todo.clear();
    m_next = 0;
    m_forMan.clear();
    m_mandoc = true;
    m_handed = 0;
    m_sincePlan.invalidate();
    emit progressed();
    m_manpath = new commands::CommandJob(this);
    connect(m_manpath, &commands::CommandJob::finished, this,
            [this](const commands::Result& result) {
                m_manpath->deleteLater();
                if (!result.succeeded()) {
                    m_problem = tr("The folders of the manual cannot be listed: %1")
                                    .arg(commands::commandProblem(result));
                    return finish();
                }
                plan(manFolders(result.output));
            });
    m_manpath->start(commands::manpathCommand(m_scope == Scope::System));
}

void IndexUpdate::startUnlessRecent()
{
    if (!m_sinceEnd.isValid() || m_sinceEnd.hasExpired(recentMs))
        start();
}

void IndexUpdate::watch(const QStringList& folders)
{
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
                [this] { m_afterChange.start(); });
    }
    QStringList wanted;
    for (const QString& top : folders) {
        const QDir root(top);
        if (!root.exists())
            continue;
        wanted.append(root.absolutePath());
        for (const QString& section :
             root.entryList({QStringLiteral("man*")}, QDir::Dirs | QDir::NoDotAndDotDot))
            wanted.append(root.absoluteFilePath(section));
    }
    const QStringList watched = m_watcher->directories();
    QStringList gone;
    for (const QString& folder : watched)
        if (!wanted.contains(folder))
            gone.append(folder);
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    QStringList added;
    for (const QString& folder : wanted)
        if (!watched.contains(folder))
            added.append(folder);
    if (!added.isEmpty())
        m_watcher->addPaths(added);
}

void IndexUpdate::changed()
{
    // Only a folder changed since the last listing counts: a folder that went, as a whole
    // manual, is no change of pages, and one changed before the listing is in the index.
    const QStringList folders = m_watcher->directories();
    const bool newer = std::any_of(folders.begin(), folders.end(), [this](const QString& folder) {
        const QFileInfo info(folder);
        return info.exists() && info.lastModified().toMSecsSinceEpoch() >= m_listedAt;
    });
    if (!newer)
        return;
    if (m_progress.running)
        m_changedMeanwhile = true;
    else
        start();
}

void IndexUpdate::plan(const QStringList& folders)
{
    m_listedAt = QDateTime::currentMSecsSinceEpoch();
    m_changedMeanwhile = false;
    watch(folders);
    const bool system = m_scope == Scope::System;
    const QString path = system ? TextIndex::systemPath() : TextIndex::defaultPath();
    // The user's index leaves to the system's the pages it holds as they are.
    const QString shared = system ? QString() : TextIndex::systemPath();
    const bool anew = std::exchange(m_anew, false);
    inWriter([this, writer = m_writer, path, folders, anew, shared, system] {
        writer->setForEveryone(system);
        auto plan = writer->prepare(path, folders, anew, shared);
        const bool elsewhere = writer->busyElsewhere();
        framework::Background::call(this, [this, plan = std::move(plan), elsewhere] {
            if (m_finishing)
                return;
            if (!plan || !*plan) {
                m_progress.elsewhere = elsewhere;
                if (!plan) {
                    m_problem = tr("The index cannot be written: %1.").arg(plan.error().message);
                    m_progress.unwritable = true;
                }
                return finish();
            }
            const IndexWriter::Plan& planned = **plan;
            m_todo = planned.todo;
            m_next = 0;
            m_progress.total = planned.total;
            m_indexedBefore = m_progress.indexed = planned.total - int(m_todo.size());
            m_progress.unformatted = planned.unformatted;
            // Pages gone are taken out by now.
            ++m_progress.changes;
            m_sincePlan.start();
            emit progressed();
            runJobs();
        });
    });
}

void IndexUpdate::runJobs()
{
    const size_t parallel = size_t(std::max(1, QThread::idealThreadCount()));
    while (!m_finishing && m_jobs.size() < parallel &&
           m_handed - (m_progress.indexed - m_indexedBefore) < mostQueued) {
        if (!m_forMan.empty()) {
            const PageFile file = std::move(m_forMan.back());
            m_forMan.pop_back();
            startMan(file, true);
            continue;
        }
        if (m_next >= m_todo.size())
            break;
        const PageFile& file = m_todo[m_next];
        if (!file.linkTo.isEmpty()) {
            // Links come last and wait for the pages they show.
            if (!m_jobs.empty())
                return;
            inWriter([writer = m_writer, file] { writer->storeLink(file); });
            ++m_handed;
            ++m_next;
            continue;
        }
        if (m_mandoc && FormatBatch::suits(file) && startBatch())
            continue;
        ++m_next;
        startMan(file, false);
    }
    if (m_jobs.empty() && m_forMan.empty() && m_next >= m_todo.size())
        finish();
}

bool IndexUpdate::startBatch()
{
    if (!m_scratch)
        m_scratch = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                    QStringLiteral("/tarvelle-index-XXXXXX"));
    const QString folder = FormatBatch::folderOf(m_todo[m_next]);
    size_t end = m_next;
    std::vector<PageFile> files;
    for (; end < m_todo.size() && files.size() < size_t(FormatBatch::mostPages); ++end) {
        const PageFile& file = m_todo[end];
        if (!file.linkTo.isEmpty() || !FormatBatch::suits(file) ||
            FormatBatch::folderOf(file) != folder)
            break;
        files.push_back(file);
    }
    auto job = std::make_unique<Job>();
    while (std::any_of(m_jobs.begin(), m_jobs.end(), [&job](const auto& running) {
        return running->batch && running->slot == job->slot;
    }))
        ++job->slot;
    job->batch = std::make_unique<FormatBatch>(std::move(files), m_scratch->path(), job->slot);
    // Without a temporary folder to name the pages in, man formats them.
    if (!m_scratch->isValid() || !job->batch->prepare()) {
        m_mandoc = false;
        return false;
    }
    m_next = end;
    job->command = new commands::CommandJob(this);
    Job* running = job.get();
    job->command->setOutputSink([this, running](const QByteArray& bytes) {
        if (!running->batch->feed(bytes) && !std::exchange(running->stopping, true))
            QMetaObject::invokeMethod(running->command, &commands::CommandJob::stop,
                                      Qt::QueuedConnection);
        storeFormatted(running);
    });
    // A page that makes mandoc loop ends the batch; it goes on to man, and its own bound.
    QTimer::singleShot(m_bounds.time, job->command, &commands::CommandJob::stop);
    connect(job->command, &commands::CommandJob::finished, this,
            [this, running](const commands::Result& result) { batchEnded(running, result); });
    job->command->start(job->batch->command());
    m_jobs.push_back(std::move(job));
    return true;
}

void IndexUpdate::startMan(const PageFile& file, bool fallback)
{
    if (fallback)
        ++m_progress.formattedByMan;
    auto job = std::make_unique<Job>();
    job->file = file;
    job->fallback = fallback;
    job->command = new commands::CommandJob(this);
    job->command->keepWholeOutput(m_bounds.output);
    QTimer::singleShot(m_bounds.time, job->command, &commands::CommandJob::stop);
    connect(job->command, &commands::CommandJob::finished, this,
            [this, ended = job.get()](const commands::Result& result) { jobEnded(ended, result); });
    job->command->start(
        commands::formatFileCommand(file.path, FormatBatch::folderOf(file), FormatBatch::niceness));
    m_jobs.push_back(std::move(job));
}

void IndexUpdate::storeFormatted(Job* job)
{
    for (FormatBatch::Piece& piece : job->batch->takeFormatted()) {
        // mandoc gave nothing, or only that an included file is missing: man may do better.
        if (piece.text.isEmpty()) {
            m_forMan.push_back(std::move(piece.file));
            continue;
        }
        inWriter([writer = m_writer, file = std::move(piece.file), text = std::move(piece.text)] {
            writer->store(file, text, true);
        });
        ++m_handed;
    }
}

void IndexUpdate::batchEnded(Job* job, const commands::Result& result)
{
    const auto found = std::find_if(m_jobs.begin(), m_jobs.end(),
                                    [job](const auto& running) { return running.get() == job; });
    if (found == m_jobs.end())
        return;
    const std::unique_ptr<Job> ended = std::move(*found);
    m_jobs.erase(found);
    // Deleted once its signal has returned.
    ended->command->deleteLater();
    ended->command = nullptr;
    storeFormatted(ended.get());
    using Ending = commands::Result::Ending;
    std::vector<PageFile> again = ended->batch->unreached();
    const std::vector<PageFile> interrupted = ended->batch->interrupted();
    if (result.ending == Ending::NotStarted ||
        (result.ending == Ending::Failed && result.exitStatus == notFoundStatus)) {
        // No mandoc: man formats every page, as it did before mandoc was known.
        m_mandoc = false;
        again.insert(again.begin(), interrupted.begin(), interrupted.end());
    } else {
        // The page mandoc ended on (a crash, a flood) goes to man; the others back to mandoc.
        m_forMan.insert(m_forMan.end(), interrupted.begin(), interrupted.end());
    }
    m_todo.insert(m_todo.begin() + qsizetype(m_next), again.begin(), again.end());
    runJobs();
}

void IndexUpdate::jobEnded(Job* job, const commands::Result& result)
{
    const auto found = std::find_if(m_jobs.begin(), m_jobs.end(),
                                    [job](const auto& running) { return running.get() == job; });
    if (found == m_jobs.end())
        return;
    // Deleted once its signal has returned.
    (*found)->command->deleteLater();
    (*found)->command = nullptr;
    const PageFile file = std::move((*found)->file);
    m_jobs.erase(found);
    using Ending = commands::Result::Ending;
    if (result.ending == Ending::NotStarted ||
        (result.ending == Ending::Failed && result.exitStatus == notFoundStatus)) {
        m_problem = tr("Pages cannot be formatted: %1").arg(commands::commandProblem(result));
        return finish();
    }
    // A page man cannot format, or that passed a bound, is stored without a text, so that it is
    // not tried again until its file changes.
    inWriter([writer = m_writer, file, output = result.output, formatted = result.succeeded()] {
        writer->store(file, output, formatted);
    });
    ++m_handed;
    runJobs();
}

void IndexUpdate::stop()
{
    if (!m_progress.running)
        return;
    // The reader's stop holds until the next use, also against pages installed meanwhile.
    m_changedMeanwhile = false;
    delete m_manpath;
    // Listing the files or taking out pages gone stops where it is; the pages waiting to be
    // stored are formatted again next time. A writer already told to finish may have finished,
    // and nothing would take the stop back for the next update.
    if (!m_finishing)
        m_writer->abandon();
    finish();
}

void IndexUpdate::rebuild()
{
    m_anew = true;
    start();
}

void IndexUpdate::finish()
{
    if (m_finishing || !m_progress.running)
        return;
    m_finishing = true;
    m_jobs.clear();
    m_forMan.clear();
    inWriter([this, writer = m_writer] {
        writer->finish();
        framework::Background::call(this, [this] {
            m_progress.running = false;
            m_finishing = false;
            m_sinceEnd.start();
            emit progressed();
            emit ended();
            if (m_anew || std::exchange(m_changedMeanwhile, false))
                start();
        });
    });
}

void IndexUpdate::end()
{
    m_quit = true;
    delete m_manpath;
    m_jobs.clear();
    m_progress.running = false;
    if (!m_thread)
        return;
    m_writer->abandon();
    // Not a queued call: while the application object is being destroyed, a thread's posted
    // calls may never run. The thread is waited for with the rest of the work beside the window.
    m_thread->quit();
    m_writer = nullptr;
    m_thread = nullptr;
    m_scratch.reset();
}

} // namespace find::fulltext
