/*
 * A window that searches the text of every page, by words or by a regular expression, and lists
 * the pages found while the index is still growing. Each edit restarts a 300 ms timer that calls
 * search, while Return, Down or a change of kind searches at once; search deletes any running
 * TextSearch before starting another. A fresh search's hits are added to the list as they arrive,
 * but a renewal's hits are gathered aside and swapped in when it ends. IndexUpdate's progress
 * signal refreshes both labels and, once the index has changed since the last search began, reruns
 * the same query as a renewal. A chosen row is viewed in HitView with the pattern the search
 * compiled.
 */
#include "SearchAllPagesWindow.h"

#include "HitDelegate.h"
#include "HitView.h"
#include "IndexUpdate.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QShortcut>

namespace find::fulltext
{

namespace
{

// A pause in typing this long searches what is typed.
constexpr int typingPauseMs = 300;
// The pages found are found again at most this often while the index grows, and never more
// often than twice the time the search takes (a regular expression reads every page).
constexpr qint64 renewMs = 1000;

// The key of a caption's underlined letter, as a tip names it: Alt+W.
QString keyOf(const QString& caption)
{
    // QKeySequence::mnemonic finds the letter marked by '&' in the caption ("Search &for:" gives
    // Alt+F), and is empty when none is marked.
    return QKeySequence::mnemonic(caption).toString(QKeySequence::NativeText);
}

// Group separators are forced on even where the locale leaves them out, so 12345 reads "12,345" in
// an English locale.
QString number(int count)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(count);
}

QString timeLeft(qint64 ms)
{
    // Rounded up to whole minutes: 61,000 ms gives 2, so "about 2 minutes"; 0 to 60,000 ms gives 0
    // or 1, "less than a minute". From 90 minutes on, hours are rounded to the nearest: 149
    // minutes gives 179 / 60 = 2 hours, 150 gives 3.
    const qint64 minutes = (ms + 59999) / 60000;
    if (minutes <= 1)
        return SearchAllPagesWindow::tr("less than a minute left");
    if (minutes < 90)
        return SearchAllPagesWindow::tr("about %1 minutes left").arg(minutes);
    return SearchAllPagesWindow::tr("about %1 hours left").arg((minutes + 30) / 60);
}

// Return in the field searches at once and goes to the pages found; Down goes there too.
class QueryKeys : public QObject
{
  public:
    // Parented to the field, the filter is destroyed with it.
    QueryKeys(QLineEdit* field, std::function<void()> enter)
        : QObject(field), m_enter(std::move(enter))
    {
        field->installEventFilter(this);
    }

  protected:
    // Returning true keeps Return, Enter and Down from the field itself; every other event passes
    // on untouched.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Down)
            return false;
        m_enter();
        return true;
    }

  private:
    std::function<void()> m_enter;
};

} // namespace

SearchAllPagesWindow* SearchAllPagesWindow::instance()
{
    return framework::implicitInstance<SearchAllPagesWindow>();
}

void SearchAllPagesWindow::open()
{
    SearchAllPagesWindow* window = instance();
    window->show();
    window->raise();
    window->activateWindow();
    // The old query is selected so that typing replaces it, while Return searches it again.
    window->Query()->setFocus();
    window->Query()->selectAll();
    // Using the search brings the index up to date.
    IndexUpdate::instance()->startUnlessRecent();
}

QLineEdit* SearchAllPagesWindow::Query() const
{
    // Each control is found by the name addControl gave it in CreateControls0.
    return control<QLineEdit>(QStringLiteral("Query"));
}

QRadioButton* SearchAllPagesWindow::Words() const
{
    return control<QRadioButton>(QStringLiteral("Words"));
}

QRadioButton* SearchAllPagesWindow::Expression() const
{
    return control<QRadioButton>(QStringLiteral("Expression"));
}

QListView* SearchAllPagesWindow::Results() const
{
    return control<QListView>(QStringLiteral("Results"));
}

