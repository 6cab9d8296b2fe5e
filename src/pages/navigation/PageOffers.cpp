#include "PageOffers.h"

#include "PageIndex.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QFocusEvent>
#include <QLineEdit>

namespace pages::navigation
{

// The rows of the index that match what was typed.
class OfferRows : public QAbstractListModel
{
  public:
    OfferRows(const PageIndex* index, QObject* parent) : QAbstractListModel(parent), m_index(index)
    {
    }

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
        const int row = m_rows[size_t(index.row())];
        if (role == Qt::DisplayRole) {
            const IndexEntry entry = m_index->entry(row);
            return tr("%1 (%2) \u2014 %3").arg(entry.name, entry.section, entry.description);
        }
        if (role == Qt::EditRole)
            return m_index->words(row);
        return {};
    }

  private:
    const PageIndex* m_index;
    std::vector<int> m_rows;
};

PageOffers::PageOffers(QLineEdit* field, PageIndex* index)
    : QCompleter(field), m_field(field), m_index(index), m_rows(new OfferRows(index, this))
{
    setModel(m_rows);
    // The offers are chosen here; the completer shows them as they are.
    setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    setModelSorting(QCompleter::UnsortedModel);
    setCaseSensitivity(Qt::CaseInsensitive);
    setMaxVisibleItems(12);
    // Wider than the field, so that descriptions can be read.
    popup()->setMinimumWidth(popup()->fontMetrics().averageCharWidth() * 64);
    field->setCompleter(this);
    field->installEventFilter(this);
    // Runs before the field asks the completer for its popup.
    connect(field, &QLineEdit::textEdited, this, &PageOffers::offer);
    connect(index, &PageIndex::loaded, this, [this] {
        if (m_field->hasFocus() && !m_field->text().isEmpty()) {
            offer(m_field->text());
            complete();
        }
    });
}

void PageOffers::offer(const QString& typed)
{
    m_index->load();
    m_rows->setRows(m_index->offers(typed, mostOffers));
}

bool PageOffers::eventFilter(QObject* watched, QEvent* event)
{
    // Not when the window opens with the focus in the field: only when the user goes there.
    if (watched == m_field && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::OtherFocusReason)
        m_index->load();
    return QCompleter::eventFilter(watched, event);
}

} // namespace pages::navigation
