#include "MatchSearch.h"

#include <QChar>
#include <memory>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace find
{

namespace
{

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

// What the callout before every item of a pattern sees: whether to stop, and where the attempt in
// progress began.
struct Attempt {
    const std::atomic_bool& abandoned;
    PCRE2_SIZE start;
};

int onCallout(pcre2_callout_block_16* block, void* data)
{
    auto* attempt = static_cast<Attempt*>(data);
    attempt->start = block->start_match;
    return attempt->abandoned.load(std::memory_order_relaxed) ? PCRE2_ERROR_CALLOUT : 0;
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
    // Kept for the thread's next text: a search of every page calls this once a page, and the
    // machine stack is mapped anew each time it is made.
    thread_local const Owned<pcre2_match_context_16, pcre2_match_context_free_16> context(
        pcre2_match_context_create_16(nullptr));
    thread_local const Owned<pcre2_jit_stack_16, pcre2_jit_stack_free_16> stack = [] {
        Owned<pcre2_jit_stack_16, pcre2_jit_stack_free_16> made(
            pcre2_jit_stack_create_16(jitStackStart, jitStackMost, nullptr));
        pcre2_jit_stack_assign_16(context.get(), nullptr, made.get());
        return made;
    }();
    Attempt attempt{abandoned, 0};
    pcre2_set_callout_16(context.get(), onCallout, &attempt);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(data.get());

    // The text is checked for valid UTF-16 once, by the first call.
    uint32_t checked = 0;
    auto match = [&](PCRE2_SIZE at, uint32_t options) {
        attempt.start = at;
        const int rc = pcre2_match_16(pattern.code(), subject, length, at, options | checked,
                                      data.get(), context.get());
        checked = PCRE2_NO_UTF_CHECK;
        return rc;
    };

    PCRE2_SIZE offset = 0;
    bool previousWasEmpty = false;
    while (offset <= length) {
        int rc = PCRE2_ERROR_NOMATCH;
        if (previousWasEmpty) {
            // After an empty match, first a non-empty one at the same place, then move on.
            rc = match(offset, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED);
            if (rc == PCRE2_ERROR_NOMATCH) {
                if (++offset < length && QChar::isLowSurrogate(text[qsizetype(offset)].unicode()))
                    ++offset;
                if (offset > length)
                    break;
            }
        }
        if (rc == PCRE2_ERROR_NOMATCH)
            rc = match(offset, 0);
        if (abandoned || rc == PCRE2_ERROR_NOMATCH)
            break;
        if (rc < 0) {
            result.stoppedAt = int(attempt.start);
            result.engineError = rc;
            break;
        }
        const PCRE2_SIZE start = std::min(ovector[0], ovector[1]);
        const PCRE2_SIZE end = ovector[1];
        addMatch(result, {int(start), int(end - start)});
        previousWasEmpty = end == start;
        offset = end;
    }
    return result;
}

} // namespace find
