#pragma once

#include "HitList.h"
#include "TextSearch.h"
#include "framework/Window.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <optional>

namespace find::fulltext
{

// The "Search all pages" window: words or a regular expression, searched in the text of every
// installed page as the words are typed, the pages found listed as they come. Choosing one
// (Return or a double click) views it in the main window with the match selected. Below, how
// far the index is, and a button that stops its update. While the index grows, the pages found
// are found again from time to time and the list follows, without moving the row selected.
class SearchAllPagesWindow : public framework::Window
{
    Q_OBJECT
  public:
    // The open window, or a new one when none is open.
    static SearchAllPagesWindow* instance();
    // Shows the window, its query ready to be typed over, and brings the index up to date.
    static void open();

    QLineEdit* Query() const;
    QRadioButton* Words() const;
    QRadioButton* Expression() const;
    QListView* Results() const;
    QLabel* Found() const;
    QLabel* Indexed() const;
    QPushButton* StopIndexing() const;

    // Searches what the field holds, abandoning the search before; an unchanged query is not
    // searched again.
    void search();
    // Views the page of a row in the main window with its match selected.
    void open(int row);
    bool searching() const { return !m_search.isNull(); }
    HitList* hits() const { return m_hits; }
    // Room for a page's name and a line of it beside each other.
    QSize sizeHint() const override { return {640, 520}; }

  signals:
    void searchEnded();

  protected:
    void Layout() override;
    void CreateControls() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateControls0();
    void searchLater();
    void enterResults();
    // The query and its kind, as the last search is known by.
    QString searchKey() const;
    bool startSearch(const QString& typed, bool byWords, bool renewal);
    void addHits(const QList<Hit>& hits);
    void ended(const SearchEnd& end);
    void showFound();
    void showIndexProgress();
    // The index has grown: the pages found for the query shown are found again.
    void renewSoon();
    void renew();

    HitList* m_hits = nullptr;
    QPointer<TextSearch> m_search;
    std::optional<Pattern> m_pattern;
    QString m_searched;
    QTimer m_typing;
    // The search running finds again what is listed, for an index that has grown.
    bool m_renewal = false;
    QList<Hit> m_renewed;
    QTimer m_renewing;
    std::optional<SearchEnd> m_end;
    // The index's changes when the pages listed were searched for, and how long that took.
    int m_searchedChanges = 0;
    QElapsedTimer m_searchTime;
    qint64 m_searchMs = 0;
};

} // namespace find::fulltext
