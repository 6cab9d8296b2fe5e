/*
 * Shows a drop-down list under the page field of installed pages matching what is typed there.
 * offer runs on each edit by the user: it records the typed text, starts loading, fetches at most
 * mostOffers rows, and then places and shows the list or hides it. The list never takes the focus.
 * The field's event filter routes Up, Down, Page Up, Page Down, Return and Esc through steer,
 * which moves the current row and writes its words into the field through choose. m_typed and
 * m_choosing tell text written by choosing apart from text set from elsewhere. When loading ends,
 * the offers are made again if the field still holds what was typed.
 */
#include "PageOffers.h"

#include "InstalledPages.h"

#include <QAbstractListModel>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace pages::navigation
{

// The rows of the installed pages that match what was typed.
class OfferRows : public QAbstractListModel
{
  public:
    OfferRows(const InstalledPages* installed, QObject* parent)
        : QAbstractListModel(parent), m_installed(installed)
    {
    }

    // The whole model is reset for each new set of rows.
    void setRows(std::vector<int> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // The display text reads "name (section) — description". The edit role holds the words
        // that choose writes into the field.
        const int row = m_rows[size_t(index.row())];
        if (role == Qt::DisplayRole) {
            const InstalledPage entry = m_installed->entry(row);
            return tr("%1 (%2) \u2014 %3").arg(entry.name, entry.section, entry.description);
        }
        if (role == Qt::EditRole)
            return m_installed->words(row);
        return {};
    }

  private:
    const InstalledPages* m_installed;
    std::vector<int> m_rows;
};

// Parented to the field's parent so that it can lie over the widgets below the field. NoFocus
// keeps the typing in the field.
PageOffers::PageOffers(QLineEdit* field, InstalledPages* installed)
    : QListView(field->parentWidget()), m_field(field), m_installed(installed),
      m_rows(new OfferRows(installed, this))
{
    setModel(m_rows);
    setObjectName(QStringLiteral("PageOffers"));
    setAccessibleName(tr("Pages offered"));
    setAccessibleDescription(tr("Installed pages matching the name typed; Up and Down choose "
                                "one, Return takes it, Esc closes the list"));
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setMouseTracking(true);
    hide();
    connect(this, &QListView::clicked, this, &PageOffers::take);

    field->installEventFilter(this);
    // The parent's resizes are watched so that the list is placed again.
    parentWidget()->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this, &PageOffers::offer);
    // Comes after textEdited: a text that is not the one typed was set from elsewhere.
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
        // m_choosing is set while choose writes the field, so choosing keeps the list open. Any
        // other text that is not m_typed closes it.
        if (m_choosing || text == m_typed)
            return;
        m_typed.clear();
        hide();
    });
    connect(installed, &InstalledPages::loaded, this, [this] {
        // When loading ends after the user typed, the offers for that text are made now.
        if (m_field->hasFocus() && !m_typed.isEmpty() && m_field->text() == m_typed)
            offer(m_typed);
    });
}

void PageOffers::offer(const QString& typed)
{
    m_typed = typed;
    // Before loading ends the offers are empty and the list stays hidden, until loaded brings
    // them.
    m_installed->load();
    m_rows->setRows(m_installed->offers(typed, mostOffers));
    if (typed.isEmpty() || m_rows->rowCount() == 0) {
        hide();
        return;
    }
    place();
    scrollToTop();
    show();
    raise();
}

void PageOffers::place()
{
    const QRect field = m_field->geometry();
    // room runs from the field's left edge to the parent's right edge. With a 200-pixel field and
    // characters 8 pixels wide on average, the list is 640 wide, unless room is less.
    const int room = parentWidget()->width() - field.left();
    // Wider than the field, so that descriptions can be read.
    const int width =
        std::min(std::max(field.width(), fontMetrics().averageCharWidth() * 80), room);
    const int rows = std::min(m_rows->rowCount(), rowsShown);
    // The height is at most rowsShown rows plus the frame, and no taller than the space below the
    // field.
    const int height = std::min(rows * sizeHintForRow(0) + 2 * frameWidth(),
                                parentWidget()->height() - field.bottom() - 1);
    setGeometry(field.left(), field.bottom() + 1, width, height);
}

void PageOffers::choose(const QModelIndex& row)
{
    // An invalid index clears the choice and puts the typed text back.
    selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    if (row.isValid())
        scrollTo(row);
    m_choosing = true;
    m_field->setText(row.isValid() ? row.data(Qt::EditRole).toString() : m_typed);
    m_choosing = false;
}

void PageOffers::take(const QModelIndex& row)
{
    choose(row);
    hide();
}

bool PageOffers::steer(int key)
{
    const int last = m_rows->rowCount() - 1;
    const QModelIndex current = currentIndex();
    // -1 means no offer is chosen and the field holds what was typed.
    const int row = current.isValid() ? current.row() : -1;
    // One row of the previous screen stays in view: with rowsShown 10, a page is 9 rows.
    const int page = rowsShown - 1;
    switch (key) {
    case Qt::Key_Down:
        // From nothing, Down goes to the first offer; on the last, it stays there.
        choose(m_rows->index(std::min(row + 1, last)));
        return true;
    case Qt::Key_Up:
        // Above the first offer is what was typed.
        choose(row == -1 ? m_rows->index(last) : m_rows->index(row - 1));
        return true;
    case Qt::Key_PageDown:
        choose(m_rows->index(std::min(row + page, last)));
        return true;
    case Qt::Key_PageUp:
        if (row != -1)
            choose(m_rows->index(std::max(row - page, 0)));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The chosen offer goes into the field, whose Return then views it.
        if (row != -1)
            choose(current);
        hide();
        // false lets the field's own Return go on and view what the field now holds.
        return false;
    case Qt::Key_Escape:
        hide();
        return true;
    default:
        return false;
    }
}

bool PageOffers::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize && isVisible())
            place();
        return false;
    }
    switch (event->type()) {
    case QEvent::FocusIn: {
        // Not when the window opens with the focus in the field: only when the user goes there.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Loading starts when the user goes to the field, not when the window opens with the focus
        // already there.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::OtherFocusReason)
            m_installed->load();
        break;
    }
    case QEvent::FocusOut:
        hide();
        break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        // Return views what the field holds: pages read later offer nothing for it.
        if (event->type() == QEvent::KeyPress &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
            m_typed.clear();
        // With the list hidden or a modifier held, keys are the field's own.
        if (!isVisible() || modifiers != Qt::NoModifier)
            break;
        if (event->type() == QEvent::KeyPress)
            return steer(key->key());
        // The offers' keys before any shortcut of the window (Esc stops a View).
        if (key->key() == Qt::Key_Escape) {
            // Accepting the override sends Esc to the field as a key press, where steer hides the
            // list before any window shortcut sees it.
            event->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace pages::navigation