QLabel* SearchAllPagesWindow::Found() const
{
    return control<QLabel>(QStringLiteral("Found"));
}

QLabel* SearchAllPagesWindow::Indexed() const
{
    return control<QLabel>(QStringLiteral("Indexed"));
}

QPushButton* SearchAllPagesWindow::StopIndexing() const
{
    return control<QPushButton>(QStringLiteral("StopIndexing"));
}

void SearchAllPagesWindow::Layout()
{
    setWindowTitle(tr("Search all pages"));
}

void SearchAllPagesWindow::CreateControls()
{
    CreateControls0();
    // Two handlers for one signal: showIndexProgress rewrites the index line, renewSoon rewrites
    // the summary of the search and may schedule a renewal.
    connect(IndexUpdate::instance(), &IndexUpdate::progressed, this,
            &SearchAllPagesWindow::showIndexProgress);
    connect(IndexUpdate::instance(), &IndexUpdate::progressed, this,
            &SearchAllPagesWindow::renewSoon);
    // Fills the index line before the first progress signal arrives.
    showIndexProgress();
}

void SearchAllPagesWindow::CreateControls0()
{
    auto* query = addControl(QStringLiteral("Query"), new QLineEdit);
    // Lifts QLineEdit's default limit of 32767 characters, so a long expression is never cut
    // short.
    query->setMaxLength(std::numeric_limits<int>::max());
    query->setAccessibleName(tr("Words or regular expression to search every page for"));
    auto* label = new QLabel(tr("Search &for:"), content());
    label->setBuddy(query);
    query->setToolTip(tr("Words, or a regular expression, to search every page for; Return or "
                         "Down goes to the pages found (%1; Go > Search all pages, Ctrl+Shift+F)")
                          .arg(keyOf(label->text())));

    auto* words = addControl(QStringLiteral("Words"), new QRadioButton(tr("&Words")));
    words->setChecked(true);
    words->setAccessibleDescription(tr("Pages holding every word, the most relevant first"));
    words->setToolTip(tr("%1 (%2)").arg(words->accessibleDescription(), keyOf(words->text())));
    auto* expression =
        addControl(QStringLiteral("Expression"), new QRadioButton(tr("&Regular expression")));
    expression->setAccessibleDescription(
        tr("Pages with a match of a Perl-compatible regular expression, as Find uses"));
    expression->setToolTip(
        tr("%1 (%2)").arg(expression->accessibleDescription(), keyOf(expression->text())));

    m_hits = new HitList(this);
    auto* results = addControl(QStringLiteral("Results"), new QListView);
    results->setModel(m_hits);
    results->setItemDelegate(new HitDelegate(results));
    // All rows share one size, so the view need not measure each of thousands of hits.
    results->setUniformItemSizes(true);
    results->setSelectionMode(QAbstractItemView::SingleSelection);
    results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results->setAccessibleName(tr("Pages found"));
    results->setToolTip(tr("Return views the page with its matches in the main window, where F3 "
                           "and Shift+F3 step through them; Esc closes this window"));

    auto* found = addControl(QStringLiteral("Found"), new QLabel);
    found->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* indexed = addControl(QStringLiteral("Indexed"), new QLabel);
    indexed->setWordWrap(true);
    indexed->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* stop = addControl(QStringLiteral("StopIndexing"), new QPushButton(tr("&Stop indexing")));
    // Not pressed by Return as a default button, which goes to the query field's filter instead.
    stop->setAutoDefault(false);
    stop->setAccessibleDescription(tr("Stops bringing the index up to date; what it holds stays"));
    stop->setToolTip(tr("%1 (%2)").arg(stop->accessibleDescription(), keyOf(stop->text())));

    auto* column = new QVBoxLayout(content());
    auto* queryRow = new QHBoxLayout;
    queryRow->addWidget(label);
    queryRow->addWidget(query, 1);
    column->addLayout(queryRow);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(words);
    kindRow->addWidget(expression);
    kindRow->addStretch(1);
    column->addLayout(kindRow);
    column->addWidget(results, 1);
    column->addWidget(found);
    auto* indexRow = new QHBoxLayout;
    indexRow->addWidget(indexed, 1);
    indexRow->addWidget(stop);
    column->addLayout(indexRow);

    // Single-shot and restarted by every edit, so the search runs 300 ms after the last keystroke.
    m_typing.setSingleShot(true);
    m_typing.setInterval(typingPauseMs);
    connect(&m_typing, &QTimer::timeout, this, &SearchAllPagesWindow::search);
    m_renewing.setSingleShot(true);
    connect(&m_renewing, &QTimer::timeout, this, &SearchAllPagesWindow::renew);
    // textEdited fires for the user's edits only, not for text set by code.
    connect(query, &QLineEdit::textEdited, this, &SearchAllPagesWindow::searchLater);
    // The two buttons exclude each other, so Words toggling covers every change of kind; search
    // ignores a call whose key is unchanged.
    connect(words, &QRadioButton::toggled, this, &SearchAllPagesWindow::search);
    new QueryKeys(query, [this] { enterResults(); });
    connect(results, &QListView::activated, this,
            [this](const QModelIndex& index) { open(index.row()); });
    connect(stop, &QPushButton::clicked, IndexUpdate::instance(), &IndexUpdate::stop);
    // Esc puts the window away with its query, its choice and its results, for the next opening.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);

    setTabOrder(query, words);
    setTabOrder(words, expression);
    setTabOrder(expression, results);
    setTabOrder(results, stop);
}

