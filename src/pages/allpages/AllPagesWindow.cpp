/*
 * A separate window that lists every installed page grouped under section headings, filtered as
 * the user types and optionally limited to one section. The SectionRows model does the filtering
 * and grouping over navigation::InstalledPages; the window keeps the filter field focused, passes
 * list keys to the view, and refreshes the section box and the count label whenever the index
 * loads or the filter or section changes. Choosing a page asks the main window to view it and
 * closes this window, while Esc only hides it.
 */
#include "AllPagesWindow.h"

#include "SectionRows.h"
#include "pages/mainWindow.h"
#include "pages/navigation/InstalledPages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace pages::allpages
{

namespace
{

// Headings cannot be chosen, yet are drawn in the text's own colour, not greyed out.
class HeadingDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Forcing State_Enabled on each row's style option changes how the row is painted only;
        // the item's own flags still decide whether it can be chosen.
        option->state |= QStyle::State_Enabled;
    }
};

} // namespace

AllPagesWindow* AllPagesWindow::open(mainWindow* window)
{
    // At most one such window per main window: an existing direct child is shown again with its
    // filter and section as they were left.
    auto* pages = window->findChild<AllPagesWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!pages)
        pages = new AllPagesWindow(
            window->findChild<navigation::InstalledPages*>(QString(), Qt::FindDirectChildrenOnly),
            window);
    pages->show();
    pages->raise();
    pages->activateWindow();
    pages->m_filter->setFocus();
    // Selecting the old filter lets typing replace it, while arrow keys keep it.
    pages->m_filter->selectAll();
    return pages;
}

AllPagesWindow::AllPagesWindow(navigation::InstalledPages* installed, QWidget* parent)
    : QWidget(parent, Qt::Window), m_installed(installed), m_rows(new SectionRows(installed, this)),
      m_filter(new QLineEdit), m_section(new QComboBox), m_list(new QListView), m_count(new QLabel)
{
    // Closing deletes the window; Esc in the constructor only hides it, so view() and Esc leave
    // different state behind.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("All pages"));

    // The same key help serves the list's accessible description and both tooltips.
    const QString keys = tr("Up, Down, Page Up, Page Down: choose a page. Ctrl+Down, Ctrl+Up: "
                            "the next or previous section. Alt+S: one section whole. Return: "
                            "view it. Esc: close.");
    const QString opening = tr("(Go > All pages, Ctrl+Shift+A)");
    m_filter->setAccessibleName(tr("Filter pages"));
    m_filter->setPlaceholderText(tr("Name or words of the description"));
    m_filter->setToolTip(tr("Lists the pages whose name holds what you type, then those whose "
                            "description holds each word; \u201c3 pri\u201d keeps to section 3."
                            "\n%1\n%2")
                             .arg(keys, opening));
    m_filter->setClearButtonEnabled(true);
    // Key presses on the field reach eventFilter first, which passes list keys on to the list.
    m_filter->installEventFilter(this);
    connect(m_filter, &QLineEdit::textChanged, this, &AllPagesWindow::filter);
    // Returns a page chosen by arrow keys while the field keeps focus; view() ignores an invalid
    // index or a heading.
    connect(m_filter, &QLineEdit::returnPressed, this, [this] { view(m_list->currentIndex()); });

    m_list->setModel(m_rows);
    m_list->setItemDelegate(new HeadingDelegate(m_list));
    // Every row is one line of the same font: the list then lays out 100,000 rows at once.
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAccessibleName(tr("Installed pages by section"));
    m_list->setAccessibleDescription(keys);
    m_list->setToolTip(keys + QLatin1Char('\n') + opening);
    m_list->installEventFilter(this);
    connect(m_list, &QListView::activated, this, &AllPagesWindow::view);

    auto* sectionLabel = new QLabel(tr("&Section:"));
    sectionLabel->setBuddy(m_section);
    m_section->setAccessibleName(tr("Section"));
    m_section->setToolTip(tr("Lists one section whole, its pages filtered by what you type "
                             "(Alt+S)"));
    // Filled before the signal is connected, so this first fill calls no takeSection.
    listSections();
    connect(m_section, &QComboBox::currentIndexChanged, this, &AllPagesWindow::takeSection);

    m_count->setAccessibleName(tr("Pages listed"));
    auto* layout = new QVBoxLayout(this);
    auto* choice = new QHBoxLayout;
    choice->addWidget(m_filter, 1);
    choice->addWidget(sectionLabel);
    choice->addWidget(m_section);
    layout->addLayout(choice);
    layout->addWidget(m_list);
    layout->addWidget(m_count);
    // Focusing the window focuses the field.
    setFocusProxy(m_filter);
    setTabOrder(m_filter, m_section);
    setTabOrder(m_section, m_list);

    // Esc puts the window away with its filter and choice, for the next opening.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::hide);

    // Wide enough for a name and its description, in the font in use; never past the screen.
    const QFontMetrics metrics = fontMetrics();
    // With characters 7 pixels wide on average and 17-pixel lines this asks for 770 by 544, shrunk
    // to nine tenths of the screen's free area when larger.
    QSize size(metrics.averageCharWidth() * 110, metrics.lineSpacing() * 32);
    if (const QScreen* screen = parent ? parent->screen() : this->screen())
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    resize(size);
    placeOnScreen(parent);

    // Rows, section counts and the label are rebuilt once the index arrives.
    connect(installed, &navigation::InstalledPages::loaded, this, [this] {
        m_rows->reload();
        listSections();
        showFirst();
    });
    installed->load();
    // Run at once so the label reports that the index is still being read.
    showFirst();
}

