/*
 * Shows the outline of the page in a text area as a filterable list laid over the area's right
 * side. open() finds or makes the panel, attaches it to the page's outline and fills it. Keys
 * typed in the filter field are caught by the event filter: list navigation is passed on to the
 * list, so focus never leaves the field. The panel follows page replacements and outline changes,
 * with a short timer so that bursts of new entries cause one refill. It hides on Esc, when an
 * entry is chosen, or when focus moves outside it.
 */
#include "ContentsPanel.h"

#include "PageOutline.h"
#include "pages/text/PageArea.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pages::contents
{

namespace
{

// Of the area's width at most, in characters of the page's font at least.
constexpr int widthInCharacters = 44;
// Holds the entry's index in the outline, which goToChosen uses to find its position.
constexpr int entryRole = Qt::UserRole;
// Where the entry's line starts: the same line whether the entries came from the layout or the
// source.
constexpr int positionRole = Qt::UserRole + 1;
// Entries arrive with every piece of a page: the list is made again at most this often.
constexpr int refillAfterMs = 100;

} // namespace

// Its parent is the area's parent, so the panel overlaps the area as a sibling; open() finds it
// there again, and it stays hidden until then.
ContentsPanel::ContentsPanel(text::PageArea* area)
    : QFrame(area->parentWidget()), m_area(area), m_filter(new QLineEdit(this)),
      m_list(new QListWidget(this))
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setAccessibleName(tr("Contents of the page"));
    m_filter->setPlaceholderText(tr("Filter the contents"));
    m_filter->setAccessibleName(tr("Filter the contents"));
    m_filter->setToolTip(tr("Type a section or an option (-l), Return goes there, Esc closes "
                            "(Go > Contents, Ctrl+Shift+O)"));
    m_filter->setClearButtonEnabled(true);
    m_list->setAccessibleName(tr("Sections and definitions"));
    m_list->setToolTip(tr("Click a line to go there; from the filter, Up and Down choose and "
                          "Return goes (Go > Contents, Ctrl+Shift+O)"));
    m_list->setFocusPolicy(Qt::NoFocus); // the filter keeps the keyboard
    m_list->setUniformItemSizes(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_filter);
    layout->addWidget(m_list);
    // Typing refills without keeping the choice, so the best match becomes current.
    connect(m_filter, &QLineEdit::textChanged, this, [this] { fill(); });
    connect(m_list, &QListWidget::itemClicked, this, &ContentsPanel::goToChosen);
    m_filter->installEventFilter(this);
    // Watching the area lets the panel follow its size.
    area->installEventFilter(this);
    // Any focus change that leaves the panel hides it.
    connect(qApp, &QApplication::focusChanged, this, &ContentsPanel::closeUnlessFocused);
    // The area's document is another page once the signal has been handled.
    connect(area, &text::PageArea::pageReplaced, this, &ContentsPanel::follow,
            Qt::QueuedConnection);
    m_refill.setSingleShot(true);
    m_refill.setInterval(refillAfterMs);
    // A hidden panel is not refilled, since open() fills it before showing it.
    connect(&m_refill, &QTimer::timeout, this, [this] {
        if (isVisible())
            fill(true);
    });
    hide();
}

ContentsPanel* ContentsPanel::open(text::PageArea* area)
{
    // At most one panel is made per parent: the first direct child found is reused.
    auto* panel =
        area->parentWidget()->findChild<ContentsPanel*>(QString(), Qt::FindDirectChildrenOnly);
    if (!panel)
        panel = new ContentsPanel(area);
    // follow() comes before the fill, so the list shows the page currently in the area.
    panel->follow();
    panel->m_filter->clear();
    panel->fill();
    panel->placeOverPage();
    panel->show();
    panel->raise();
    panel->m_filter->setFocus(Qt::ShortcutFocusReason);
    return panel;
}

void ContentsPanel::placeOverPage()
{
    const QRect page = m_area->geometry();
    // For example, an average character of 8 pixels gives 352 pixels, cut to the area's width when
    // that is less.
    const int width =
        std::min(page.width(), m_area->fontMetrics().averageCharWidth() * widthInCharacters);
    // Right-aligned: the + 1 makes the panel's right edge the page's right edge.
    setGeometry(page.right() - width + 1, page.top(), width, page.height());
}