void SearchAllPagesWindow::closeEvent(QCloseEvent* event)
{
    // Nothing more reaches a closed window: its search is abandoned, the index's progress not
    // shown.
    m_typing.stop();
    m_renewing.stop();
    delete m_search;
    // Drops both connections made in CreateControls, so no progress reaches the window afterwards.
    IndexUpdate::instance()->disconnect(this);
    framework::Window::closeEvent(event);
}

void SearchAllPagesWindow::searchLater()
{
    m_typing.start();
}

void SearchAllPagesWindow::enterResults()
{
    // What was searched before is searched again behind its rows, which stay to be chosen at
    // once: the index may have grown since.
    if (m_typing.isActive() || searchKey() != m_searched)
        search();
    else
        renew();
    Results()->setFocus();
    // Selects the first row only when there is one and nothing is selected, so a chosen row keeps
    // its place.
    if (!Results()->currentIndex().isValid() && m_hits->rowCount() > 0)
        Results()->setCurrentIndex(m_hits->index(0));
}

void SearchAllPagesWindow::search()
{
    m_typing.stop();
    const QString typed = Query()->text();
    const bool byWords = Words()->isChecked();
    const QString key = searchKey();
    // The key holds both the kind and the text, so only a real change of either starts over.
    if (key == m_searched)
        return;
    // Recorded even for an empty query, so typing the same blank again does nothing.
    m_searched = key;
    m_renewing.stop();
    delete m_search; // the newer query wins
    m_hits->clear();
    m_pattern.reset();
    m_end.reset();
    // An empty or blank query starts nothing and clears the summary instead of saying
    // "Searching…".
    if (startSearch(typed, byWords, false))
        Found()->setText(tr("Searching…"));
}

QString SearchAllPagesWindow::searchKey() const
{
    // "w" or "x" before the text: "wls" and "xls" differ, so switching kind searches anew; renew
    // reads the kind back from that first letter.
    return (Words()->isChecked() ? QLatin1Char('w') : QLatin1Char('x')) + Query()->text();
}

