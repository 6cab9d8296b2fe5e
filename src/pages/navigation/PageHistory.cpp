#include "PageHistory.h"

namespace pages::navigation
{

void PageHistory::add(const QString& words, int scroll)
{
    if (m_current >= 0) {
        m_steps[size_t(m_current)].scroll = scroll;
        if (m_steps[size_t(m_current)].words == words)
            return;
    }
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
    return m_steps[size_t(step)];
}

} // namespace pages::navigation
