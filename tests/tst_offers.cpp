/*
 * Drives the window's page field with real key and mouse events and checks the list of offers that
 * opens under it. The checks cover which rows a typed text brings and in what order, where the
 * list sits, that it opens only for typing, how keys and clicks choose, and what it tells
 * accessibility tools. Most tests first call typeUntilOffered, which activates the window, focuses
 * the field, types and waits for a visible list. shownOffers then finds that list by scanning all
 * widgets. A QSignalSpy on pageShown tells choosing from viewing.
 */
#include "TestSupport.h"
#include "pages/navigation/InstalledPages.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QListView>

// Installed pages offered as a page name is typed, from man-db's index of a copy of the tests'
// pages. Keys and clicks go through the window, as the window system delivers them.
class OffersTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void offersAsYouType_data();
    void offersAsYouType();
    void onePressViews_data();
    void onePressViews();
    void notOfferedForNamesFromElsewhere_data();
    void notOfferedForNamesFromElsewhere();
    void keysChooseAnOffer_data();
    void keysChooseAnOffer();
    void clickTakesAnOffer();
    void offersAreAccessible();

  private:
    // The list of offers when it is open.
    static QListView* shownOffers();
    // Types into the field, which has the focus, until the offers are open.
    void typeUntilOffered(const QString& typed);
    // Sent to the window handle, so the key goes to whichever widget holds the focus rather than
    // to one named here.
    void key(Qt::Key key) { QTest::keyClick(window->windowHandle(), key); }
    // QTest::mouseClick on a QWindow takes window coordinates, so the point is mapped from the
    // widget's own: a point at (5, 5) in a viewport whose corner sits at (10, 40) in the window is
    // clicked at (15, 45).
    static void click(QWidget* widget, QPoint at)
    {
        QWidget* top = widget->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, at));
    }
    // The first InstalledPages found among the window's children, or nullptr when there is none;
    // the tests call through it without a check, so the window must hold one.
    pages::navigation::InstalledPages* installed() const
    {
        return window->findChild<pages::navigation::InstalledPages*>();
    }

    // A member, so it lives as long as the test object and spans every test function.
    IndexedPages pages;
};

// Takes the first visible QListView in the whole application, so the offers must be the only list
// view shown while a test runs; nullptr is how the tests read a closed list.
QListView* OffersTest::shownOffers()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* list = qobject_cast<QListView*>(widget); list && list->isVisible())
            return list;
    return nullptr;
}

// Activation is awaited before typing, since keys sent to an inactive window may not reach the
// field; QTRY_VERIFY then polls until the list shows, failing after its default timeout.
void OffersTest::typeUntilOffered(const QString& typed)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->ManPageField()->setFocus();
    QTest::keyClicks(window->ManPageField(), typed);
    QTRY_VERIFY(shownOffers());
}

// Each row gives the text typed and the offers expected, top to bottom. In the row for "fix" the
// two tarvfix pages come first, their names holding the text, and the four others follow because
// only their descriptions hold it, in "fixture".
void OffersTest::offersAsYouType_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("offers");

    const QString one = "tarvfix (1) \u2014 fixture page in section one";
    const QString three = "tarvfix (3) \u2014 fixture page in section three";
    const QString links = "tarvlinks (7) \u2014 fixture page whose references lead to other pages";
    const QString demonstration =
        "tarvdemonstration (1) \u2014 fixture page reached across a hyphenated line end";
    const QString emphasis = "tarvemph (1) \u2014 fixture page with emphasis";
    const QString outline =
        "tarvoutline (1) \u2014 fixture page with sections, subsections and options";
    QTest::newRow("start of a name") << "tarvf" << QStringList{one, three};
    QTest::newRow("any case") << "TARVF" << QStringList{one, three};
    QTest::newRow("inside a name") << "demonstr" << QStringList{demonstration};
    QTest::newRow("description") << "references lead" << QStringList{links};
    QTest::newRow("names first, then descriptions")
        << "fix" << QStringList{one, three, demonstration, emphasis, links, outline};
    QTest::newRow("section first") << "3 tarv" << QStringList{three};
    QTest::newRow("nothing") << "zzqx" << QStringList{};
}

// The list is found by its object name before any key, so it can be had while still hidden, and
// QAbstractItemModelTester watches its model through every change the typing makes, failing the
// test on any inconsistent signal or index. The wait is on the installed pages being loaded, not
// on the list, because the row for "zzqx" never opens it.
void OffersTest::offersAsYouType()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, offers);
    QLineEdit* field = window->ManPageField();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    field->setFocus();
    auto* list = window->findChild<QListView*>("PageOffers");
    QVERIFY(list);
    QAbstractItemModelTester tester(list->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTest::keyClicks(field, typed);
    QTRY_VERIFY(installed()->isLoaded());
    QStringList shown;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        shown.append(list->model()->index(row, 0).data().toString());
    QCOMPARE(shown, offers);
    QCOMPARE(list->isVisible(), !offers.isEmpty());
    // Under the field, clear of the View button.
    if (list->isVisible()) {
        // QRect::bottom() is top + height - 1, so one more is the first row below the field: the
        // list touches it with no gap and no overlap.
        QCOMPARE(list->geometry().top(), field->geometry().bottom() + 1);
        QVERIFY(!list->geometry().intersects(window->PushButton1()->geometry()));
    }
}

void OffersTest::onePressViews_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("mouse") << true;
    QTest::newRow("Tab and Space") << false;
}

