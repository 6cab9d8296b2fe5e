/*
 * Drives the main window through Qt Test to check that references on a shown page lead to other
 * pages by Ctrl+click, pointer shape, context menu and keys. Each row views a page from the tests'
 * own indexed pages. `initTestCase` replaces the web opener once, so web addresses are recorded in
 * `opened` instead of being opened, and `init` empties that list before every test. `pointOf`
 * turns a phrase into a viewport point and also moves the text cursor there, and the keyboard
 * tests rely on that move. Some tests change MANPATH and PATH through `ScopedEnvironment` to put
 * an unindexed folder or fake tools in front of man.
 */
#include "TestSupport.h"
#include "pages/navigation/InstalledPages.h"
#include "pages/navigation/PageLinks.h"
#include "pages/navigation/PageReferences.h"
#include "pages/text/PageNotice.h"

#include <QMenu>
#include <QTemporaryDir>

// The references of a page lead to other pages: Ctrl+click, the pointer over them, the context
// menu; over a copy of the tests' pages indexed by man-db.
class LinksTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();

    void ctrlClickFollows_data();
    void ctrlClickFollows();
    void pointerOverReferences();
    void contextMenuOffersThePage();
    void pagesNotListed_data();
    void pagesNotListed();
    void keyboardFollows();
    void referenceKeys_data();
    void referenceKeys();
    void missingPageIsTold_data();
    void missingPageIsTold();
    void referencesLookLikeLinks();
    void marksGoWithTheirPage();
    void sectionsOfThePageItself();
    void namesInEveryScript_data();
    void namesInEveryScript();

  private:
    QPoint pointOf(const QString& phrase, int offset) const;
    void showLinksPage();

    // Its path() is the MANPATH folder that `pagesNotListed` starts from.
    IndexedPages pages;
    // Every address the web opener was asked for, in order; `ctrlClickFollows` expects at most
    // one.
    QList<QUrl> opened;
};

void LinksTest::initTestCase()
{
    // Set once for the whole run; the lambda captures this, so addresses land in this object's
    // `opened`.
    pages::navigation::PageLinks::setWebOpener(
        [this](const QUrl& address) { opened.append(address); });
}

void LinksTest::init()
{
    // Cleared first, so each data row starts with no addresses from earlier rows.
    opened.clear();
    WindowTest::init();
}

// A point inside the character offset places into the first occurrence of phrase on the page.
QPoint LinksTest::pointOf(const QString& phrase, int offset) const
{
    PageArea* area = window->editarea();
    // indexOf gives -1 when the phrase is absent, and then a null point is returned for the caller
    // to check.
    const int at = int(area->text().indexOf(phrase));
    if (at < 0)
        return {};
    QTextCursor cursor(area->document());
    // For "tarvfix(1)" with offset 8, the cursor stands after "tarvfix(", so the point falls on
    // the section digit.
    cursor.setPosition(at + offset);
    area->setTextCursor(cursor);
    // Scrolls first; without it, a phrase below the screen would give a point outside the
    // viewport.
    area->ensureCursorVisible();
    const QRect caret = area->cursorRect(cursor);
    // cursorRect's left edge is the caret, before the character; adding half an 'M' lands in the
    // middle of the character after it.
    return {caret.left() + area->fontMetrics().horizontalAdvance(QLatin1Char('M')) / 2,
            caret.center().y()};
}

void LinksTest::showLinksPage()
{
    viewPage(window, "tarvlinks");
    auto* installed = window->findChild<pages::navigation::InstalledPages*>();
    // QTRY_VERIFY polls until the listing of installed pages reports loaded, so lookups that
    // depend on it see it.
    QTRY_VERIFY(installed->isLoaded());
}

void LinksTest::ctrlClickFollows_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<int>("offset");
    // The man page field after Ctrl+click; empty means nothing is followed and the field keeps
    // "tarvlinks".
    QTest::addColumn<QString>("words");
    // The one address handed to the web opener; empty means none.
    QTest::addColumn<QString>("address");

    QTest::newRow("running text") << "tarvfix(1)" << 2 << "1 tarvfix"
                                  << "";
    QTest::newRow("on the section") << "tarvfix(1)" << 8 << "1 tarvfix"
                                    << "";
    QTest::newRow("bold") << "tarvemph(1) stands" << 0 << "1 tarvemph"
                          << "";
    QTest::newRow("see also") << "tarvfix(3)" << 3 << "3 tarvfix"
                              << "";
    // Both halves of a reference broken across lines lead to the same page.
    QTest::newRow("hyphenated, first line") << "tarvdemonstra" << 5 << "1 tarvdemonstration"
                                            << "";
    QTest::newRow("hyphenated, second line") << "tion(1)" << 1 << "1 tarvdemonstration"
                                             << "";
    QTest::newRow("not installed") << "tarvnowhere(1)" << 3 << ""
                                   << "";
    QTest::newRow("plain word") << "running" << 2 << ""
                                << "";
    QTest::newRow("beside the end of the line") << "tarvemph(1)\n\n"
                                                << 14 << ""
                                                << "";
    QTest::newRow("web address") << "https://" << 10 << ""
                                 << "https://example.org/tarvelle";
}

