#include "TestSupport.h"
#include "pages/navigation/PageIndex.h"
#include "pages/navigation/PageOffers.h"

#include <QAbstractItemView>

// Installed pages offered as a page name is typed, from man-db's index of a copy of the tests'
// pages.
class OffersTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void offersAsYouType_data();
    void offersAsYouType();
    void choosingAnOfferDoesNotView();

  private:
    IndexedPages pages;
};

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

void OffersTest::offersAsYouType()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, offers);
    QLineEdit* field = window->ManPageField();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    field->setFocus();
    QTest::keyClicks(field, typed);
    auto* completer = qobject_cast<pages::navigation::PageOffers*>(field->completer());
    QVERIFY(completer);
    QTRY_VERIFY(window->findChild<pages::navigation::PageIndex*>()->isLoaded());
    const QAbstractItemModel* model = completer->completionModel();
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row)
        shown.append(model->index(row, 0).data().toString());
    QCOMPARE(shown, offers);
    QCOMPARE(completer->popup()->isVisible(), !offers.isEmpty());
}

void OffersTest::choosingAnOfferDoesNotView()
{
    QLineEdit* field = window->ManPageField();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    field->setFocus();
    QTest::keyClicks(field, "tarvl");
    QCompleter* completer = field->completer();
    QTRY_COMPARE(completer->completionModel()->rowCount(), 1);
    QTRY_VERIFY(completer->popup()->isVisible());
    QSignalSpy shown(window, &mainWindow::pageShown);
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QCOMPARE(field->text(), QStringLiteral("7 tarvlinks"));
    QVERIFY(!completer->popup()->isVisible());
    QVERIFY(shown.isEmpty());
    QVERIFY(window->editarea()->text().isEmpty());
}

TARVELLE_TEST_MAIN(OffersTest)
#include "tst_offers.moc"