// Typing "tarvfix" opens the offers; a single press on View, by mouse or by Tab then Space, must
// view the typed page, leave the field's text as typed and close the list.
void OffersTest::onePressViews()
{
    QFETCH(bool, byMouse);
    typeUntilOffered("tarvfix");
    QSignalSpy shown(window, &mainWindow::pageShown);
    QPushButton* view = window->PushButton1();
    if (byMouse) {
        click(view, view->rect().center());
    } else {
        key(Qt::Key_Tab);
        key(Qt::Key_Space);
    }
    // The signal may already have come during the click or keys, which is why the count is checked
    // before waiting.
    QVERIFY(shown.count() == 1 || shown.wait());
    QVERIFY(window->editarea()->text().contains("fixture page in section one"));
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("tarvfix"));
    QVERIFY(!shownOffers());
}

void OffersTest::notOfferedForNamesFromElsewhere_data()
{
    QTest::addColumn<bool>("viewed");
    QTest::newRow("a page viewed from elsewhere") << true;
    QTest::newRow("the field's text set") << false;
}

// A name that reaches the field without typing, by viewPage or setText, must not open offers, even
// when the installed pages finish loading after it while the field has the focus.
void OffersTest::notOfferedForNamesFromElsewhere()
{
    QFETCH(bool, viewed);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->ManPageField()->setFocus();
    QSignalSpy shown(window, &mainWindow::pageShown);
    if (viewed) {
        window->viewPage("tarvfix");
        QVERIFY(shown.wait());
        window->ManPageField()->setFocus(); // the page shown took it
    } else {
        window->ManPageField()->setText("tarvfix");
        installed()->load();
    }
    // The installed pages arrive after the name, with the focus in the field.
    QTRY_VERIFY(installed()->isLoaded());
    QVERIFY(window->ManPageField()->hasFocus());
    QVERIFY(!shownOffers());
}

// Every row starts from "tarvf" typed, with the two offers tarvfix (1) and tarvfix (3); the text
// column is what the field holds after the keys, an offer being written section first, as "1
// tarvfix". Up from no choice goes to the last offer, and PageDown then Down stays on the last.
void OffersTest::keysChooseAnOffer_data()
{
    QTest::addColumn<QList<Qt::Key>>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("views"); // Return views what the field then holds

    using Keys = QList<Qt::Key>;
    QTest::newRow("down") << Keys{Qt::Key_Down} << "1 tarvfix" << true << false;
    QTest::newRow("down twice") << Keys{Qt::Key_Down, Qt::Key_Down} << "3 tarvfix" << true << false;
    QTest::newRow("past the last")
        << Keys{Qt::Key_PageDown, Qt::Key_Down} << "3 tarvfix" << true << false;
    QTest::newRow("up to what was typed")
        << Keys{Qt::Key_Down, Qt::Key_Up} << "tarvf" << true << false;
    QTest::newRow("up from none") << Keys{Qt::Key_Up} << "3 tarvfix" << true << false;
    QTest::newRow("return takes it and views it")
        << Keys{Qt::Key_Down, Qt::Key_Return} << "1 tarvfix" << false << true;
    QTest::newRow("return with none chosen views what was typed")
        << Keys{Qt::Key_Return} << "tarvf" << false << true;
    QTest::newRow("esc closes") << Keys{Qt::Key_Down, Qt::Key_Escape} << "1 tarvfix" << false
                                << false;
}

// The spy is made only after typing, so it counts what the keys alone cause.
void OffersTest::keysChooseAnOffer()
{
    QFETCH(QList<Qt::Key>, keys);
    QFETCH(QString, text);
    QFETCH(bool, open);
    QFETCH(bool, views);
    typeUntilOffered("tarvf");
    // Two offers must show before any key, so each row's keys act on the same list.
    QTRY_COMPARE(shownOffers()->model()->rowCount(), 2);
    QSignalSpy shown(window, &mainWindow::pageShown);
    for (Qt::Key each : keys)
        key(each);
    QCOMPARE(window->ManPageField()->text(), text);
    QCOMPARE(shownOffers() != nullptr, open);
    QVERIFY(window->ManPageField()->hasFocus());
    if (views) {
        // The wait here is twenty seconds, longer than QSignalSpy's default five, as viewing runs
        // man.
        QVERIFY(!shown.isEmpty() || shown.wait(20000));
        QCOMPARE(shown.size(), 1);
        QVERIFY(!window->editarea()->text().isEmpty());
        return;
    }
    // Choosing is not viewing.
    QVERIFY(shown.isEmpty());
    QVERIFY(window->editarea()->text().isEmpty());
}

// Row 1 is tarvfix (3); visualRect is in viewport coordinates, so the click goes to the viewport.
// A click chooses and closes the list but views nothing, and the focus stays in the field.
void OffersTest::clickTakesAnOffer()
{
    typeUntilOffered("tarvf");
    QListView* list = shownOffers();
    QTRY_COMPARE(list->model()->rowCount(), 2);
    click(list->viewport(), list->visualRect(list->model()->index(1, 0)).center());
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("3 tarvfix"));
    QVERIFY(!shownOffers());
    QVERIFY(window->ManPageField()->hasFocus());
    QVERIFY(window->editarea()->text().isEmpty());
}

// The list's accessible name is checked, and its children follow the model: child 0 reads as the
// first offer's display text.
void OffersTest::offersAreAccessible()
{
    typeUntilOffered("tarvf");
    QTRY_COMPARE(shownOffers()->model()->rowCount(), 2);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(shownOffers());
    QVERIFY(list);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Pages offered"));
    QCOMPARE(list->childCount(), 2);
    QCOMPARE(list->child(0)->text(QAccessible::Name),
             QStringLiteral("tarvfix (1) \u2014 fixture page in section one"));
}

TARVELLE_TEST_MAIN(OffersTest)
#include "tst_offers.moc"
