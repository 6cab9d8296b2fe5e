/*
 * Keeps the user's index of page texts up to date. It lists man's folders with manpath, has an
 * IndexWriter on its own thread plan which page files need formatting, formats those with man,
 * several at once, and hands each output to the writer. Every writer call is queued to the
 * writer's thread through inWriter, and each answer comes back as a queued call on this object.
 * m_progress.running and m_finishing keep a run from overlapping itself: a run ends only after the
 * writer's finish has run. progressed reports each step and ended reports the close.
 */
#include "IndexUpdate.h"

#include "IndexWriter.h"
#include "TextIndex.h"
#include "commands/CommandJob.h"
#include "framework/AfterPaints.h"
#include "pages/CommandProblem.h"
#include "pages/mainWindow.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace find::allpages
{

namespace
{

// An update that ended this recently makes another on use needless.
constexpr qint64 recentMs = 60 * 1000;
// nice runs a program it cannot find with this status.
constexpr int notFoundStatus = 127;

commands::Command manpathCommand()
{
    return {QStringLiteral("manpath"), {}};
}

// man -l -- FILE, as a View runs it, at the lowest priority: the reader's Views come first.
commands::Command formatCommand(const QString& file)
{
    // The third member puts MAN_KEEP_FORMATTING=1 into man's environment, so man keeps its
    // formatting although its output is not a terminal.
    return {QStringLiteral("nice"),
            {QStringLiteral("-n"), QStringLiteral("19"), QStringLiteral("man"),
             QStringLiteral("-l"), QStringLiteral("--"), file},
            {{QStringLiteral("MAN_KEEP_FORMATTING"), QStringLiteral("1")}}};
}

} // namespace

// Owns its command: destroying a Job deletes a command still running, which is how clearing m_jobs
// stops formatting.
struct IndexUpdate::Job {
    PageFile file;
    commands::CommandJob* command = nullptr;
    ~Job() { delete command; }
};

// Parented to the application; aboutToQuit runs end, so the writer thread is joined while the
// application still runs.
IndexUpdate::IndexUpdate() : QObject(QCoreApplication::instance())
{
    connect(qApp, &QCoreApplication::aboutToQuit, this, &IndexUpdate::end);
}

IndexUpdate::~IndexUpdate()
{
    end();
}

IndexUpdate* IndexUpdate::instance()
{
    // The QPointer turns null if the object is deleted, and the next call then makes a new one.
    static QPointer<IndexUpdate> update;
    if (!update)
        update = new IndexUpdate;
    return update;
}

// Single-shot: only the first page shown starts an update.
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
    // The writer lives on m_thread, so the work runs there, in the order the calls were made.
    QMetaObject::invokeMethod(m_writer, std::move(work), Qt::QueuedConnection);
}

void IndexUpdate::start()
{
    if (m_progress.running || m_quit)
        return;
    // The thread and writer are made on the first start and reused by every later run.
    if (!m_thread) {
        m_thread = new QThread(this);
        m_thread->setObjectName(QStringLiteral("index writer"));
        m_writer = new IndexWriter;
        m_writer->moveToThread(m_thread);
        connect(m_writer, &IndexWriter::committed, this, [this](int pages, int unformatted) {
            m_progress.indexed = m_indexedBefore + pages;
            m_progress.unformatted = unformatted;
            emit progressed();
        });
        connect(
            m_writer, &IndexWriter::stopped, this, [this](const QString& problem, bool damaged) {
                m_problem =
                    tr("The index cannot be written: %1. Searching what it holds.").arg(problem);
                // The exchange lets damage mark the index for a rebuild only once in this object's
                // life; m_anew then makes finish start again.
                if (damaged && !std::exchange(m_madeAnew, true))
                    m_anew = true;
                finish();
            });
        m_thread->start();
    }
    m_progress = Progress{0, 0, 0, true, false};
    m_problem.clear();
    m_finishing = false;
    m_todo.clear();
    m_next = 0;
    emit progressed();
    m_manpath = new commands::CommandJob(this);
    connect(m_manpath, &commands::CommandJob::finished, this,
            [this](const commands::Result& result) {
                // Deleted later because this runs inside the job's own finished signal.
                m_manpath->deleteLater();
                if (!result.succeeded()) {
                    m_problem = tr("The folders of the manual cannot be listed: %1")
                                    .arg(pages::commandProblem(result));
                    return finish();
                }
                plan(manFolders(result.output));
            });
    m_manpath->start(manpathCommand());
}

void IndexUpdate::startUnlessRecent()
{
    // Starts when no update has ended yet, or when the last one ended over a minute ago: one that
    // ended 30 s ago starts nothing.
    if (!m_sinceEnd.isValid() || m_sinceEnd.hasExpired(recentMs))
        start();
}

