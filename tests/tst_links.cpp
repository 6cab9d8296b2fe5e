#include "TestSupport.h"
#include "app/CommandLine.h"
#include "pages/mainWindow.h"
#include "pages/navigation/PageIndex.h"
#include "pages/navigation/PageLinks.h"
#include "pages/navigation/PageOffers.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <memory>

// Ways to a page besides typing its name: references, history, command line, drops, and names
// offered while typing; over a copy of the tests' pages indexed by man-db.
class LinksTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ctrlClickFollows_data();
    void ctrlClickFollows();
    void pointerOverReferences();
    void contextMenuOffersThePage();
    void backAndForward();
    void commandLine_data();
    void commandLine();
    void pageFiles_data();
    void pageFiles();
    void desktopEntry();
    void offersAsYouType_data();
    void offersAsYouType();
    void choosingAnOfferDoesNotView();

  private:
    QPoint pointOf(const QString& phrase, int offset) const;
    void showLinksPage();

    QTemporaryDir work;
    std::unique_ptr<ScopedEnvironment> manpath;
    mainWindow* window = nullptr;
    QList<QUrl> opened;
};

void LinksTest::initTestCase()
{
    QVERIFY(work.isValid());
    const QString pages = work.filePath("man");
    QVERIFY(QProcess::execute("cp", {"-r", QFINDTESTDATA("fixtures/man"), pages}) == 0);
    QCOMPARE(QProcess::execute("mandb", {"-q", "-c", pages}), 0);
    manpath = std::make_unique<ScopedEnvironment>("MANPATH", QFile::encodeName(pages));
    pages::navigation::PageLinks::setWebOpener(
        [this](const QUrl& address) { opened.append(address); });
}

void LinksTest::init()
{
    opened.clear();
    window = mainWindow::instance();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void LinksTest::cleanup()
{
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A point inside the character offset places into the first occurrence of phrase on the page.
QPoint LinksTest::pointOf(const QString& phrase, int offset) const
{
    PageArea* area = window->editarea();
    const int at = int(area->text().indexOf(phrase));
    if (at < 0)
        return {};
    QTextCursor cursor(area->document());
    cursor.setPosition(at + offset);
    area->setTextCursor(cursor);
    area->ensureCursorVisible();
    const QRect caret = area->cursorRect(cursor);
    return {caret.left() + area->fontMetrics().horizontalAdvance(QLatin1Char('M')) / 2,
            caret.center().y()};
}

void LinksTest::showLinksPage()
{
    viewPage(window, "tarvlinks");
    auto* index = window->findChild<pages::navigation::PageIndex*>();
    QTRY_VERIFY(index->isLoaded());
}

void LinksTest::ctrlClickFollows_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("address");

    QTest::newRow("running text") << "tarvfix(1)" << 2 << "1 tarvfix"
                                  << "";
    QTest::newRow("on the section") << "tarvfix(1)" << 8 << "1 tarvfix"
                                    << "";
    QTest::newRow("bold") << "tarvemph(1) stands" << 0 << "1 tarvemph"
                          << "";
    QTest::newRow("see also") << "tarvfix(3)" << 3 << "3 tarvfix"
                              << "";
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
    QVERIFY(!point.isNull());
    QSignalSpy shown(window, &mainWindow::pageShown);

    // A plain click only places the cursor.
    QTest::mouseClick(window->editarea()->viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("tarvlinks"));

    QTest::mouseClick(window->editarea()->viewport(), Qt::LeftButton, Qt::ControlModifier, point);
    QCOMPARE(window->ManPageField()->text(), words.isEmpty() ? QStringLiteral("tarvlinks") : words);
    QCOMPARE(opened, address.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(address)});
    if (!words.isEmpty()) {
        QVERIFY(!shown.isEmpty() || shown.wait());
        QVERIFY(window->editarea()->text().contains(words.split(' ').last().toUpper()));
    }
}

void LinksTest::pointerOverReferences()
{
    showLinksPage();
    QWidget* viewport = window->editarea()->viewport();
    auto moveTo = [&](const QPoint& point, Qt::KeyboardModifiers modifiers) {
        QMouseEvent move(QEvent::MouseMove, point, viewport->mapToGlobal(point), Qt::NoButton,
                         Qt::NoButton, modifiers);
        QApplication::sendEvent(viewport, &move);
        return viewport->cursor().shape();
    };
    const QPoint reference = pointOf("tarvfix(1)", 2);
    QCOMPARE(moveTo(reference, Qt::ControlModifier), Qt::PointingHandCursor);
    QCOMPARE(moveTo(reference, Qt::NoModifier), Qt::IBeamCursor);
    QCOMPARE(moveTo(pointOf("tarvnowhere(1)", 2), Qt::ControlModifier), Qt::IBeamCursor);
}

