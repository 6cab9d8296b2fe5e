#include "MatchSteps.h"

#include "pages/text/PageArea.h"

#include <QShortcut>
#include <algorithm>

namespace find
{

using pages::text::TextRange;

MatchSteps::MatchSteps(pages::text::PageArea* area) : QObject(area), m_area(area)
{
    for (const bool forward : {true, false}) {
        auto* shortcut =
            new QShortcut(forward ? QKeySequence(Qt::Key_F3) : QKeySequence(Qt::SHIFT | Qt::Key_F3),
                          area, [this, forward] { step(forward); });
        shortcut->setContext(Qt::WindowShortcut);
    }
}

MatchSteps* MatchSteps::of(pages::text::PageArea* area)
{
    if (auto* steps = area->findChild<MatchSteps*>(QString(), Qt::FindDirectChildrenOnly))
        return steps;
    return new MatchSteps(area);
}

void MatchSteps::step(bool forward)
{
    const std::vector<TextRange> matches = m_area->matches();
    if (matches.empty())
        return;
    // Onwards from the selection (the match selected last), or from the cursor.
    const TextRange selection = m_area->selection();
    const TextRange* match = nullptr;
    if (forward) {
        const auto next =
            std::lower_bound(matches.begin(), matches.end(), selection.end(),
                             [](const TextRange& run, int at) { return run.start < at; });
        match = next != matches.end() ? &*next : &matches.front();
    } else {
        const auto after =
            std::lower_bound(matches.begin(), matches.end(), selection.start,
                             [](const TextRange& run, int at) { return run.end() <= at; });
        match = after != matches.begin() ? &*std::prev(after) : &matches.back();
    }
    m_area->select(*match);
}

} // namespace find
