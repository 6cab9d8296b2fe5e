/*
 * Moves the selection to the next or previous search match of a text area on F3 and Shift+F3. The
 * matches come from the area's PageFormats and are searched by binary search on their positions.
 * The search wraps around at either end of the list.
 */
#include "MatchSteps.h"

#include "PageFormats.h"

#include <QPlainTextEdit>
#include <QShortcut>

namespace pages
{

MatchSteps::MatchSteps(QPlainTextEdit* area) : QObject(area), m_area(area)
{
    for (const bool forward : {true, false}) {
        auto* shortcut =
            new QShortcut(forward ? QKeySequence(Qt::Key_F3) : QKeySequence(Qt::SHIFT | Qt::Key_F3),
                          area, [this, forward] { step(forward); });
        // With WindowShortcut, the keys act anywhere in the window, not only while the area has
        // focus.
        shortcut->setContext(Qt::WindowShortcut);
    }
}

void MatchSteps::step(bool forward)
{
    const std::vector<TextRange>& matches = PageFormats::of(m_area)->matches();
    if (matches.empty())
        return;
    QTextCursor cursor = m_area->textCursor();
    // Onwards from the selection (the match selected last), or from the cursor.
    const TextRange* match = nullptr;
    if (forward) {
        // From the selection's end, so a selected match is stepped past; the first match starting
        // at or after it is taken, else the first of all.
        const int from = cursor.selectionEnd();
        const auto next =
            std::lower_bound(matches.begin(), matches.end(), from,
                             [](const TextRange& run, int at) { return run.start < at; });
        match = next != matches.end() ? &*next : &matches.front();
    } else {
        // Backwards, the last match ending at or before the selection's start is taken; when there
        // is none, it wraps to the last match.
        const int from = cursor.selectionStart();
        const auto after =
            std::lower_bound(matches.begin(), matches.end(), from,
                             [](const TextRange& run, int at) { return run.end() <= at; });
        match = after != matches.begin() ? &*std::prev(after) : &matches.back();
    }
    // The anchor goes at the match's start and the cursor at its end, so the match is selected and
    // the next step starts after it.
    cursor.setPosition(match->start);
    cursor.setPosition(match->end(), QTextCursor::KeepAnchor);
    m_area->setTextCursor(cursor);
    m_area->ensureCursorVisible();
}

} // namespace pages
