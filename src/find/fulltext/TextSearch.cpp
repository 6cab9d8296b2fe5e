#include "TextSearch.h"

#include "TextIndex.h"
#include "find/MatchSearch.h"
#include "framework/Background.h"

#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <limits>
#include <malloc.h>
#include <map>
#include <mutex>

namespace find::fulltext
{

namespace
{

// Pages found after a hand-over wait this long for the next, so that a thousand pages found
// one after another are not a thousand changes of the list.
constexpr qint64 handOverMs = 10;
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
    // The window's side, told when pages are ready; none once it is gone.
    TextSearch* receiver = nullptr;
    // A hand-over is on its way: one at a time, taking all that is ready then.
    bool told = false;

    // With the mutex held.
    void tell()
    {
        if (receiver && !std::exchange(told, true))
            QMetaObject::invokeMethod(receiver, &TextSearch::handOverSoon, Qt::QueuedConnection);
    }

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
        if (!found.empty() && found.begin()->first < frontier())
            tell();
    }
    void compiled(const Pattern& compiled)
    {
        const std::lock_guard lock(mutex);
        pattern = compiled;
        tell();
    }
    void refuse(SearchEnd::Refusal refusal, const QString& problem = {})
    {
        const std::lock_guard lock(mutex);
        end.refusal = refusal;
        end.patternProblem = problem;
    }
    void failed(const IndexProblem& problem)
    {
        const std::lock_guard lock(mutex);
        end.problem = problem;
    }
    // The pages found that no page still to search comes before.
    QList<Hit> ready()
    {
        const std::lock_guard lock(mutex);
        told = false;
        QList<Hit> hits;
        const auto end = found.lower_bound(frontier());
        for (auto hit = found.begin(); hit != end; ++hit)
            hits.append(std::move(hit->second));
        found.erase(found.begin(), end);
        return hits;
    }
    // With the mutex held: every page before this place is searched.
    qint64 frontier() const { return *std::min_element(reached.begin(), reached.end()); }
};

namespace
{

constexpr qint64 searchedAll = std::numeric_limits<qint64>::max();

const QString threadName = QStringLiteral("text search");

// The indexes a search reads: the user's own, and the system's for every user beside it, when
// it is there. Either may be missing.
struct Indexes {
    TextIndex* own = nullptr;
    TextIndex* shared = nullptr;
    // The system's index failed while read.
    bool sharedFailed = false;

    // A problem of index, which ends the reading.
    IndexProblem failedOn(const TextIndex& index, const IndexProblem& problem)
    {
        if (&index == shared)
            sharedFailed = true;
        return problem;
    }
    // Whether a page the index holds is shown: not when it is the system's and the user's own
    // index holds its file, for the system's index holds it as it was before a change the
    // user's update has seen already.
    Expected<bool> shows(TextIndex& index, const ShownPage& page)
    {
        if (&index != shared || !own)
            return true;
        const Expected<bool> held = own->holds(page.path);
        if (!held)
            return failedOn(*own, held.error());
        return !*held;
    }
    Expected<std::optional<ShownPage>> shownPage(TextIndex& index, qint64 text)
    {
        const Expected<std::optional<ShownPage>> page = index.shownPage(text);
        if (!page)
            return failedOn(index, page.error());
        if (!*page)
            return page;
        const Expected<bool> shown = shows(index, **page);
        if (!shown)
            return shown.error();
        if (!*shown)
            return std::optional<ShownPage>();
        return page;
    }
};

// Reads the indexes with read, which gives what stopped it. A folder that is full or cannot be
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
        const Expected<void> done = read(indexes);
        if (done || job.abandoned || indexes.sharedFailed)
            return Expected<void>();
        return done;
    };
    // Before the first update, nothing is found but what the system's index holds; the window
    // tells how far the index is.
    if (!QFileInfo::exists(TextIndex::defaultPath())) {
        static_cast<void>(readWith(nullptr));
        return;
    }
    TextIndex index;
    Expected<void> done = index.open(TextIndex::defaultPath(), TextIndex::Access::Read);
    if (done) {
        index.stopWhen(&job.abandoned);
        done = readWith(&index);
        if (done)
            return;
        if (!done.error().damaged && !index.asItStands()) {
            done = index.openAsItStands(TextIndex::defaultPath());
            if (done) {
                index.stopWhen(&job.abandoned);
                done = readWith(&index);
                if (done)
                    return;
            }
        }
    }
    job.failed(done.error());
}

