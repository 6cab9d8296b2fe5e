#pragma once

#include <QCompleter>

class QLineEdit;

namespace pages::navigation
{

class PageIndex;
class OfferRows;

// Offers installed pages as the user types a page name: "printf (3) — formatted output
// conversion". Choosing one puts its words ("3 printf") into the field; viewing it is still the
// View button's work. The index is read the first time the user goes to the field or types.
class PageOffers : public QCompleter
{
    Q_OBJECT
  public:
    PageOffers(QLineEdit* field, PageIndex* index);

    // Rows offered at most: a screenful or two is all anybody reads.
    static constexpr int mostOffers = 100;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void offer(const QString& typed);

    QLineEdit* m_field;
    PageIndex* m_index;
    OfferRows* m_rows;
};

} // namespace pages::navigation
