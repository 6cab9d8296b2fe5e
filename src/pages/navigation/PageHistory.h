#pragma once

#include <QStringList>
#include <optional>
#include <vector>

namespace pages::navigation
{

// The pages viewed since the program started, by the words that viewed them, and where each was
// scrolled to when the reader left it.
class PageHistory
{
  public:
    struct Step {
        QString words;
        int scroll = 0;
    };

    // A page viewed anew goes after the current one, in place of those ahead; the current one
    // keeps the scroll it is left at. The same page again is no step.
    void add(const QString& words, int scroll);
    // The step before or after the current one, which becomes the current one; none at the ends.
    std::optional<Step> back(int scroll) { return go(m_current - 1, scroll); }
    std::optional<Step> forward(int scroll) { return go(m_current + 1, scroll); }
    // The pages viewed last, each once, the latest first.
    const QStringList& recent() const { return m_recent; }

    static constexpr int recentKept = 10;

  private:
    std::optional<Step> go(int step, int scroll);
    void viewed(const QString& words);

    std::vector<Step> m_steps;
    int m_current = -1;
    QStringList m_recent;
};

} // namespace pages::navigation
