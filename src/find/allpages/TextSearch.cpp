#include "TextSearch.h"

#include "TextIndex.h"
#include "find/MatchSearch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <mutex>

namespace find::allpages
{

namespace
{

// How often pages found are handed to the window.
constexpr int handOverMs = 10;

QString pageTitle(const ShownPage& page)
{
    return QStringLiteral("%1(%2)").arg(page.name, page.section);
}

} // namespace

struct TextSearch::Job {
    std::atomic_bool abandoned = false;
    std::mutex mutex;
    QList<Hit> found;
    SearchEnd end;

    void add(TextIndex& index, qint64 text, const MatchLine& line)
    {
        const std::optional<ShownPage> page = index.shownPage(text);
        if (!page)
            return;
        const std::lock_guard lock(mutex);
        found.append({pageTitle(*page), page->words, page->description, line});
        ++end.pages;
    }
    void failed(const TextIndex& index)
    {
        const std::lock_guard lock(mutex);
        end.problem = index.problem();
        end.damaged = index.damaged();
    }
};

namespace
{

std::vector<std::pair<QPointer<QThread>, std::shared_ptr<TextSearch::Job>>> running;

bool openIndex(TextIndex& index, TextSearch::Job& job)
{
    if (index.open(TextIndex::defaultPath(), TextIndex::Access::Read)) {
        index.stopWhen(&job.abandoned);
        return true;
    }
    job.failed(index);
    return false;
}

void searchWords(TextSearch::Job& job, const WordQuery& words)
{
    TextIndex index;
    if (!openIndex(index, job))
        return;
    const std::vector<qint64> texts = index.textsWithWords(words.phrases());
    for (const qint64 text : texts) {
        const std::optional<QString> body = index.body(text);
        if (job.abandoned || !body)
            break;
        // The index may tell words apart where the page's text does not: the page is found
        // all the same, with its description.
        job.add(index, text, words.bestLine(*body, job.abandoned).value_or(MatchLine{}));
    }
    if (!index.problem().isEmpty() && !job.abandoned)
        job.failed(index);
}

void searchExpression(TextSearch::Job& job, const Pattern& expression)
{
    TextIndex index;
    if (!openIndex(index, job))
        return;
    const bool read = index.everyText([&](qint64 text, const QString& body) {
        const SearchResult result = findMatches(expression, body, job.abandoned);
        if (job.abandoned)
            return false;
        if (result.stoppedAt) {
            const std::lock_guard lock(job.mutex);
            ++job.end.unfinished;
        }
        if (result.count > 0)
            job.add(index, text,
                    lineAround(body, result.coloured, 0,
                               result.coloured.empty() ? *result.last : result.coloured.front()));
        return true;
    });
    if (!read && !job.abandoned)
        job.failed(index);
}

} // namespace

bool textSearchesRunning()
{
    return !running.empty();
}

void stopAllTextSearches()
{
    for (auto& [thread, job] : running) {
        job->abandoned = true;
        if (thread)
            thread->wait();
    }
    running.clear();
}

TextSearch::TextSearch(const WordQuery& words, QObject* parent)
    : QObject(parent), m_job(std::make_shared<Job>())
{
    start([words](Job& job) { searchWords(job, words); });
}

TextSearch::TextSearch(const Pattern& expression, QObject* parent)
    : QObject(parent), m_job(std::make_shared<Job>())
{
    start([expression](Job& job) { searchExpression(job, expression); });
}

TextSearch::~TextSearch()
{
    m_job->abandoned = true;
}

template <class Search> void TextSearch::start(Search search)
{
    static const QMetaObject::Connection atQuit =
        connect(qApp, &QCoreApplication::aboutToQuit, qApp, &stopAllTextSearches);
    QThread* thread = QThread::create([job = m_job, search] { search(*job); });
    running.emplace_back(thread, m_job);
    connect(thread, &QThread::finished, thread, [thread] {
        std::erase_if(running, [thread](const auto& entry) { return entry.first == thread; });
        thread->deleteLater();
    });
    connect(thread, &QThread::finished, this, [this] {
        m_handing.stop();
        handOver();
        if (!m_job->abandoned)
            emit finished(m_job->end);
    });
    connect(&m_handing, &QTimer::timeout, this, &TextSearch::handOver);
    m_handing.start(handOverMs);
    thread->start();
}

void TextSearch::handOver()
{
    QList<Hit> hits;
    {
        const std::lock_guard lock(m_job->mutex);
        hits.swap(m_job->found);
    }
    if (!hits.isEmpty() && !m_job->abandoned)
        emit found(hits);
}

} // namespace find::allpages
