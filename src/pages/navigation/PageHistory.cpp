/*
 * Keeps the steps viewed, with an index to the current one, plus a list of recent words, newest
 * first, capped at recentKept.
 */
#include "PageHistory.h"

namespace pages::navigation
{

void PageHistory::add(const QString& words, int scroll)
{
    viewed(words);
    // The scroll position of the page being left is saved; the same words as the current step add
    // no step.
    if (m_current >= 0) {
        m_steps[size_t(m_current)].scroll = scroll;
        if (m_steps[size_t(m_current)].words == words)
            return;
    }
    // The steps after the current one are discarded, as a new view ends the forward history.
    m_steps.resize(size_t(m_current + 1));
    m_steps.push_back({words});
    m_current = int(m_steps.size()) - 1;
}

std::optional<PageHistory::Step> PageHistory::go(int step, int scroll)
{
    if (step < 0 || step >= int(m_steps.size()))
        return std::nullopt;
    m_steps[size_t(m_current)].scroll = scroll;
    m_current = step;
    viewed(m_steps[size_t(step)].words);
    return m_steps[size_t(step)];
}

void PageHistory::viewed(const QString& words)
{
    // A repeat moves to the front instead of appearing twice.
    m_recent.removeAll(words);
    m_recent.prepend(words);
    if (m_recent.size() > recentKept)
        m_recent.removeLast();
}

} // namespace pages::navigation