bool SearchAllPagesWindow::startSearch(const QString& typed, bool byWords, bool renewal)
{
    // A blank query leaves m_search unset and shows no summary.
    if (typed.trimmed().isEmpty()) {
        Found()->clear();
        return false;
    }
    m_search = new TextSearch(typed, byWords, this);
    // Only a fresh search starts the index update; a renewal runs because an update is already
    // under way.
    connect(m_search, &TextSearch::compiled, this, [this, renewal](const Pattern& pattern) {
        m_pattern = pattern;
        // Searching is using the index: it is brought up to date meanwhile.
        if (!renewal)
            IndexUpdate::instance()->startUnlessRecent();
    });
    m_renewal = renewal;
    m_renewed.clear();
    // The index's change count when this search began; renewSoon reruns the query only once it
    // differs.
    m_searchedChanges = IndexUpdate::instance()->progress().changes;
    // Timed to pace renewals: see renewSoon.
    m_searchTime.start();
    // A renewal's hits wait in m_renewed so the rows shown do not change while it runs.
    if (renewal)
        connect(m_search, &TextSearch::found, this,
                [this](const QList<Hit>& hits) { m_renewed.append(hits); });
    else
        connect(m_search, &TextSearch::found, this, &SearchAllPagesWindow::addHits);
    connect(m_search, &TextSearch::finished, this, &SearchAllPagesWindow::ended);
    return true;
}

void SearchAllPagesWindow::addHits(const QList<Hit>& hits)
{
    m_hits->add(hits);
    // The first batch selects its first row, so Return views it at once.
    if (!Results()->currentIndex().isValid())
        Results()->setCurrentIndex(m_hits->index(0));
    const int pages = m_hits->rowCount();
    Found()->setText(tr("Searching… %1 page(s) so far", nullptr, pages).arg(number(pages)));
}

void SearchAllPagesWindow::ended(const SearchEnd& end)
{
    // Deleted later, as this runs inside the search's own signal.
    m_search->deleteLater();
    m_search.clear();
    m_searchMs = m_searchTime.elapsed();
    const bool renewal = std::exchange(m_renewal, false);
    if (renewal) {
        // The rows up to the selected one stay where the reader has them.
        m_hits->renew(std::exchange(m_renewed, {}), Results()->currentIndex().row() + 1);
        if (!Results()->currentIndex().isValid() && m_hits->rowCount() > 0)
            Results()->setCurrentIndex(m_hits->index(0));
    }
    m_end = end;
    showFound();
    // A damaged index is made anew; the next search finds what it holds by then.
    if (end.problem && end.problem->damaged)
        IndexUpdate::instance()->rebuild();
    if (!renewal)
        emit searchEnded();
}

void SearchAllPagesWindow::showFound()
{
    // Nothing is shown before a search has ended, nor while one runs, whose own "Searching…" text
    // stands.
    if (!m_end || searching())
        return;
    const SearchEnd& end = *m_end;
    const IndexUpdate::Progress& progress = IndexUpdate::instance()->progress();
    // Whether the answer may miss pages: the index is not whole yet.
    const bool partial =
        !progress.elsewhere && (progress.running || progress.indexed < progress.total);
    QString text;
    if (partial) {
        // Example: 12 pages, 10 listed, 500 of 2,000 indexed and 150,000 ms left give "12 pages so
        // far, the 10 most relevant listed — 500 of 2,000 pages indexed, about 3 minutes left."
        text = end.pages == 0 ? tr("No page yet")
                              : tr("%1 page(s) so far", nullptr, end.pages).arg(number(end.pages));
        if (end.listed < end.pages)
            text += tr(", the %1 most relevant listed").arg(number(end.listed));
        if (progress.total == 0) {
            text += tr(" — the installed pages are being listed");
        } else {
            text += tr(" — %1 of %2 page(s) indexed", nullptr, progress.total)
                        .arg(number(progress.indexed), number(progress.total));
            if (!progress.running)
                text += tr(" (indexing stopped)");
            else if (progress.msLeft >= 0)
                text += tr(", %1").arg(timeLeft(progress.msLeft));
        }
        text += QLatin1Char('.');
    } else {
        text = end.pages == 0 ? (Words()->isChecked() ? tr("No page holds every word.")
                                                      : tr("No page has a match."))
                              : tr("%1 page(s) found.", nullptr, end.pages).arg(number(end.pages));
        if (end.listed < end.pages)
            text = tr("%1 pages found; the %2 most relevant are listed.")
                       .arg(number(end.pages), number(end.listed));
    }
    if (end.unfinished > 0)
        text += QLatin1Char(' ') + tr("%1 page(s) need(s) too much backtracking to be searched "
                                      "to the end.",
                                      nullptr, end.unfinished)
                                       .arg(number(end.unfinished));
    // A problem reading the index replaces the counts, and a refusal of the query replaces even
    // that.
    if (end.problem)
        text = tr("The index cannot be read: %1").arg(end.problem->message);
    using Refusal = SearchEnd::Refusal;
    if (end.refusal == Refusal::NoWords)
        text = tr("Type words of letters or digits.");
    else if (end.refusal == Refusal::TooLong)
        text = tr("Words to search for are at most %1 characters long.")
                   .arg(number(int(TextSearch::mostWordsLength)));
    else if (end.refusal == Refusal::Pattern)
        text = end.patternProblem;
    Found()->setText(text);
}