void ContentsPanel::follow()
{
    // of() makes the document's outline when it has none.
    PageOutline* outline = PageOutline::of(m_area->document());
    if (outline == m_outline)
        return;
    // Disconnecting drops the old page's changed signal, so it cannot refill the list with stale
    // entries.
    if (m_outline)
        disconnect(m_outline, nullptr, this, nullptr);
    m_outline = outline;
    outline->readSource();
    // Each change restarts the single-shot timer, so a burst of changes within 100 ms leads to one
    // refill.
    connect(outline, &PageOutline::changed, this, [this] { m_refill.start(); });
    if (isVisible())
        fill();
}

void ContentsPanel::fill(bool keepChoice)
{
    // The entry chosen stays chosen while the same page's entries grow.
    const QListWidgetItem* chosen = m_list->currentItem();
    // Keeps a choice only when the list already shows this outline and the current item is a real
    // entry, not the disabled placeholder.
    const int kept = keepChoice && m_filled && m_filled == m_outline && chosen &&
                             (chosen->flags() & Qt::ItemIsEnabled)
                         ? chosen->data(positionRole).toInt()
                         : -1;
    m_filled = m_outline;
    m_list->clear();
    if (!m_outline)
        return;
    const auto& entries = m_outline->entries();
    const QString typed = m_filter->text();
    for (const size_t index : m_outline->matching(typed)) {
        const PageOutline::Entry& entry = entries[index];
        // Subsections and items indented under their section, as the page has them.
        const int depth = typed.isEmpty() ? int(entry.level) : 0;
        auto* item = new QListWidgetItem(QString(depth * 3, QLatin1Char(' ')) + entry.title);
        item->setData(entryRole, int(index));
        // The position is kept on the item so that, after a refill, the same entry can be found
        // again by where it starts.
        item->setData(positionRole, entry.position);
        if (entry.level == PageOutline::Level::Section) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
        m_list->addItem(item);
    }
    if (m_list->count() == 0) {
        auto* none = new QListWidgetItem(entries.empty() ? tr("This page has no sections")
                                                         : tr("Nothing matches"));
        // A placeholder with no flags cannot be chosen, and goToChosen and keepChoice both pass
        // over it.
        none->setFlags(Qt::NoItemFlags);
        m_list->addItem(none);
        return;
    }
    // Unfiltered, the list opens where the page is being read.
    int current = 0;
    if (kept >= 0) {
        // If several rows share the kept position, the last one becomes current.
        for (int row = 0; row < m_list->count(); ++row)
            if (m_list->item(row)->data(positionRole).toInt() == kept)
                current = row;
    } else if (typed.isEmpty()) {
        // Unfiltered, the list holds every entry in outline order, so the index of the entry at
        // the area's top-left is also its row.
        if (const auto reading = m_outline->entryAt(m_area->positionAt({0, 0})))
            current = int(*reading);
    }
    m_list->setCurrentRow(current);
    m_list->scrollToItem(m_list->currentItem(), QAbstractItemView::PositionAtCenter);
}

void ContentsPanel::goToChosen()
{
    const QListWidgetItem* item = m_list->currentItem();
    if (!m_outline || !item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    const int position = m_outline->entries()[size_t(item->data(entryRole).toInt())].position;
    // The panel hides before the area moves and takes focus, so the focus change does not go
    // through closeUnlessFocused with the panel still shown.
    hide();
    m_area->showAtTop(position);
    m_area->setFocus(Qt::OtherFocusReason);
}

void ContentsPanel::closeUnlessFocused()
{
    if (isVisible() && !isAncestorOf(QApplication::focusWidget()))
        hide();
}

bool ContentsPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A resize re-places the panel but is not consumed, so the area still handles it.
    if (watched == m_area && event->type() == QEvent::Resize && isVisible())
        placeOverPage();
    if (watched != m_filter || event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The list takes no focus, so navigation keys are handed to it while the filter keeps
        // typing.
        QApplication::sendEvent(m_list, event);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        goToChosen();
        return true;
    case Qt::Key_Escape:
        hide();
        // The reader goes back to the page.
        m_area->setFocus(Qt::OtherFocusReason);
        return true;
    default:
        // Any other key is left to the filter field as typing.
        return false;
    }
}

} // namespace pages::contents
