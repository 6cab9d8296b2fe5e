#include "MatchSearch.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace find
{

namespace
{

// One call of the engine tries start positions only up to a limit, so that a pattern that is
// slow at every position still returns often enough to be abandoned. The window grows while
// calls are quick and shrinks when they are slow.
constexpr PCRE2_SIZE smallestWindow = 1;
constexpr PCRE2_SIZE largestWindow = 1 << 20;
constexpr qint64 quickCallNs = 5'000'000;
constexpr qint64 slowCallNs = 20'000'000;
// Reading the clock after every match would cost more than matching ".".
constexpr int callsBetweenClockChecks = 16;

constexpr size_t jitStackStart = 32 * 1024;
constexpr size_t jitStackMost = 1024 * 1024;

template <class T, auto Free> using Owned = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;

void addMatch(SearchResult& result, TextRange range)
{
    // Matches that touch make one coloured run: "." on a large page would otherwise keep a range
    // for every character.
    if (range.length > 0 && !result.coloured.empty() && result.coloured.back().end() == range.start)
        result.coloured.back().length += range.length;
    else if (range.length > 0)
        result.coloured.push_back(range);
    result.last = range;
    ++result.count;
}

} // namespace

bool isBacktrackingLimit(int engineError)
{
    return engineError == PCRE2_ERROR_MATCHLIMIT || engineError == PCRE2_ERROR_DEPTHLIMIT ||
           engineError == PCRE2_ERROR_HEAPLIMIT || engineError == PCRE2_ERROR_JIT_STACKLIMIT;
}

SearchResult findMatches(const Pattern& pattern, const QString& text,
                         const std::atomic_bool& abandoned)
{
    SearchResult result;
    const auto* subject = reinterpret_cast<PCRE2_SPTR16>(text.utf16());
    const auto length = PCRE2_SIZE(text.size());
    const Owned<pcre2_match_data_16, pcre2_match_data_free_16> data(
        pcre2_match_data_create_from_pattern_16(pattern.code(), nullptr));
    const Owned<pcre2_match_context_16, pcre2_match_context_free_16> context(
        pcre2_match_context_create_16(nullptr));
    const Owned<pcre2_jit_stack_16, pcre2_jit_stack_free_16> stack(
        pcre2_jit_stack_create_16(jitStackStart, jitStackMost, nullptr));
    pcre2_jit_stack_assign_16(context.get(), nullptr, stack.get());
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(data.get());

    QElapsedTimer clock;
    clock.start();
    qint64 lastCheck = 0;
    int callsSinceCheck = 0;
    PCRE2_SIZE window = pattern.splittable() ? 64 : PCRE2_UNSET;
    // The text is checked for valid UTF-16 once, by the first call.
    uint32_t checked = 0;
    PCRE2_SIZE offset = 0;
    bool previousWasEmpty = false;

    auto match = [&](PCRE2_SIZE at, uint32_t options, PCRE2_SIZE lastStart) {
        pcre2_set_offset_limit_16(context.get(), lastStart);
        const int rc = pcre2_match_16(pattern.code(), subject, length, at, options | checked,
                                      data.get(), context.get());
        checked = PCRE2_NO_UTF_CHECK;
        return rc;
    };

    while (offset <= length) {
        int rc = PCRE2_ERROR_NOMATCH;
        if (previousWasEmpty) {
            // After an empty match, first a non-empty one at the same place, then move on.
            rc = match(offset, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED, PCRE2_UNSET);
            if (rc == PCRE2_ERROR_NOMATCH) {
                if (++offset < length && QChar::isLowSurrogate(text[qsizetype(offset)].unicode()))
                    ++offset;
                if (offset > length)
                    break;
            }
        }
        const PCRE2_SIZE lastStart =
            window == PCRE2_UNSET || offset + window > length ? PCRE2_UNSET : offset + window - 1;
        if (rc == PCRE2_ERROR_NOMATCH)
            rc = match(offset, 0, lastStart);

        if (++callsSinceCheck >= callsBetweenClockChecks || rc < 0) {
            const qint64 now = clock.nsecsElapsed();
            if (rc == PCRE2_ERROR_NOMATCH && window != PCRE2_UNSET) {
                if (now - lastCheck < quickCallNs)
                    window = std::min(window * 2, largestWindow);
                else if (now - lastCheck > slowCallNs)
                    window = std::max(window / 2, smallestWindow);
            }
            lastCheck = now;
            callsSinceCheck = 0;
            if (abandoned)
                return result;
        }

        if (rc == PCRE2_ERROR_NOMATCH) {
            if (lastStart == PCRE2_UNSET)
                break;
            offset = lastStart + 1;
            if (offset < length && QChar::isLowSurrogate(text[qsizetype(offset)].unicode()))
                ++offset;
            previousWasEmpty = false;
            continue;
        }
        if (rc < 0 && window != PCRE2_UNSET && window > smallestWindow) {
            // Once more, a position at a time, to tell exactly where the engine gives up.
            window = smallestWindow;
            continue;
        }
        if (rc < 0) {
            result.stoppedAt = int(offset);
            result.engineError = rc;
            return result;
        }
        const PCRE2_SIZE start = std::min(ovector[0], ovector[1]);
        const PCRE2_SIZE end = ovector[1];
        addMatch(result, {int(start), int(end - start)});
        previousWasEmpty = end == start;
        offset = end;
    }
    return result;
}

struct BackgroundSearch::Job {
    Pattern pattern;
    QString text;
    std::atomic_bool abandoned = false;
    SearchResult result;
};

namespace
{
// Searches whose threads still run, abandoned or not.
std::vector<std::pair<QPointer<QThread>, std::shared_ptr<BackgroundSearch::Job>>> running;
} // namespace

void stopAllSearches()
{
    for (auto& [thread, job] : running) {
        job->abandoned = true;
        if (thread)
            thread->wait();
    }
    running.clear();
}

BackgroundSearch::BackgroundSearch(const Pattern& pattern, const QString& text, QObject* parent)
    : QObject(parent), m_job(new Job{pattern, text, {}, {}})
{
    QThread* thread = QThread::create(
        [job = m_job] { job->result = findMatches(job->pattern, job->text, job->abandoned); });
    running.emplace_back(thread, m_job);
    connect(thread, &QThread::finished, thread, [thread] {
        std::erase_if(running, [thread](const auto& entry) { return entry.first == thread; });
        thread->deleteLater();
    });
    connect(thread, &QThread::finished, this, [this] {
        if (!m_job->abandoned)
            emit finished(m_job->result);
    });
    thread->start();
}

BackgroundSearch::~BackgroundSearch()
{
    m_job->abandoned = true;
}

void BackgroundSearch::abandon()
{
    m_job->abandoned = true;
    deleteLater();
}

} // namespace find