void LinksTest::ctrlClickFollows()
{
    QFETCH(QString, phrase);
    QFETCH(int, offset);
    QFETCH(QString, words);
    QFETCH(QString, address);
    showLinksPage();
    const QPoint point = pointOf(phrase, offset);
    // A missing phrase fails here instead of clicking at the origin.
    QVERIFY(!point.isNull());
    // The spy is made before the clicks, so an emission during the Ctrl+click is caught.
    QSignalSpy shown(window, &mainWindow::pageShown);

    // A plain click only places the cursor.
    QTest::mouseClick(window->editarea()->viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("tarvlinks"));

    QTest::mouseClick(window->editarea()->viewport(), Qt::LeftButton, Qt::ControlModifier, point);
    // Ctrl+click follows the reference, or leaves the field alone when the row expects nothing.
    QCOMPARE(window->ManPageField()->text(), words.isEmpty() ? QStringLiteral("tarvlinks") : words);
    QCOMPARE(opened, address.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(address)});
    if (!words.isEmpty()) {
        // pageShown may already have fired during the click; wait() alone would only catch a later
        // emission.
        QVERIFY(!shown.isEmpty() || shown.wait());
        // For "1 tarvfix" this looks for "TARVFIX" in the new text.
        QVERIFY(window->editarea()->text().contains(words.split(' ').last().toUpper()));
    }
}

void LinksTest::pointerOverReferences()
{
    showLinksPage();
    QWidget* viewport = window->editarea()->viewport();
    // Sends a synthetic move straight to the viewport with the given modifiers and reports the
    // pointer shape after it.
    auto moveTo = [&](const QPoint& point, Qt::KeyboardModifiers modifiers) {
        QMouseEvent move(QEvent::MouseMove, point, viewport->mapToGlobal(point), Qt::NoButton,
                         Qt::NoButton, modifiers);
        QApplication::sendEvent(viewport, &move);
        return viewport->cursor().shape();
    };
    const QPoint reference = pointOf("tarvfix(1)", 2);
    // Only the Ctrl modifier over an installed page's reference gives the pointing hand; the next
    // two checks cover no Ctrl, and Ctrl over the page that is not installed.
    QCOMPARE(moveTo(reference, Qt::ControlModifier), Qt::PointingHandCursor);
    QCOMPARE(moveTo(reference, Qt::NoModifier), Qt::IBeamCursor);
    QCOMPARE(moveTo(pointOf("tarvnowhere(1)", 2), Qt::ControlModifier), Qt::IBeamCursor);
}

void LinksTest::contextMenuOffersThePage()
{
    showLinksPage();
    QWidget* viewport = window->editarea()->viewport();
    const QPoint point = pointOf("tarvfix(3)", 1);
    // A mouse-reason request at the reference, as a right click would send.
    QContextMenuEvent request(QContextMenuEvent::Mouse, point, viewport->mapToGlobal(point));
    QApplication::sendEvent(viewport, &request);
    // The menu that opens is found as the application's active popup.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("View tarvfix(3)"));
    // The text area's own entries stay.
    QVERIFY(menu->actions().size() > 2);

    QSignalSpy shown(window, &mainWindow::pageShown);
    // Triggering the first entry views the reference's page, section included.
    menu->actions().first()->trigger();
    menu->close();
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("3 tarvfix"));
    QVERIFY(!shown.isEmpty() || shown.wait());
}

void LinksTest::pagesNotListed_data()
{
    // Adds the temporary folder, which mandb never indexed, to MANPATH.
    QTest::addColumn<bool>("unindexedFolder");
    // Puts a fake apropos first in PATH, so the listing of installed pages never arrives.
    QTest::addColumn<bool>("listingUnread");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("words");
    // tarvnowhere(1) is in a folder of MANPATH that mandb has not indexed.
    QTest::newRow("a folder not indexed") << true << false << "tarvnowhere(1)"
                                          << "1 tarvnowhere";
    QTest::newRow("the listing not read yet") << false << true << "tarvfix(1)"
                                              << "1 tarvfix";
    // Neither change: tarvnowhere(1) exists nowhere man looks.
    QTest::newRow("not a page at all") << false << false << "tarvnowhere(1)"
                                       << "";
}