void SearchAllPagesWindow::renewSoon()
{
    // The summary is refreshed on every progress signal, the index counts in it changing.
    showFound();
    // A renewal is scheduled only when a pattern compiled, none is pending, and the index changed
    // since the search began.
    if (!m_pattern || m_renewing.isActive() ||
        IndexUpdate::instance()->progress().changes == m_searchedChanges)
        return;
    // At least a second, and twice the last search: a 700 ms search waits 1,400 ms.
    m_renewing.start(int(std::max(renewMs, 2 * m_searchMs)));
}

void SearchAllPagesWindow::renew()
{
    // A search running finds what the index holds by now.
    if (searching() || !m_pattern)
        return;
    const QString typed = Query()->text();
    const QString searched = m_searched.mid(1);
    // The user is changing the query; the pending search will take it, so nothing is renewed.
    if (typed != searched)
        return;
    // mid(1) drops the kind letter that searchKey put first.
    startSearch(searched, m_searched.startsWith(QLatin1Char('w')), true);
}

void SearchAllPagesWindow::open(int row)
{
    // The pattern is needed to mark the matches, so nothing opens before it compiles.
    if (row < 0 || row >= m_hits->rowCount() || !m_pattern)
        return;
    HitView* view = HitView::show(m_hits->hit(row), *m_pattern);
    connect(view, &HitView::selected, this, [this](bool found) {
        if (!found)
            Found()->setText(tr("The page no longer holds the match: the index is older than "
                                "the page."));
    });
}

void SearchAllPagesWindow::showIndexProgress()
{
    const IndexUpdate* update = IndexUpdate::instance();
    const IndexUpdate::Progress& progress = update->progress();
    // Stop can only be pressed while an update runs.
    StopIndexing()->setEnabled(progress.running);
    QString text;
    if (progress.elsewhere)
        text = tr("Another copy of Tarvelle is updating the index; searching what it holds.");
    else if (progress.running && progress.total == 0)
        text = tr("Listing the installed pages…");
    else if (progress.total > 0)
        text = tr("%1 of %2 page(s) indexed", nullptr, progress.total)
                   .arg(number(progress.indexed), number(progress.total));
    if (progress.unformatted > 0)
        text += tr("; %1 could not be formatted").arg(number(progress.unformatted));
    // "(stopped)" marks an update of ours that ended short of every page.
    if (!text.isEmpty() && !progress.running && !progress.elsewhere &&
        progress.indexed < progress.total)
        text += tr(" (stopped)");
    // Told until an update succeeds: the index cannot be written, man cannot be run...
    if (!update->problem().isEmpty() && !progress.running)
        text = progress.unwritable ? tr("%1 Searching what it holds.").arg(update->problem())
                                   : update->problem();
    Indexed()->setText(text);
}

} // namespace find::fulltext