void LinksTest::contextMenuOffersThePage()
{
    showLinksPage();
    QWidget* viewport = window->editarea()->viewport();
    const QPoint point = pointOf("tarvfix(3)", 1);
    QContextMenuEvent request(QContextMenuEvent::Mouse, point, viewport->mapToGlobal(point));
    QApplication::sendEvent(viewport, &request);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("View tarvfix(3)"));
    // The text area's own entries stay.
    QVERIFY(menu->actions().size() > 2);

    QSignalSpy shown(window, &mainWindow::pageShown);
    menu->actions().first()->trigger();
    menu->close();
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("3 tarvfix"));
    QVERIFY(!shown.isEmpty() || shown.wait());
}

void LinksTest::backAndForward()
{
    showLinksPage();
    QScrollBar* scroll = window->editarea()->verticalScrollBar();
    // The reference followed is at the end: the page is scrolled down to it.
    const QPoint reference = pointOf("tarvfix(3)", 1);
    const int scrolled = scroll->value();
    QVERIFY(scrolled > 0);
    QSignalSpy shown(window, &mainWindow::pageShown);
    QTest::mouseClick(window->editarea()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      reference);
    QVERIFY(!shown.isEmpty() || shown.wait());
    viewPage(window, "tarvemph");

    struct Step {
        std::function<void()> go;
        QString words;
        int scroll;
    };
    QWidget* page = window->editarea()->viewport();
    const QList<Step> steps{
        {[&] { QTest::keyClick(window->ManPageField(), Qt::Key_Left, Qt::AltModifier); },
         "3 tarvfix", 0},
        {[&] { QTest::keyClick(window->editarea(), Qt::Key_Left, Qt::AltModifier); }, "tarvlinks",
         scrolled},
        {[&] { QTest::keyClick(window->editarea(), Qt::Key_Left, Qt::AltModifier); }, "", -1},
        {[&] { QTest::mouseClick(page, Qt::ForwardButton); }, "3 tarvfix", 0},
        {[&] { QTest::keyClick(window, Qt::Key_Right, Qt::AltModifier); }, "tarvemph", 0},
        {[&] { QTest::mouseClick(page, Qt::BackButton); }, "3 tarvfix", 0},
    };
    for (const Step& step : steps) {
        shown.clear();
        step.go();
        if (step.words.isEmpty()) { // nothing before the first page
            QCOMPARE(window->ManPageField()->text(), QStringLiteral("tarvlinks"));
            continue;
        }
        QCOMPARE(window->ManPageField()->text(), step.words);
        QVERIFY(!shown.isEmpty() || shown.wait());
        QCOMPARE(scroll->value(), step.scroll);
    }
}

void LinksTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("result");

    const int start = int(app::CommandLine::Reply::Start);
    const QString fixture = QFileInfo(QFINDTESTDATA("fixtures/man/man1/tarvfix.1")).filePath();
    QTest::newRow("nothing") << QStringList{} << start << "";
    QTest::newRow("section and name") << QStringList{"3", "printf"} << start << "3 printf";
    QTest::newRow("name(section)") << QStringList{"printf(3)"} << start << "3 printf";
    QTest::newRow("a page named like an option") << QStringList{"--", "-x"} << start << "-x";
    QTest::newRow("man:ls") << QStringList{"man:ls"} << start << "ls";
    QTest::newRow("man:ls(1)") << QStringList{"man:ls(1)"} << start << "1 ls";
    QTest::newRow("man:ls.1") << QStringList{"man:ls.1"} << start << "1 ls";
    QTest::newRow("man:/ls") << QStringList{"man:/ls"} << start << "ls";
    QTest::newRow("dotted name") << QStringList{"man:systemd.exec"} << start << "systemd.exec";
    QTest::newRow("man: and a file") << QStringList{"man:" + fixture} << start << fixture;
    QTest::newRow("file: address")
        << QStringList{QUrl::fromLocalFile(fixture).toString()} << start << fixture;
    QTest::newRow("relative file")
        << QStringList{"./page.1.gz"} << start << QDir::current().absoluteFilePath("page.1.gz");
    QTest::newRow("two addresses") << QStringList{"man:ls(1)", "man:cp"} << start << "1 ls cp";
    QTest::newRow("help") << QStringList{"--help"} << int(app::CommandLine::Reply::Answered)
                          << "Usage:";
    QTest::newRow("version") << QStringList{"--version"} << int(app::CommandLine::Reply::Answered)
                             << QString("tarvelle " TARVELLE_TEST_VERSION);
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << int(app::CommandLine::Reply::Wrong) << "bogus";
}

void LinksTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, outcome);
    QFETCH(QString, result);
    const app::CommandLine read = app::readCommandLine(QStringList{"tarvelle"} + arguments);
    QCOMPARE(int(read.reply), outcome);
    if (read.reply == app::CommandLine::Reply::Start)
        QCOMPARE(read.page, result);
    else
        QVERIFY2(read.message.contains(result), qPrintable(read.message));
}

void LinksTest::pageFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("asText");

    QTest::newRow("page file") << "tarvfix.1" << false;
    QTest::newRow("compressed, in a folder with a blank") << "my pages/tarvfix.1.gz" << false;
    QTest::newRow("man: address dragged as text") << "" << true;
}

// Dropped on the window, a page file or a man: address is viewed.
void LinksTest::pageFiles()
{
    QFETCH(QString, file);
    QFETCH(bool, asText);
    QMimeData data;
    QString words = QStringLiteral("3 tarvfix");
    if (asText) {
        data.setText("man:tarvfix(3)");
    } else {
        const QString path = work.filePath(file);
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        const bool compressed = path.endsWith(".gz");
        const QString page = compressed ? path.chopped(3) : path;
        QVERIFY(QFile::copy(QFINDTESTDATA("fixtures/man/man3/tarvfix.3"), page));
        if (compressed)
            QCOMPARE(QProcess::execute("gzip", {"-f", page}), 0);
        data.setUrls({QUrl::fromLocalFile(path)});
        words = path;
    }
    QSignalSpy shown(window, &mainWindow::pageShown);
    // As a drag does: it enters the window, then drops.
    const QPoint point(400, 300);
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(window, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(window->ManPageField()->text(), words);
    QVERIFY(!shown.isEmpty() || shown.wait());
    QVERIFY2(window->editarea()->text().contains("fixture page in section three"),
             qPrintable(window->editarea()->text()));
}

void LinksTest::desktopEntry()
{
    QFile file(QFINDTESTDATA("../src/resources/tarvelle.desktop"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QMap<QString, QString> entry;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
        entry.insert(line.section('=', 0, 0), line.section('=', 1));
    QVERIFY(entry.value("Exec").endsWith(" %U"));
    const QStringList types = entry.value("MimeType").split(';', Qt::SkipEmptyParts);
    QVERIFY(types.contains("x-scheme-handler/man"));
    // Every type is one the system's MIME database knows, and it gives manual pages those types.
    const QMimeDatabase mime;
    for (const QString& type : types)
        if (!type.startsWith("x-scheme-handler/"))
            QVERIFY2(mime.mimeTypeForName(type).isValid(), qPrintable(type));
    for (const char* page : {"fixtures/man/man1/tarvfix.1", "fixtures/man/man7/tarvlinks.7"})
        QVERIFY2(types.contains(mime.mimeTypeForFile(QFINDTESTDATA(page)).name()), page);
}

void LinksTest::offersAsYouType_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("offers");

    const QString one = "tarvfix (1) \u2014 fixture page in section one";
    const QString three = "tarvfix (3) \u2014 fixture page in section three";
    const QString links = "tarvlinks (7) \u2014 fixture page whose references lead to other pages";
    const QString demonstration =
        "tarvdemonstration (1) \u2014 fixture page reached across a hyphenated line end";
    const QString emphasis = "tarvemph (1) \u2014 fixture page with emphasis";
    QTest::newRow("start of a name") << "tarvf" << QStringList{one, three};
    QTest::newRow("any case") << "TARVF" << QStringList{one, three};
    QTest::newRow("inside a name") << "demonstr" << QStringList{demonstration};
    QTest::newRow("description") << "references lead" << QStringList{links};
    QTest::newRow("names first, then descriptions")
        << "fix" << QStringList{one, three, demonstration, emphasis, links};
    QTest::newRow("section first") << "3 tarv" << QStringList{three};
    QTest::newRow("nothing") << "zzqx" << QStringList{};
}

void LinksTest::offersAsYouType()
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

void LinksTest::choosingAnOfferDoesNotView()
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

TARVELLE_TEST_MAIN(LinksTest)
#include "tst_links.moc"