// A reference to a page man finds is a link, whether or not man-db's index lists the page.
void LinksTest::pagesNotListed()
{
    QFETCH(bool, unindexedFolder);
    QFETCH(bool, listingUnread);
    QFETCH(QString, phrase);
    QFETCH(QString, words);
    QTemporaryDir extra;
    // A minimal page written by hand into a man1 folder of its own.
    QDir(extra.path()).mkpath("man1");
    QFile page(extra.filePath("man1/tarvnowhere.1"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write(".TH TARVNOWHERE 1\n.SH NAME\ntarvnowhere \\- a page the index does not list\n");
    page.close();
    ScopedEnvironment manpath(
        "MANPATH", QFile::encodeName(pages.path() + (unindexedFolder ? ":" + extra.path() : "")));
    // An apropos that never answers: the listing is never read.
    QTemporaryDir tools;
    const Gate never(tools.filePath("gate"));
    // The script reads a line from the file "gate" beside it, the same path `never` is built on.
    writeTool(tools.path(), "apropos", "read _ < \"$(dirname \"$0\")/gate\"\n");
    // The unchanged PATH lets the real apropos answer.
    ScopedEnvironment path("PATH", listingUnread ? pathWithFirst(tools.path()) : qgetenv("PATH"));

    // showLinksPage is not used here: it waits for the listing, which the fake apropos never
    // gives.
    viewPage(window, "tarvlinks");
    QSignalSpy shown(window, &mainWindow::pageShown);
    QTest::mouseClick(window->editarea()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      pointOf(phrase, 3));
    if (words.isEmpty()) {
        // man is asked, says no, and nothing is followed.
        QVERIFY(!shown.wait(3000));
        QCOMPARE(window->ManPageField()->text(), QStringLiteral("tarvlinks"));
        return;
    }
    QVERIFY(shown.wait(20000));
    QCOMPARE(window->ManPageField()->text(), words);
    // With the listing unread it must still be unloaded, so the page was found by asking man; the
    // other rows pass whatever the listing's state.
    QVERIFY(!window->findChild<pages::navigation::InstalledPages*>()->isLoaded() || !listingUnread);
}

// With the text cursor on a reference, the Menu key offers it and Ctrl+Return follows it.
void LinksTest::keyboardFollows()
{
    showLinksPage();
    // Only the side effect is wanted: the text cursor moves onto tarvfix(3).
    pointOf("tarvfix(3)", 2); // the text cursor goes there
    const QPoint caret = window->editarea()->cursorRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, caret,
                              window->editarea()->viewport()->mapToGlobal(caret));
    // Sent to the text area itself, not its viewport, with the keyboard reason, as the Menu key
    // would.
    QApplication::sendEvent(window->editarea(), &request);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("View tarvfix(3)"));
    menu->close();

    // Offset 4 keeps the cursor inside tarvemph(1) for the Ctrl+Return that follows.
    pointOf("tarvemph(1) stands", 4);
    QSignalSpy shown(window, &mainWindow::pageShown);
    QTest::keyClick(window->editarea(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(!shown.isEmpty() || shown.wait());
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("1 tarvemph"));
}

void LinksTest::referenceKeys_data()
{
    QTest::addColumn<int>("downs"); // presses of Ctrl+Down, then of Ctrl+Up
    QTest::addColumn<int>("ups");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("words"); // viewed by Return then

    // Counted from the start, the references run tarvfix(1), tarvnowhere(1), tarvemph(1), the
    // broken tarvdemonstration(1), and sixth tarvfix(3).
    QTest::newRow("Ctrl+Down") << 1 << 0 << "tarvfix(1)"
                               << "1 tarvfix";
    QTest::newRow("Ctrl+Down three times") << 3 << 0 << "tarvemph(1)"
                                           << "1 tarvemph";
    QTest::newRow("broken across lines")
        << 4 << 0 << QString::fromUtf8("tarvdemonstra‐\n       tion(1)") << "1 tarvdemonstration";
    QTest::newRow("Ctrl+Up back") << 3 << 1 << "tarvnowhere(1)"
                                  << "";
    QTest::newRow("beyond the screen") << 6 << 0 << "tarvfix(3)"
                                       << "3 tarvfix";
}

// Ctrl+Down and Ctrl+Up select the next and the previous reference, beyond the screen too, and
// Return follows the one selected.
void LinksTest::referenceKeys()
{
    QFETCH(int, downs);
    QFETCH(int, ups);
    QFETCH(QString, selected);
    QFETCH(QString, words);
    showLinksPage();
    // With 190 pixels of height, the sixth reference has to be scrolled to.
    window->centralWidget()->setFixedSize(800, 190); // "SEE ALSO" is below the screen
    PageArea* area = window->editarea();
    // Counting of Ctrl+Down presses starts from the top of the page.
    area->moveCursor(QTextCursor::Start);
    for (int press = 0; press < downs + ups; ++press)
        QTest::keyClick(area, press < downs ? Qt::Key_Down : Qt::Key_Up, Qt::ControlModifier);
    const QString text = area->text();
    const pages::text::TextRange range = area->selection();
    QCOMPARE(text.mid(range.start, range.length), selected);
    // Selecting a reference scrolls it into view.
    QVERIFY(area->viewport()->rect().contains(area->cursorRect()));

    QSignalSpy shown(window, &mainWindow::pageShown);
    QTest::keyClick(area, Qt::Key_Return);
    if (words.isEmpty()) {
        QCOMPARE(window->ManPageField()->text(), QStringLiteral("tarvlinks"));
        QCOMPARE(area->text(), text); // Return is neither followed nor typed
        return;
    }
    QVERIFY(!shown.isEmpty() || shown.wait(20000));
    QCOMPARE(window->ManPageField()->text(), words);
    // After following, the keyboard focus is still on the text area, ready for the next Ctrl+Down.
    QCOMPARE(QApplication::focusWidget(), area);
}

void LinksTest::missingPageIsTold_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("Ctrl+Return") << false;
    QTest::newRow("Ctrl+click") << true;
}

