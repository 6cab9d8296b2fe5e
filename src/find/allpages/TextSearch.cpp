#include "TextSearch.h"

#include "TextIndex.h"
#include "find/MatchSearch.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <limits>
#include <malloc.h>
#include <map>
#include <mutex>

namespace find::allpages
{

namespace
{

// How often pages found are handed to the window.
constexpr int handOverMs = 10;
// The most relevant pages holding the words that are listed: nobody reads further.
constexpr size_t wordsListed = 1000;

QString pageTitle(const ShownPage& page)
{
    return QStringLiteral("%1(%2)").arg(page.name, page.section);
}

} // namespace

// The search's state, shared by its threads and the window's side. Pages found wait here until
// every page before them in the order shown is searched, so that the list grows in that order
// however many threads search.
struct TextSearch::Job {
    std::atomic_bool abandoned = false;
    std::mutex mutex;
    // Pages found, by their place in the order shown.
    std::map<qint64, Hit> found;
    // For each thread: every page before this place that it searches is searched.
    std::vector<qint64> reached;
    SearchEnd end;
    std::optional<Pattern> pattern;

    void add(qint64 place, const ShownPage& page, const MatchLine& line, const QString& entry = {})
    {
        const std::lock_guard lock(mutex);
        // Read again as it stands, a text found before is found once.
        if (found.emplace(place, Hit{pageTitle(page), page.words, page.description, line, entry})
                .second)
            ++end.listed;
    }
    void reach(size_t scanner, qint64 place)
    {
        const std::lock_guard lock(mutex);
        reached[scanner] = place;
    }
    void compiled(const Pattern& compiled)
    {
        const std::lock_guard lock(mutex);
        pattern = compiled;
    }
    void refuse(SearchEnd::Refusal refusal, const QString& problem = {})
    {
        const std::lock_guard lock(mutex);
        end.refusal = refusal;
        end.patternProblem = problem;
    }
    void failed(const TextIndex& index)
    {
        const std::lock_guard lock(mutex);
        end.problem = index.problem();
        end.damaged = index.damaged();
    }
    // The pages found that no page still to search comes before.
    QList<Hit> ready()
    {
        const std::lock_guard lock(mutex);
        const qint64 frontier = *std::min_element(reached.begin(), reached.end());
        QList<Hit> hits;
        const auto end = found.lower_bound(frontier);
        for (auto hit = found.begin(); hit != end; ++hit)
            hits.append(std::move(hit->second));
        found.erase(found.begin(), end);
        return hits;
    }
};

namespace
{

constexpr qint64 searchedAll = std::numeric_limits<qint64>::max();

std::vector<std::pair<QPointer<QThread>, std::shared_ptr<TextSearch::Job>>> running;

// The indexes a search reads: the user's own, and the system's for every user beside it, when
// it is there. Either may be missing.
struct Indexes {
    TextIndex* own = nullptr;
    TextIndex* shared = nullptr;