void AllPagesWindow::placeOnScreen(QWidget* parent)
{
    const QScreen* screen = parent ? parent->screen() : this->screen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    // The frame the window manager adds is not known before the window is shown: room is left
    // for a title bar and borders.
    constexpr int frame = 40;
    // Ten pixels are added to the width and forty to the height to leave room for that frame.
    QRect place(QPoint(), size() + QSize(frame / 4, frame));
    place.moveCenter(parent ? parent->window()->frameGeometry().center() : free.center());
    // On a free area 1920 wide starting at 0, a 1010-wide place gets its left edge kept between 0
    // and 910, so it stays wholly on screen.
    place.moveLeft(std::clamp(place.left(), free.left(), free.right() + 1 - place.width()));
    place.moveTop(std::clamp(place.top(), free.top(), free.bottom() + 1 - place.height()));
    move(place.topLeft());
}

void AllPagesWindow::listSections()
{
    // The section chosen before is found again by its key among the rebuilt items.
    const QByteArray taken = m_rows->takenSection();
    // Blocked so that clearing and refilling does not call takeSection for each index change.
    const QSignalBlocker listing(m_section);
    m_section->clear();
    m_section->addItem(tr("All sections"));
    for (int section = 0; section < m_rows->sections(); ++section) {
        m_section->addItem(
            tr("%1 (%L2)").arg(m_rows->sectionHeading(section)).arg(m_rows->sectionSize(section)),
            m_rows->sectionKey(section));
        if (m_rows->sectionKey(section) == taken)
            m_section->setCurrentIndex(m_section->count() - 1);
    }
    // If the chosen section is no longer listed, the box has fallen back to "All sections" and the
    // model is told to match.
    if (m_section->currentIndex() == 0 && !taken.isEmpty())
        m_rows->takeSection({}); // the pages hold that section no more
}

void AllPagesWindow::takeSection()
{
    // An empty key, from "All sections", lifts the section limit.
    m_rows->takeSection(m_section->currentData().toByteArray());
    showFirst();
}

bool AllPagesWindow::moveInList(const QKeyEvent* key)
{
    if (!(key->modifiers() & Qt::ControlModifier))
        return false;
    int row = -1;
    const int current = m_list->currentIndex().row();
    switch (key->key()) {
    case Qt::Key_Down:
        row = m_rows->sectionPage(current, 1);
        break;
    case Qt::Key_Up:
        row = m_rows->sectionPage(current, -1);
        break;
    case Qt::Key_Home:
        row = m_rows->firstPage();
        break;
    case Qt::Key_End:
        // Ctrl+End walks up from the last row past any trailing headings to the last page.
        for (row = m_rows->rowCount() - 1; row >= 0 && m_rows->isHeading(row); --row) {
        }
        break;
    default:
        return false;
    }
    // No page in that direction leaves the current row unchanged, yet the key is still consumed.
    if (row >= 0) {
        m_list->setCurrentIndex(m_rows->index(row));
        // The heading above the page is shown with it.
        m_list->scrollTo(m_rows->index(std::max(0, row - 1)), QAbstractItemView::PositionAtTop);
    }
    return true;
}

void AllPagesWindow::filter(const QString& typed)
{
    m_rows->filter(typed);
    showFirst();
}

// Return views the first page listed until another is chosen.
void AllPagesWindow::showFirst()
{
    m_list->setCurrentIndex(m_rows->index(m_rows->firstPage()));
    m_list->scrollToTop();
    tell();
}

void AllPagesWindow::tell()
{
    // The label reports, in order of precedence: still loading, an empty index, one section, no
    // filter, then matches out of all installed pages.
    if (!m_installed->isLoaded())
        m_count->setText(tr("Reading the index of installed pages\u2026"));
    else if (m_installed->size() == 0)
        m_count->setText(tr("man-db's index lists no pages (mandb makes it)."));
    else if (!m_rows->takenSection().isEmpty())
        m_count->setText(tr("%Ln page(s) in section %1", nullptr, m_rows->pages())
                             .arg(QString::fromUtf8(m_rows->takenSection())));
    else if (m_filter->text().trimmed().isEmpty())
        m_count->setText(tr("%Ln page(s)", nullptr, m_rows->pages()));
    else
        m_count->setText(
            tr("%L1 of %Ln page(s)", nullptr, m_installed->size()).arg(m_rows->pages()));
}

void AllPagesWindow::view(const QModelIndex& index)
{
    // Headings and empty places are never viewed.
    if (!index.isValid() || m_rows->isHeading(index.row()))
        return;
    mainWindow* window = mainWindow::instance();
    window->viewPage(m_rows->words(index.row()));
    window->raise();
    window->activateWindow();
    // WA_DeleteOnClose makes this close delete the window, so the next opening starts anew.
    close();
}

bool AllPagesWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are handled; every other event goes on unchanged.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl with Up, Down, Home or End moves by section or to the ends, whether the field or the
    // list has focus.
    if ((watched == m_filter || watched == m_list) && moveInList(key))
        return true;
    // The field keeps the focus: the keys that move through the list go to it from there.
    if (watched == m_filter) {
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Sent straight to the list, which moves its current row as though it had focus.
            QCoreApplication::sendEvent(m_list, event);
            return true;
        default:
            return false;
        }
    }
    // Typing in the list goes on in the field.
    if (watched == m_list && !key->text().isEmpty() && key->text().at(0).isPrint() &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        m_filter->setFocus();
        QCoreApplication::sendEvent(m_filter, event);
        return true;
    }
    return false;
}

} // namespace pages::allpages