void IndexUpdate::plan(const QStringList& folders)
{
    const QString path = TextIndex::defaultPath();
    // Cleared here, so finish restarts only if something sets it again during this run.
    const bool anew = std::exchange(m_anew, false);
    inWriter([this, writer = m_writer, path, folders, anew] {
        auto plan = writer->prepare(path, folders, anew);
        const QString problem = writer->problem();
        const bool elsewhere = writer->busyElsewhere();
        QMetaObject::invokeMethod(this, [this, plan = std::move(plan), problem, elsewhere] {
            // A stop or failure during prepare has already begun finishing, so the plan is
            // dropped.
            if (m_finishing)
                return;
            if (!plan) {
                m_progress.elsewhere = elsewhere;
                // Another process is updating the index: that is shown as a state, not as a
                // problem.
                if (!elsewhere)
                    m_problem = tr("The index cannot be written: %1. Searching what it holds.")
                                    .arg(problem);
                return finish();
            }
            m_todo = std::move(plan->todo);
            m_next = 0;
            m_progress.total = plan->total;
            // Pages not to do are indexed already: a total of 9000 with 120 to do gives 8880, kept
            // in m_indexedBefore as the base that committed adds to.
            m_indexedBefore = m_progress.indexed = plan->total - int(m_todo.size());
            emit progressed();
            runJobs();
        });
    });
}

void IndexUpdate::runJobs()
{
    // idealThreadCount can return 0 or -1; at least one job runs.
    const size_t parallel = size_t(std::max(1, QThread::idealThreadCount()));
    while (!m_finishing && m_jobs.size() < parallel && m_next < m_todo.size()) {
        const PageFile& file = m_todo[m_next];
        if (!file.linkTo.isEmpty()) {
            // Links come last and wait for the pages they show.
            if (!m_jobs.empty())
                return;
            inWriter([writer = m_writer, file] { writer->storeLink(file); });
            ++m_next;
            continue;
        }
        ++m_next;
        auto job = std::make_unique<Job>();
        job->file = file;
        job->command = new commands::CommandJob(this);
        job->command->keepWholeOutput(m_bounds.output);
        // The command is the timer's context, so a command deleted first cancels its timer.
        QTimer::singleShot(m_bounds.time, job->command, &commands::CommandJob::stop);
        connect(
            job->command, &commands::CommandJob::finished, this,
            [this, ended = job.get()](const commands::Result& result) { jobEnded(ended, result); });
        job->command->start(formatCommand(file.path));
        m_jobs.push_back(std::move(job));
    }
    // This also covers a plan with nothing to do.
    if (m_jobs.empty() && m_next >= m_todo.size())
        finish();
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
    // Moved out before erase destroys the Job.
    const PageFile file = std::move((*found)->file);
    m_jobs.erase(found);
    using Ending = commands::Result::Ending;
    // man never ran, so every page would fail the same way: the run ends with the problem instead
    // of storing each page unformatted.
    if (result.ending == Ending::NotStarted ||
        (result.ending == Ending::Failed && result.exitStatus == notFoundStatus)) {
        m_problem = tr("Pages cannot be formatted: %1").arg(pages::commandProblem(result));
        return finish();
    }
    // A page man cannot format, or that passed a bound, is stored without a text, so that it is
    // not tried again until its file changes.
    inWriter([writer = m_writer, file, output = result.output, formatted = result.succeeded()] {
        writer->store(file, output, formatted);
    });
    // The freed slot takes the next file.
    runJobs();
}

void IndexUpdate::stop()
{
    if (!m_progress.running)
        return;
    delete m_manpath;
    finish();
}

void IndexUpdate::rebuild()
{
    // While a run goes on, start returns at once, but finish sees m_anew and starts the rebuild.
    m_anew = true;
    start();
}

void IndexUpdate::finish()
{
    if (m_finishing || !m_progress.running)
        return;
    m_finishing = true;
    m_jobs.clear();
    // Queued after every store, so the writer finishes only once all stores are done; running is
    // cleared only after that.
    inWriter([this, writer = m_writer] {
        writer->finish();
        QMetaObject::invokeMethod(this, [this] {
            m_progress.running = false;
            m_finishing = false;
            m_sinceEnd.start();
            emit progressed();
            emit ended();
            if (m_anew)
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
    // Called directly, not queued, so it reaches the writer while it is busy with queued work.
    m_writer->abandon();
    inWriter([writer = m_writer] {
        writer->finish();
        // Quitting the loop after finish lets wait return; writer and thread are deleted only once
        // the thread has stopped.
        QThread::currentThread()->quit();
    });
    m_thread->wait();
    delete m_writer;
    m_writer = nullptr;
    delete m_thread;
    m_thread = nullptr;
}

} // namespace find::allpages