// A reference to a page man does not find is told in the page's corner, by keys or mouse.
void LinksTest::missingPageIsTold()
{
    QFETCH(bool, byMouse);
    showLinksPage();
    // The point is also where the text cursor now stands, so Ctrl+Return acts on the same
    // reference.
    const QPoint point = pointOf("tarvnowhere(1)", 3);
    for (int press = 0; press < 2; ++press) { // man asked, then its answer known
        if (byMouse)
            QTest::mouseClick(window->editarea()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              point);
        else
            QTest::keyClick(window->editarea(), Qt::Key_Return, Qt::ControlModifier);
        // Found anew each time, since the notice may only be created after the press.
        const auto notice = [this] {
            return window->editarea()->findChild<pages::text::PageNotice*>();
        };
        QTRY_VERIFY(notice() && notice()->isVisible());
        QCOMPARE(notice()->text(), QStringLiteral("No page tarvnowhere(1) is installed"));
        // Hidden, so that the second round has to show it again rather than pass on the first
        // notice.
        notice()->hide();
    }
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("tarvlinks"));
}

// The references on the screen are underlined, keeping their own colour and bold; the Menu key's
// entry for the reference at the text cursor is chosen already, and nothing disabled is offered.
void LinksTest::referencesLookLikeLinks()
{
    showLinksPage();
    PageArea* area = window->editarea();
    QStringList marked;
    // The comma clears `marked` before each poll, and the list is refilled from the current marks
    // until tarvemph(1) is among them.
    QTRY_VERIFY((marked.clear(), [&] {
        for (const auto& link : area->extraSelections())
            marked.append(link.cursor.selectedText());
        return marked.contains("tarvemph(1)");
    }()));
    // References to pages that are not installed and web addresses are marked too.
    for (const char* reference : {"tarvfix(1)", "tarvnowhere(1)", "https://example.org/tarvelle"})
        QVERIFY2(marked.contains(reference), qPrintable(marked.join(", ")));
    for (const auto& link : area->extraSelections()) {
        QVERIFY(link.format.fontUnderline());
        // No colour and no weight are set, so the text's own colour and bold show through the
        // underline.
        QVERIFY(!link.format.hasProperty(QTextFormat::ForegroundBrush));
        QVERIFY(!link.format.hasProperty(QTextFormat::FontWeight));
    }

    pointOf("tarvfix(1)", 2);
    const QPoint caret = area->cursorRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, caret,
                              area->viewport()->mapToGlobal(caret));
    QApplication::sendEvent(area, &request);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    // The first entry is already active, so a plain Return picks it.
    QCOMPARE(menu->activeAction(), menu->actions().first());
    for (QAction* action : menu->actions())
        QVERIFY2(action->isEnabled() || action->isSeparator(), qPrintable(action->text()));
    QSignalSpy shown(window, &mainWindow::pageShown);
    QTest::keyClick(menu, Qt::Key_Return);
    QVERIFY(!shown.isEmpty() || shown.wait(20000));
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("1 tarvfix"));
}