    // The page a text shows, unless the user's own index holds its file: the system's index
    // holds it as it was before a change the user's update has seen already.
    std::optional<ShownPage> shownPage(TextIndex& index, qint64 text) const
    {
        std::optional<ShownPage> page = index.shownPage(text);
        if (page && &index == shared && own && own->holds(page->path))
            return std::nullopt;
        return page;
    }
};

// Reads the indexes with read, which tells whether it could. A folder that is full or cannot be
// written may leave a reader no room for what readers share beside the file: the file is then
// read as it stands. The system's index is read only when it opens and stays readable: when
// it does not, everything is in the user's own, as every page is without it.
template <class Read> void readIndex(TextSearch::Job& job, Read read)
{
    TextIndex shared;
    Indexes indexes;
    if (QFileInfo::exists(TextIndex::systemPath()) &&
        shared.open(TextIndex::systemPath(), TextIndex::Access::Read)) {
        shared.stopWhen(&job.abandoned);
        indexes.shared = &shared;
    }
    auto readWith = [&](TextIndex* own) {
        indexes.own = own;
        return read(indexes) || job.abandoned || !shared.problem().isEmpty();
    };
    // Before the first update, nothing is found but what the system's index holds; the window
    // tells how far the index is.
    if (!QFileInfo::exists(TextIndex::defaultPath())) {
        readWith(nullptr);
        return;
    }
    TextIndex index;
    if (index.open(TextIndex::defaultPath(), TextIndex::Access::Read)) {
        index.stopWhen(&job.abandoned);
        if (readWith(&index))
            return;
        if (!index.damaged() && !index.asItStands() &&
            index.openAsItStands(TextIndex::defaultPath())) {
            index.stopWhen(&job.abandoned);
            if (readWith(&index))
                return;
        }
    }
    job.failed(index);
}

void searchWords(TextSearch::Job& job, const WordQuery& words)
{
    readIndex(job, [&](const Indexes& indexes) {
        // The texts of both indexes, ranked together.
        std::vector<std::pair<RankedText, TextIndex*>> texts;
        for (TextIndex* index : {indexes.own, indexes.shared}) {
            if (!index)
                continue;
            for (const RankedText& text : index->textsWithWords(words.asked()))
                texts.emplace_back(text, index);
            if (!index->problem().isEmpty())
                return false;
        }
        std::stable_sort(texts.begin(), texts.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Words typed with their punctuation, and phrases, are looked for in each page the
        // index finds, to count those that hold them.
        const bool exact = words.exact();
        int pages = 0;
        for (const auto& [ranked, index] : texts) {
            const qint64 text = ranked.text;
            if (!exact && size_t(pages) >= wordsListed) {
                pages = int(texts.size());
                break;
            }
            const std::optional<QString> body = index->body(text);
            if (job.abandoned || !index->problem().isEmpty())
                return false;
            // A text taken out by an update since is left out.
            if (!body || (exact && !words.heldBy(*body)))
                continue;
            if (size_t(pages) < wordsListed) {
                const std::optional<ShownPage> page = indexes.shownPage(*index, text);
                if (!page)
                    continue;
                // A table's row defines no entry of the page's contents to open at.
                const QString defined = words.definedIn(index->terms(text));
                const QString entry = defined.startsWith(QLatin1Char('\t')) ? QString() : defined;
                // The index may tell words apart where the page's text does not: the page is
                // found all the same, with its description.
                job.add(
                    pages, *page,
                    words.bestLine(*body, job.abandoned, defined.trimmed()).value_or(MatchLine{}),
                    entry);
                job.reach(0, pages + 1);
            }
            ++pages;
        }
        const std::lock_guard lock(job.mutex);
        job.end.pages = pages;
        return true;
    });
}

// The system's texts come after the user's, in the order each index holds them.
constexpr qint64 sharedPlaces = qint64(1) << 48;

// One of the threads that search the texts with an expression: every scanners-th run of texts.
void scanTexts(TextSearch::Job& job, const Pattern& expression, int scanner, int scanners)
{
    readIndex(job, [&](const Indexes& indexes) {
        for (TextIndex* index : {indexes.own, indexes.shared}) {
            if (!index)
                continue;
            const qint64 first = index == indexes.shared ? sharedPlaces : 0;
            const bool read =
                index->everyText(scanner, scanners, [&](qint64 text, const QString& body) {
                    job.reach(size_t(scanner), first + text);
                    const SearchResult result = findMatches(expression, body, job.abandoned);
                    if (job.abandoned)
                        return false;
                    if (result.stoppedAt) {
                        const std::lock_guard lock(job.mutex);
                        ++job.end.unfinished;
                    }
                    if (result.count > 0)
                        if (const std::optional<ShownPage> page = indexes.shownPage(*index, text))
                            job.add(first + text, *page,
                                    lineAround(body, result.coloured, 0,
                                               result.coloured.empty() ? *result.last
                                                                       : result.coloured.front()));
                    return true;
                });
            if (!read || job.abandoned)
                return false;
        }
        return true;
    });
}

// Texts are searched by as many threads as there are places in reached.
void searchExpression(TextSearch::Job& job, const Pattern& expression)
{
    const int scanners = int(job.reached.size());
    std::vector<std::unique_ptr<QThread>> threads;
    for (int scanner = 1; scanner < scanners; ++scanner) {
        threads.emplace_back(QThread::create([&job, &expression, scanner, scanners] {
            scanTexts(job, expression, scanner, scanners);
            job.reach(size_t(scanner), searchedAll);
        }));
        threads.back()->start();
    }
    scanTexts(job, expression, 0, scanners);
    job.reach(0, searchedAll);
    for (const auto& thread : threads)
        thread->wait();
    const std::lock_guard lock(job.mutex);
    job.end.pages = job.end.listed;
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

TextSearch::TextSearch(const QString& query, bool byWords, QObject* parent)
    : QObject(parent), m_job(std::make_shared<Job>())
{
    if (byWords) {
        m_job->reached.assign(1, 0);
        start([query](Job& job) {
            if (query.trimmed().size() > mostWordsLength) {
                job.refuse(SearchEnd::Refusal::TooLong);
            } else if (const WordQuery words(query); words.isEmpty()) {
                job.refuse(SearchEnd::Refusal::NoWords);
            } else {
                job.compiled(words.pattern());
                searchWords(job, words);
            }
            job.reach(0, searchedAll);
        });
        return;
    }
    // As many threads as there are processors.
    m_job->reached.assign(size_t(std::max(1, QThread::idealThreadCount())), 0);
    start([query](Job& job) {
        const Pattern expression(query);
        if (!expression.isValid()) {
            job.refuse(SearchEnd::Refusal::Pattern, expression.problem());
            return;
        }
        job.compiled(expression);
        searchExpression(job, expression);
    });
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
        // What the threads of a search took (texts read, pages found before they were handed
        // over) goes back to the system: the window keeps only its packed list.
        malloc_trim(0);
    });
    connect(&m_handing, &QTimer::timeout, this, &TextSearch::handOver);
    m_handing.start(handOverMs);
    thread->start();
}

void TextSearch::handOver()
{
    if (!m_compiledTold && !m_job->abandoned) {
        std::optional<Pattern> pattern;
        {
            const std::lock_guard lock(m_job->mutex);
            pattern = m_job->pattern;
        }
        if (!pattern)
            return;
        m_compiledTold = true;
        emit compiled(*pattern);
    }
    const QList<Hit> hits = m_job->ready();
    if (!hits.isEmpty() && !m_job->abandoned)
        emit found(hits);
}

} // namespace find::allpages
