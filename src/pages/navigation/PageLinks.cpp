/*
 * Turns the references in the shown page into links, through one event filter on the page area and
 * its viewport. Each screen update schedules mark, which computes the references on the visible
 * range again only when the document, its revision or the visible positions changed. linkAt
 * resolves a position to a Link in this order: one of the page's own section titles, a web
 * address, a page m_installed knows, or a page PageChecks is asked about. follow then acts on it.
 * PageChecks answers arrive in answered, which completes a pending follow, updates an open menu
 * entry and refreshes the pointer. m_followWhenFound, m_menu and m_menuEntry carry the state from
 * a request to its answer.
 */
#include "PageLinks.h"

#include "InstalledPages.h"
#include "PageChecks.h"
#include "PageReferences.h"
#include "pages/contents/PageOutline.h"
#include "pages/text/PageArea.h"
#include "pages/text/PageNotice.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>

namespace pages::navigation
{

namespace
{

// One opener shared by every PageLinks. While it is empty, follow falls back to QDesktopServices.
PageLinks::WebOpener& webOpener()
{
    static PageLinks::WebOpener opener;
    return opener;
}

// The underscore counts, so the title "EXIT" inside "EXIT_CODE" is not a whole word.
bool isWordCharacter(QChar character)
{
    return character.isLetterOrNumber() || character == QLatin1Char('_');
}

} // namespace

PageLinks::PageLinks(text::PageArea* area, InstalledPages* installed)
    : QObject(area), m_area(area), m_installed(installed), m_checks(new PageChecks(this))
{
    // Moves without a button must reach the filter for the pointer to become a hand. Mouse events
    // are watched on the viewport, and keys and keyboard menu requests on the area.
    area->viewport()->setMouseTracking(true);
    area->viewport()->installEventFilter(this);
    area->installEventFilter(this);
    connect(m_checks, &PageChecks::answered, this, &PageLinks::answered);
    // Every update request asks; markSoon folds a burst of them into one mark.
    connect(area, &QPlainTextEdit::updateRequest, this, &PageLinks::markSoon);
    connect(area, &text::PageArea::pageReplaced, this, [this] {
        m_marked = {}; // a new page may come at the address of the old one
        markSoon();
    });
}

void PageLinks::markSoon()
{
    // At most one mark is queued at a time.
    if (m_markDue)
        return;
    m_markDue = true;
    // After the paint that asked: the marks are drawn in the next one.
    QMetaObject::invokeMethod(this, &PageLinks::mark, Qt::QueuedConnection);
}

void PageLinks::mark()
{
    m_markDue = false;
    const QRect screen = m_area->viewport()->rect();
    // The positions under the viewport's corners bound the visible text; references are looked for
    // only between them.
    const int first = m_area->positionAt(screen.topLeft());
    const int last = m_area->positionAt(screen.bottomRight());
    const auto marked = std::tuple(static_cast<const void*>(m_area->document()),
                                   m_area->document()->revision(), first, last);
    if (marked == m_marked)
        return; // a blink of the text cursor, say
    m_marked = marked;
    m_area->setLinks(referencesIn(*m_area, first, last));
}

void PageLinks::selectNext()
{
    // From the end of the selection, so that a repeated call moves past the reference already
    // selected.
    select(referenceAfter(*m_area, m_area->selection().end()));
}

void PageLinks::selectPrevious()
{
    // From the start of the selection, so that a repeated call moves before the reference already
    // selected.
    select(referenceBefore(*m_area, m_area->selection().start));
}

void PageLinks::select(const std::optional<Reference>& reference)
{
    // The area takes the focus so that the selection shows and Return on it reaches the filter.
    m_area->setFocus(Qt::ShortcutFocusReason);
    if (!reference) {
        text::PageNotice::of(m_area)->tell(tr("No further reference"));
        return;
    }
    // From the first range's start to the last range's end: the exact extent that plain Return in
    // eventFilter checks for.
    const int start = reference->ranges.front().start;
    m_area->select({start, reference->ranges.back().end() - start});
}

void PageLinks::tellMissing(const QString& caption)
{
    text::PageNotice::of(m_area)->tell(tr("No page %1 is installed").arg(caption));
}

void PageLinks::setWebOpener(WebOpener opener)
{
    webOpener() = std::move(opener);
}

std::optional<PageLinks::Link> PageLinks::linkAt(int position, std::optional<QPoint> point)
{
    const auto reference = referenceAt(*m_area, position);
    if (!reference)
        return sectionAt(position);
    // The position is the nearest place between two characters: the point must be over the
    // reference's own characters, not beside the end of its line.
    for (const text::TextRange& range : reference->ranges) {
        // Only ranges that hold the position are checked. Without a point, from the keyboard, none
        // are.
        if (!point || range.start > position || position > range.end())
            continue;
        const QRect first = m_area->rectAt(range.start);
        const QRect last = m_area->rectAt(range.end());
        // When the range lies on one line, a point left of its first character or right of its end
        // misses it. A click past the end of a line would otherwise map to the reference's last
        // position.
        if (first.top() == last.top() && (point->x() < first.left() || point->x() > last.left()))
            return std::nullopt;
    }
    if (!reference->address.isEmpty())
        return Link{{}, reference->address, QUrl(reference->address)};
    // Name "dircolors" in section "1" gives words "1 dircolors" and caption "dircolors(1)".
    const auto link = [&reference](const QString& name, bool known, bool missing = false) {
        return Link{reference->section + QLatin1Char(' ') + name,
                    name + QLatin1Char('(') + reference->section + QLatin1Char(')'),
                    {},
                    -1,
                    known,
                    missing};
    };
    // Loading is started here if it has not been, for the lookups below and later ones.
    if (!m_installed->isLoaded())
        m_installed->load();
    for (const QString& name : reference->names)
        if (m_installed->contains(name, reference->section))
            return link(name, true);
    // man-db's index may not know every folder man reads: man itself is asked.
    std::optional<Link> pending;
    for (const QString& name : reference->names) {
        // found is three-way: true is found, false is not found, and empty means man is still
        // being asked. The first name found wins. The first one still asked becomes a pending link
        // with known false.
        const std::optional<bool> found = m_checks->found(name, reference->section);
        if (found.value_or(false))
            return link(name, true);
        if (!found && !pending)
            pending = link(name, false);
    }
    // When every name was answered as not found, the first one becomes a missing link, so that
    // follow tells so. With no names, nothing is returned.
    if (!pending && !reference->names.isEmpty())
        return link(reference->names.front(), true, true);
    return pending;
}

// "see EXIT STATUS below": the name of one of the page's own sections, away from its heading.
std::optional<PageLinks::Link> PageLinks::sectionAt(int position) const
{
    const auto line = m_area->lineAt(position);
    if (!line)
        return std::nullopt;
    // offset is the position within the line, to compare with where the title occurs in it.
    const int offset = position - line->position;
    for (const auto& entry : contents::PageOutline::of(m_area->document())->entries()) {
        const QString& title = entry.title;
        // Only section-level titles of two or more upper-case characters count, and not on the
        // title's own heading line.
        if (entry.level != contents::PageOutline::Level::Section || title.size() < 2 ||
            title != title.toUpper() || entry.position == line->position)
            continue;
        for (qsizetype at = line->text.indexOf(title); at >= 0;
             at = line->text.indexOf(title, at + 1)) {
            const qsizetype end = at + title.size();
            const bool whole = (at == 0 || !isWordCharacter(line->text[at - 1])) &&
                               (end == line->text.size() || !isWordCharacter(line->text[end]));
            // offset may equal end, so the place just after the title still counts.
            if (whole && at <= offset && offset <= end)
                return Link{{}, title, {}, entry.position};
        }
    }
    return std::nullopt;
}

void PageLinks::follow(const Link& link)
{
    // The order matters: missing is told, unknown waits for man, and only then does a link go to a
    // section, a page or a web address.
    if (link.missing) {
        tellMissing(link.caption);
    } else if (!link.known) {
        followWhenFound(link);
    } else if (link.section >= 0) {
        m_area->showAtTop(link.section);
    } else if (link.address.isEmpty()) {
        emit pageFollowed(link.words);
    } else if (webOpener()) {
        webOpener()(link.address);
    } else {
        QDesktopServices::openUrl(link.address);
    }
}

void PageLinks::followWhenFound(const Link& link)
{
    // One link waits at a time; a later one replaces it.
    m_followWhenFound = link;
}

void PageLinks::answered(const QString& name, const QString& section, bool found)
{
    // Built the way linkAt builds words, "section name", so that the answer matches the waiting
    // link.
    const QString words = section + QLatin1Char(' ') + name;
    if (m_followWhenFound && m_followWhenFound->words == words) {
        // Cleared before it is followed. With known set, follow acts on it instead of queuing it
        // again.
        Link link = *std::exchange(m_followWhenFound, std::nullopt);
        link.known = true;
        if (found)
            follow(link);
        else
            tellMissing(link.caption);
    }
    // The entry's data holds the link's words. m_menu is a QPointer, so once the menu is deleted
    // on close this test fails.
    if (m_menu && m_menuEntry && m_menuEntry->data().toString() == words) {
        if (found) {
            m_menuEntry->setEnabled(true);
            // The entry is made active only if the user has not moved to another one meanwhile.
            if (!m_menu->activeAction())
                m_menu->setActiveAction(m_menuEntry);
        } else {
            m_menu->removeAction(m_menuEntry);
        }
    }
    // The pointer over it may now be a hand.
    const QPoint pointer = m_area->viewport()->mapFromGlobal(QCursor::pos());
    // Only when the pointer is over the page; elsewhere the cursor is not the page's to change.
    if (m_area->viewport()->rect().contains(pointer))
        showPointer(pointer, QGuiApplication::queryKeyboardModifiers());
}

void PageLinks::showPointer(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    bool overLink = false;
    // A hand only while Ctrl is held over a link that is known and not missing; otherwise the
    // area's resting cursor.
    if (modifiers & Qt::ControlModifier) {
        const auto link = linkAt(m_area->positionAt(point), point);
        overLink = link && link->known && !link->missing;
    }
    m_area->viewport()->setCursor(overLink ? Qt::PointingHandCursor : m_area->restingCursor());
}

bool PageLinks::offerInMenu(int position, std::optional<QPoint> point, const QPoint& globalPoint)
{
    const auto link = linkAt(position, point);
    // Returning false lets the area show its usual menu instead.
    if (!link || link->missing)
        return false;
    // A menu asked for from the keyboard has no point, so the text cursor's rectangle stands for
    // it.
    QMenu* menu = m_area->createStandardContextMenu(point.value_or(m_area->cursorRect().center()));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // What cannot be done here is left out (Undo, Cut, Paste, Delete on a page as it came).
    for (QAction* standard : menu->actions())
        if (!standard->isEnabled() && !standard->isSeparator())
            menu->removeAction(standard);
    // "Go to" for a section of the page, "View" for a page, and "Open" for a web address.
    const QString caption = link->section >= 0        ? tr("Go to %1").arg(link->caption)
                            : link->address.isEmpty() ? tr("View %1").arg(link->caption)
                                                      : tr("Open %1").arg(link->caption);
    auto* action = new QAction(caption, menu);
    // A page man is still asked about is offered once it is found.
    action->setEnabled(link->known);
    action->setData(link->words);
    // The link is captured by value. known is set, since the entry can only be triggered once it
    // is enabled.
    connect(action, &QAction::triggered, this, [this, link = *link] {
        Link chosen = link;
        chosen.known = true;
        follow(chosen);
    });
    // With no actions, value(0) is null and insertAction appends.
    menu->insertAction(menu->actions().value(0), action);
    // Separates the new entry from the first standard action after it.
    menu->insertSeparator(menu->actions().value(1));
    m_menu = menu;
    m_menuEntry = action;
    menu->popup(globalPoint);
    // From the keyboard, Return takes it at once.
    if (!point && action->isEnabled())
        menu->setActiveAction(action);
    return true;
}

bool PageLinks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_area) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The pointer changes as soon as Ctrl goes down or up, without waiting for the mouse
            // to move.
            if (key->key() == Qt::Key_Control)
                showPointer(m_area->viewport()->mapFromGlobal(QCursor::pos()),
                            event->type() == QEvent::KeyPress ? Qt::ControlModifier
                                                              : Qt::NoModifier);
            // Ctrl+Return follows the reference at the text cursor, Return the reference
            // selected whole (by selectNext, say); elsewhere Return is the page's own.
            const bool isReturn = event->type() == QEvent::KeyPress &&
                                  (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
            // The keypad flag is dropped, so that Enter on the keypad counts as plain or
            // Ctrl+Return.
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
            if (!isReturn || (modifiers != Qt::ControlModifier && modifiers != Qt::NoModifier))
                return false;
            const text::TextRange selected = m_area->selection();
            // Plain Return only when the selection covers a reference exactly, from its first
            // range's start to its last range's end.
            if (modifiers == Qt::NoModifier) {
                const auto reference = referenceAt(*m_area, selected.start);
                if (selected.length == 0 || !reference ||
                    reference->ranges.front().start != selected.start ||
                    reference->ranges.back().end() != selected.end())
                    return false;
            }
            // Ctrl+Return is consumed even when there is no link at the cursor.
            if (const auto link = linkAt(selected.start, std::nullopt))
                follow(*link);
            return true;
        }
        case QEvent::ContextMenu: {
            // From the keyboard (the Menu key, Shift+F10): the reference at the text cursor.
            const auto* request = static_cast<QContextMenuEvent*>(event);
            // Requests from the mouse are handled in the viewport branch below.
            if (request->reason() != QContextMenuEvent::Keyboard)
                return false;
            const QRect cursor = m_area->cursorRect();
            return offerInMenu(m_area->selection().start, std::nullopt,
                               m_area->viewport()->mapToGlobal(cursor.bottomLeft()));
        }
        default:
            return false;
        }
    }
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        // Only without buttons, so that dragging a selection leaves the pointer alone.
        if (move->buttons() == Qt::NoButton)
            showPointer(move->position().toPoint(), move->modifiers());
        return false;
    }
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        // Any other click goes on to the area.
        if (press->button() != Qt::LeftButton || press->modifiers() != Qt::ControlModifier)
            return false;
        const QPoint point = press->position().toPoint();
        const auto link = linkAt(m_area->positionAt(point), point);
        if (link)
            follow(*link);
        // A Ctrl+click away from any link goes on to the area.
        return bool(link);
    }
    case QEvent::ContextMenu: {
        const auto* request = static_cast<QContextMenuEvent*>(event);
        // When no link is there, offerInMenu returns false and the usual menu comes.
        return offerInMenu(m_area->positionAt(request->pos()), request->pos(),
                           request->globalPos());
    }
    default:
        return false;
    }
}

} // namespace pages::navigation
