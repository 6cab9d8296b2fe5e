#pragma once

#include <QListView>

class QLineEdit;

namespace pages::navigation
{

class InstalledPages;
class OfferRows;

// Offers installed pages as the user types a page name: "printf (3) — formatted output
// conversion", in a list under the field. The list never takes the focus nor grabs the mouse or
// the keyboard: the field keeps them, and hands the list Up, Down, Page Up, Page Down, Return
// and Esc; Tab and a click elsewhere act as if there were no offers, and close them. Choosing
// one puts its words ("3 printf") into the field; Return then views the page the field names, as
// the View button does. The offers open only on what the user types, never on a name set from
// elsewhere. The installed pages are read the first time the user goes to the field or types.
class PageOffers : public QListView
{
    Q_OBJECT
  public:
    PageOffers(QLineEdit* field, InstalledPages* installed);

    // Rows offered at most: a screenful or two is all anybody reads.
    static constexpr int mostOffers = 100;
    // Rows shown at once.
    static constexpr int rowsShown = 12;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void offer(const QString& typed);
    void place();
    // Puts the offer in that row into the field, the list staying open; an invalid row puts back
    // what was typed.
    void choose(const QModelIndex& row);
    void take(const QModelIndex& row);
    bool steer(int key);

    QLineEdit* m_field;
    InstalledPages* m_installed;
    OfferRows* m_rows;
    // What the user last typed into the field; the field holds something else once a name is
    // set from elsewhere.
    QString m_typed;
    bool m_choosing = false;
};

} // namespace pages::navigation