void searchWords(TextSearch::Job& job, const WordQuery& words)
{
    readIndex(job, [&](Indexes& indexes) -> Expected<void> {
        // Words typed with their punctuation, and phrases, are looked for in each page the
        // index finds, to count those that hold them.
        const bool exact = words.exact();
        int pages = 0;
        bool listedAll = true;
        // What stopped the search: a problem of an index.
        std::optional<IndexProblem> problem;
        // Lists a text found, or counts it past the pages listed; false when the search ends.
        auto take = [&](TextIndex& index, const RankedText& ranked) {
            if (!exact && size_t(pages) >= wordsListed) {
                listedAll = false;
                return false;
            }
            const Expected<std::optional<FoundText>> read = index.found(ranked.text);
            if (!read)
                problem = indexes.failedOn(index, read.error());
            if (job.abandoned || problem)
                return false;
            // A text taken out by an update since is left out.
            const std::optional<FoundText>& found = *read;
            if (!found || (exact && !words.heldBy(found->body)))
                return true;
            const Expected<bool> shown = indexes.shows(index, found->page);
            if (!shown)
                problem = shown.error();
            if (problem)
                return false;
            if (!*shown)
                return true;
            if (size_t(pages) < wordsListed) {
                // A table's row defines no entry of the page's contents to open at.
                const QString defined = words.definedIn(found->terms);
                const QString entry = defined.startsWith(QLatin1Char('\t')) ? QString() : defined;
                // The index may tell words apart where the page's text does not: the page is
                // found all the same, with its description.
                job.add(pages, found->page,
                        words.bestLine(found->body, job.abandoned, defined.trimmed())
                            .value_or(MatchLine{}),
                        entry);
                job.reach(0, pages + 1);
            }
            ++pages;
            return true;
        };
        // The search ends at a problem, or once abandoned, without its count.
        const auto ended = [&](const Expected<qint64>& count, TextIndex& index) {
            if (!count && !problem)
                problem = indexes.failedOn(index, count.error());
            return problem || job.abandoned;
        };
        const auto stopped = [&]() -> Expected<void> {
            if (problem)
                return *problem;
            return {};
        };
        qint64 texts = 0;
        if (!indexes.own != !indexes.shared) {
            // One index: each page is listed as soon as the ranking settles it.
            TextIndex& index = indexes.own ? *indexes.own : *indexes.shared;
            const Expected<qint64> count = index.textsWithWords(
                words.asked(), [&](const RankedText& ranked) { return take(index, ranked); });
            if (ended(count, index))
                return stopped();
            texts = *count;
        } else if (indexes.own) {
            // The texts of both indexes, ranked together.
            std::vector<std::pair<RankedText, TextIndex*>> ranked;
            for (TextIndex* index : {indexes.own, indexes.shared}) {
                const Expected<qint64> count =
                    index->textsWithWords(words.asked(), [&](const RankedText& text) {
                        ranked.emplace_back(text, index);
                        return true;
                    });
                if (ended(count, *index))
                    return stopped();
                texts += *count;
            }
            std::stable_sort(ranked.begin(), ranked.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [text, index] : ranked)
                if (!take(*index, text))
                    break;
            if (problem || job.abandoned)
                return stopped();
        }
        const std::lock_guard lock(job.mutex);
        job.end.pages = listedAll ? pages : int(texts);
        return Expected<void>();
    });
}

// The system's texts come after the user's, in the order each index holds them.
constexpr qint64 sharedPlaces = qint64(1) << 48;

// One of the threads that search the texts with an expression: every scanners-th run of texts.
void scanTexts(TextSearch::Job& job, const Pattern& expression, int scanner, int scanners)
{
    readIndex(job, [&](Indexes& indexes) -> Expected<void> {
        std::optional<IndexProblem> problem;
        for (TextIndex* index : {indexes.own, indexes.shared}) {
            if (!index)
                continue;
            const qint64 first = index == indexes.shared ? sharedPlaces : 0;
            const Expected<void> read =
                index->everyText(scanner, scanners, [&](qint64 text, const QString& body) {
                    job.reach(size_t(scanner), first + text);
                    const SearchResult result = findMatches(expression, body, job.abandoned);
                    if (job.abandoned)
                        return false;
                    if (result.stoppedAt) {
                        const std::lock_guard lock(job.mutex);
                        ++job.end.unfinished;
                    }
                    if (result.count == 0)
                        return true;
                    const Expected<std::optional<ShownPage>> page = indexes.shownPage(*index, text);
                    if (!page) {
                        problem = page.error();
                        return false;
                    }
                    if (*page)
                        job.add(first + text, **page,
                                lineAround(body, result.coloured, 0,
                                           result.coloured.empty() ? *result.last
                                                                   : result.coloured.front()));
                    return true;
                });
            if (problem)
                return *problem;
            if (!read)
                return indexes.failedOn(*index, read.error());
            if (job.abandoned)
                return {};
        }
        return {};
    });
}

// Texts are searched by as many threads as there are places in reached. The others are this
// search's own: they stop at its flag, and it ends once they have, so that whoever waits for the
// search waits for them.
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
    return framework::Background::running(threadName);
}

TextSearch::TextSearch(const QString& query, bool byWords, QObject* parent)
    : QObject(parent), m_job(std::make_shared<Job>())
{
    m_job->receiver = this;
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
    // A hand-over already posted goes with the object.
    const std::lock_guard lock(m_job->mutex);
    m_job->receiver = nullptr;
}

template <class Search> void TextSearch::start(Search search)
{
    framework::Background::run(
        threadName, this, std::shared_ptr<std::atomic_bool>(m_job, &m_job->abandoned),
        [job = m_job, search] { search(*job); },
        [this] {
            handOver();
            emit finished(m_job->end);
            // What the threads of a search took (texts read, pages found before they were
            // handed over) goes back to the system: the window keeps only its packed list.
            malloc_trim(0);
        });
}

void TextSearch::handOverSoon()
{
    if (m_handedAt.isValid() && !m_handedAt.hasExpired(handOverMs)) {
        if (!std::exchange(m_handOverDue, true))
            QTimer::singleShot(std::chrono::milliseconds(handOverMs - m_handedAt.elapsed()), this,
                               [this] {
                                   m_handOverDue = false;
                                   handOver();
                               });
        return;
    }
    handOver();
}

void TextSearch::handOver()
{
    m_handedAt.start();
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

} // namespace find::fulltext