// The marks belong to the page shown: a page viewed after, kept or dropped, has marks of its own.
void LinksTest::marksGoWithTheirPage()
{
    showLinksPage();
    PageArea* area = window->editarea();
    QTRY_VERIFY(!area->extraSelections().isEmpty());
    viewPage(window, "tarvfix");
    // The new page has its own marks; the existing comment names the one expected.
    QTRY_VERIFY(!area->extraSelections().isEmpty()); // tarvfix(3) in SEE ALSO
    for (const auto& link : area->extraSelections())
        QCOMPARE(link.cursor.document(), area->document());
    {
        QTemporaryDir tools;
        writeTool(tools.path(), "man", "kill -SEGV $$\n"); // the earlier page comes back
        ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
        // The scope ends before the checks, giving back the real man in PATH.
        RecordingDialogs dialogs;
        viewPage(window, "tarvlinks");
    }
    // Renders the viewport once, as a paint would, before the marks are polled.
    area->viewport()->grab();
    QTRY_VERIFY(!area->extraSelections().isEmpty());
    for (const auto& link : area->extraSelections())
        QCOMPARE(link.cursor.document(), area->document());
}

// "described under OPTIONS", "see EXIT STATUS below": the page's own sections are gone to.
void LinksTest::sectionsOfThePageItself()
{
    viewPage(window, "tarvoutline");
    window->centralWidget()->setFixedSize(800, 190); // the page is much longer than the screen
    PageArea* area = window->editarea();
    // Adding 1 skips the leading newline, so heading is the position of the E of "EXIT STATUS".
    const int heading = int(area->text().indexOf("\nEXIT STATUS\n")) + 1;
    QTest::mouseClick(area->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      pointOf("told in EXIT STATUS", 9));
    QCOMPARE(area->selection().start, heading);
    // The line under the viewport's top pixel row starts at the heading: it was scrolled to the
    // top.
    QCOMPARE(area->lineAt(area->positionAt({1, area->fontMetrics().height() / 2}))->position,
             heading);
    // Moving within the page views no other page.
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("tarvoutline"));

    const QPoint point = pointOf("under OPTIONS", 7);
    QContextMenuEvent request(QContextMenuEvent::Mouse, point,
                              area->viewport()->mapToGlobal(point));
    QApplication::sendEvent(area->viewport(), &request);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    // Inside the page a reference to its own section is offered as a jump, not as a page.
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Go to OPTIONS"));
    menu->close();
}

void LinksTest::namesInEveryScript_data()
{
    QTest::addColumn<QString>("line");
    // The expected whole name, with the section the reference gives.
    QTest::addColumn<QString>("name"); // empty: no reference there
    QTest::addColumn<QString>("section");
    QTest::newRow("accented letter")
        << QString::fromUtf8("See naïve(1) too.") << QString::fromUtf8("naïve") << "1";
    QTest::newRow("combining mark")
        << QString::fromUtf8("See nai\u0308ve(1) too.") << QString::fromUtf8("nai\u0308ve") << "1";
    QTest::newRow("another script")
        << QString::fromUtf8("日本語(3) を参照") << QString::fromUtf8("日本語") << "3";
    QTest::newRow("sharp s") << QString::fromUtf8("Siehe straße(7).") << QString::fromUtf8("straße")
                             << "7";
    QTest::newRow("ASCII punctuation") << "see x-y.z(1)"
                                       << "x-y.z"
                                       << "1";
    QTest::newRow("no name") << "see (1) alone"
                             << ""
                             << "";
}

// A reference's name is whole in any script, as man-db takes any file name for a page.
void LinksTest::namesInEveryScript()
{
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(QString, section);
    PageArea* area = window->editarea();
    // Shows the line as a page of its own, with no other page around it.
    area->showPage({line + '\n', {}});
    const auto reference =
        pages::navigation::referenceAt(*area, int(line.indexOf(QLatin1Char('('))) - 1);
    if (name.isEmpty()) {
        QVERIFY(!reference);
        return;
    }
    QVERIFY(reference);
    // Exactly one name, whole, accents, hyphen and dots included.
    QCOMPARE(reference->names, QStringList{name});
    QCOMPARE(reference->section, section);
}

TARVELLE_TEST_MAIN(LinksTest)
#include "tst_links.moc"
