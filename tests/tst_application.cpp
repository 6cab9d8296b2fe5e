/*
 * Exercises the application-wide pieces under QtTest: the application object and its icon, the
 * shared menu bar and the name-keyed handlers its items run, the single main window, the private
 * temporary folder, the termination-signal handler, work queued after pending paints, and plural
 * texts. Tests that use mainWindow::instance() close the window before returning, and
 * mainWindowIsSingle shows that the next call then builds a fresh, empty window. Each data-driven
 * test has a _data function that adds columns and named rows, and the test itself fetches one row
 * per run with QFETCH.
 */
#include "TestSupport.h"
#include "app/MainMenuBar.h"
#include "framework/AfterPaints.h"
#include "framework/Quit.h"
#include "pages/mainWindow.h"

#include <QFileInfo>
#include <QLocale>
#include <QMenuBar>
#include <array>
#include <cerrno>
#include <csignal>

class ApplicationTest : public QObject
{
    Q_OBJECT

  private slots:
    void applicationObject();
    void menuStructure();
    void windowShowsTheSharedMenus();
    void menuItemsDispatchByName();
    void mainWindowIsSingle();
    void privateTemporaryFolder();
    void privateFolderPlace_data();
    void privateFolderPlace();
    void signalHandlerKeepsErrno();
    void workAfterPendingPaints();
    void countedTexts_data();
    void countedTexts();

  private:
    // Looks an action up by object name in the application's shared menu bar; a null result means
    // the menus hold no item of that name, which applicationObject relies on for HelpAbout.
    static QAction* item(const char* name) { return app::MainMenuBar::instance()->item(name); }
};

void ApplicationTest::applicationObject()
{
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.7.0"));
    QVERIFY(App::instance());
    // The window icon is sharp at every size a desktop asks for, and at twice the usual scale.
    // It comes after the main window's first paint.
    QVERIFY(QApplication::windowIcon().isNull());
    mainWindow* window = mainWindow::instance();
    // Not even a page viewed before that paint brings it sooner.
    window->viewPage(QStringLiteral("tarvfix"));
    QVERIFY(QApplication::windowIcon().isNull());
    // Only once the window has been waited for does the icon gain its sizes, so the null checks
    // above must come before this wait.
    QVERIFY(waitUntilCompleted(window));
    QList<QSize> sizes;
    // The sizes are listed in ascending order, and QCOMPARE on the lists needs availableSizes() to
    // report exactly these eight in that order.
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
        sizes.append({side, side});
    QCOMPARE(QApplication::windowIcon().availableSizes(), sizes);
    // The window shows the same set of sizes as the application icon.
    QCOMPARE(window->windowIcon().availableSizes(), sizes);
    window->close();
    // Never reachable from the menus, and would report "not handled" if it were.
    QVERIFY(!item("HelpAbout"));
    // A handler is registered under the name even though no menu item carries it, and run()
    // returns false for it, which the test reads as "not handled".
    QVERIFY(App::instance()->menuHandlers().has("HelpAbout"));
    QVERIFY(!App::instance()->menuHandlers().run("HelpAbout"));
}

void ApplicationTest::menuStructure()
{
    app::MainMenuBar* bar = app::MainMenuBar::instance();
    // A second call gives the same bar, so every window and test shares one set of menus.
    QCOMPARE(app::MainMenuBar::instance(), bar);

    // Separators carry an empty text and shortcut; their text is not compared, but their shortcut
    // still is, against the empty string.
    struct Entry {
        QString name, text, shortcut;
        bool separator;
    };
    const QList<QPair<QString, QString>> menus{{"FileMenu", "&File"}, {"FindtextMenu", "F&ind"}};
    // The two separators have distinct object names, so each entry in a menu can be told apart by
    // name.
    const QList<QList<Entry>> entries{{{"FileSaveText", "Save as text", "", false},
                                       {"FileSavePdf", "Save as pdf", "", false},
                                       {"UntitledSeparator0", "", "", true},
                                       {"FilePrint", "Print man page", "", false},
                                       {"UntitledSeparator", "", "", true},
                                       {"FileQuit", "&Quit", "Ctrl+Q", false}},
                                      {{"FindFind", "Find text", "Ctrl+F", false}}};

    // The count is compared as std::size_t because QCOMPARE needs both sides of the same type as
    // menus().size().
    QCOMPARE(bar->menus().size(), std::size_t(2));
    for (int m = 0; m < menus.size(); ++m) {
        QMenu* menu = bar->menus().at(m);
        QCOMPARE(menu->objectName(), menus[m].first);
        QCOMPARE(menu->title(), menus[m].second);
        const QList<QAction*> actions = menu->actions();
        // The counts must match exactly, so an extra or missing action in either menu fails here
        // before the per-item checks.
        QCOMPARE(actions.size(), entries[m].size());
        for (int i = 0; i < actions.size(); ++i) {
            const Entry& expected = entries[m][i];
            QCOMPARE(actions[i]->objectName(), expected.name);
            QCOMPARE(actions[i]->isSeparator(), expected.separator);
            if (!expected.separator)
                QCOMPARE(actions[i]->text(), expected.text);
            QCOMPARE(actions[i]->shortcut().toString(), expected.shortcut);
        }
    }
}

void ApplicationTest::windowShowsTheSharedMenus()
{
    mainWindow* window = mainWindow::instance();
    // The first two actions of the window's bar are the shared File and Find menus themselves,
    // compared by pointer below.
    const QList<QAction*> shown = window->menuBar()->actions();
    QCOMPARE(shown[0]->menu(), app::MainMenuBar::instance()->menu("FileMenu"));
    QCOMPARE(shown[1]->menu(), app::MainMenuBar::instance()->menu("FindtextMenu"));
    // The window's own menus come after the application's, which stay as they are.
    QStringList own;
    // Skips the two shared menus, leaving the window's own menus in the order they appear.
    for (QAction* menu : shown.sliced(2))
        own.append(menu->text());
    QCOMPARE(own, (QStringList{"&Go", "&View", "&Help"}));
    // Adding the window's own menus leaves the shared bar at its two menus.
    QCOMPARE(app::MainMenuBar::instance()->menus().size(), std::size_t(2));

    // Items whose name has a handler are enabled; "Save as text" has none.
    QVERIFY(!item("FileSaveText")->isEnabled());
    for (const char* name : {"FileSavePdf", "FilePrint", "FindFind", "FileQuit"})
        QVERIFY2(item(name)->isEnabled(), name);
}

void ApplicationTest::menuItemsDispatchByName()
{
    mainWindow* window = mainWindow::instance();
    QStringList ran;
    // Each lambda keeps its name by value and the list by reference, and returns true to report
    // the item as handled.
    for (const char* name : {"FileSavePdf", "FilePrint", "FindFind"})
        window->menuHandlers().add(name, [&ran, name] {
            ran.append(name);
            return true;
        });
    // Triggered in a different order from the one the handlers were added in, plus FileSaveText,
    // which has no handler; ran must record trigger order and nothing for the item without a
    // handler.
    for (const char* name : {"FilePrint", "FindFind", "FileSavePdf", "FileSaveText"})
        item(name)->trigger();
    QCOMPARE(ran, QStringList({"FilePrint", "FindFind", "FileSavePdf"}));
    window->close();
}

void ApplicationTest::mainWindowIsSingle()
{
    mainWindow* first = mainWindow::instance();
    QCOMPARE(mainWindow::instance(), first);
    first->ManPageField()->setText("ls");
    // After a successful close, instance() below must build a new window rather than return this
    // one.
    QVERIFY(first->close());

    mainWindow* second = mainWindow::instance();
    QVERIFY(second != first);
    // The field text set on the first window does not carry over, so the new window starts empty.
    QVERIFY(second->ManPageField()->text().isEmpty());
    QVERIFY(second->editarea()->toPlainText().isEmpty());
    // Equal cache keys mean both windows' canvases hold the same pixmap data rather than each
    // drawing its own.
    QCOMPARE(second->Canvas1()->pixmap().cacheKey(), first->Canvas1()->pixmap().cacheKey());
    second->close();
}

void ApplicationTest::privateTemporaryFolder()
{
    // An empty problem text means the private folder was made at start-up.
    QVERIFY(App::instance()->temporaryFolderProblem().isEmpty());
    const QFileInfo folder(
        QFileInfo(framework::Application::instance()->temporaryFile("manpage.txt")).path());
    QVERIFY(folder.isDir());
    // QFileInfo::absolutePath gives the folder's parent, so this checks that the private folder
    // sits directly inside the system temporary path.
    QCOMPARE(folder.absolutePath(), QDir(QDir::tempPath()).absolutePath());
    // Masking out the owner and user bits must leave nothing: a folder made with mode 0755 would
    // keep ReadGroup, ExeGroup, ReadOther and ExeOther and fail here.
    QCOMPARE(folder.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::Permissions());
}

void ApplicationTest::privateFolderPlace_data()
{
    QTest::addColumn<QString>("tmpdir"); // FOLDER: a folder of the test's own
    QTest::addColumn<QString>("parent"); // empty: nothing can be made there
    // Both columns name the test's own temporary folder, so the private folder must be made
    // directly inside it.
    QTest::newRow("a folder") << "FOLDER"
                              << "FOLDER";
    // With TMPDIR empty, missing or naming a file, the private folder must fall back to /tmp.
    QTest::newRow("empty") << ""
                           << "/tmp";
    QTest::newRow("missing") << "FOLDER/missing"
                             << "/tmp";
    QTest::newRow("a file") << "FOLDER/file"
                            << "/tmp";
    // An empty expected parent marks a row whose folder must fail with a problem text.
    QTest::newRow("a folder that takes no new folder") << "/proc"
                                                       << "";
}

void ApplicationTest::privateFolderPlace()
{
    QFETCH(QString, tmpdir);
    QFETCH(QString, parent);
    // The file made inside the temporary folder is what the "a file" row's TMPDIR names.
    QTemporaryDir folder;
    QFile file(folder.filePath("file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // FOLDER is a placeholder in both columns; each becomes the path of the folder made for this
    // row.
    tmpdir.replace("FOLDER", folder.path());
    parent.replace("FOLDER", folder.path());
    // TMPDIR is set before the PrivateFolder below is constructed; it takes no argument, so this
    // environment is where its place is read from.
    ScopedEnvironment environment("TMPDIR", QFile::encodeName(tmpdir));

    const framework::PrivateFolder made;
    if (parent.isEmpty()) {
        const QString start = "Tarvelle cannot create its temporary folder in " + tmpdir + ": ";
        // The problem must begin with the fixed text naming TMPDIR and carry something after the
        // colon, so an empty reason fails.
        QVERIFY2(made.problem().startsWith(start) && made.problem().size() > start.size(),
                 qPrintable(made.problem()));
    } else {
        QCOMPARE(made.problem(), QString());
        // The private folder is the parent of its file path, and its own parent must be the
        // expected place; for the "empty" row that is /tmp.
        QCOMPARE(QFileInfo(QFileInfo(made.filePath("x")).path()).path(), parent);
    }
}

void ApplicationTest::signalHandlerKeepsErrno()
{
    // Installs the handler for termination signals, which SIGHUP below reaches.
    framework::quitOnTerminationSignals();
    // Far more signals than the pipe to the event loop holds, so the handler's writes fail too.
    for (int i = 0; i < 10000; ++i) {
        // errno is set to a value the handler has no reason to produce, so any write or failed
        // call inside it that is not undone shows up as a changed errno.
        errno = EDOM;
        // raise returns 0 once the signal is delivered; the handler then has to leave errno as it
        // found it.
        QCOMPARE(::raise(SIGHUP), 0);
        QCOMPARE(errno, EDOM);
    }
}

// Work put after the paints waiting runs after them, where a zero timer would run first; and
// not at all once its context is gone.
void ApplicationTest::workAfterPendingPaints()
{
    QWidget widget;
    widget.resize(100, 100);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // Flushes the paints that showing caused, so the update below leaves exactly one paint
    // pending.
    QCoreApplication::processEvents();
    QStringList events;
    // The watch appends "paint" to events as the widget paints, so the order of paint and work can
    // be compared.
    PaintWatch watch(&widget, &events);
    widget.update();
    framework::afterPendingPaints(&widget, [&events] { events.append("work"); });
    QTRY_VERIFY(events.contains("work"));
    // Exactly one paint comes before the work, and nothing after it.
    QCOMPARE(events, (QStringList{"paint", "work"}));

    auto* context = new QObject;
    bool ran = false;
    framework::afterPendingPaints(context, [&ran] { ran = true; });
    // The context is deleted before the event loop had a chance to run the queued work.
    delete context;
    QCoreApplication::sendPostedEvents();
    // Sending posted events and processing the rest gives the queued work every chance to run; ran
    // must stay false.
    QCoreApplication::processEvents();
    QVERIFY(!ran);
}

void ApplicationTest::countedTexts_data()
{
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("shown");

    const struct {
        const char* context;
        const char* text;
        std::array<const char*, 4> forms; // for 0, 1, 2 and 1,000
    } texts[] = {
        {"find", "%Ln match(es)", {"0 matches", "1 match", "2 matches", "1,000 matches"}},
        {"pages::mainWindow",
         "Stopped: %Ln line(s) shown",
         {"Stopped: 0 lines shown", "Stopped: 1 line shown", "Stopped: 2 lines shown",
          "Stopped: 1,000 lines shown"}},
        {"find::fulltext::SearchAllPagesWindow",
         "%1 page(s) found.",
         {"%1 pages found.", "%1 page found.", "%1 pages found.", "%1 pages found."}},
        {"find::fulltext::SearchAllPagesWindow",
         "%1 page(s) so far",
         {"%1 pages so far", "%1 page so far", "%1 pages so far", "%1 pages so far"}},
        {"find::fulltext::SearchAllPagesWindow",
         "%1 page(s) need(s) too much backtracking to be searched to the end.",
         {"%1 pages need too much backtracking to be searched to the end.",
          "%1 page needs too much backtracking to be searched to the end.",
          "%1 pages need too much backtracking to be searched to the end.",
          "%1 pages need too much backtracking to be searched to the end."}},
        {"find::fulltext::SearchAllPagesWindow",
         "%1 of %2 page(s) indexed",
         {"%1 of %2 pages indexed", "%1 of %2 page indexed", "%1 of %2 pages indexed",
          "%1 of %2 pages indexed"}},
        {"pages::allpages::AllPagesWindow",
         "%L1 of %Ln page(s)",
         {"%L1 of 0 pages", "%L1 of 1 page", "%L1 of 2 pages", "%L1 of 1,000 pages"}},
        {"IndexCommand",
         "%1 of %n page(s) indexed in %2",
         {"%1 of 0 pages indexed in %2", "%1 of 1 page indexed in %2",
          "%1 of 2 pages indexed in %2", "%1 of 1000 pages indexed in %2"}},
        {"Dialogs",
         "\n… %n line(s) left out …\n",
         {"\n… 0 lines left out …\n", "\n… 1 line left out …\n", "\n… 2 lines left out …\n",
          "\n… 1000 lines left out …\n"}},
    };
    for (const auto& [context, text, forms] : texts)
        for (int i = 0; i < 4; ++i) {
            // Picks the count for column i: 0, 1, 2 or 1000, matching the order of forms.
            const int count = std::array{0, 1, 2, 1000}[size_t(i)];
            // Row names join the source text and its count, such as "%Ln match(es) 1000".
            QTest::addRow("%s %d", text, count) << QByteArray(context) << QByteArray(text) << count
                                                << QString::fromUtf8(forms[size_t(i)]);
        }
}

// Counted texts come out in English, singular for one and plural for the rest, whatever the
// locale's language: the program carries their forms.
void ApplicationTest::countedTexts()
{
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    QFETCH(QString, shown);
    const QLocale before;
    // US English sets the group separator: a %Ln count of 1000 comes out as "1,000", while a %n
    // count, as in the IndexCommand and Dialogs rows, stays "1000". %1, %2 and %L1 are left as
    // they stand, since translate fills only the count.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString translated = QCoreApplication::translate(context, text, nullptr, count);
    // The previous default is put back before QCOMPARE, which returns from the test on failure and
    // would otherwise leave the locale changed for later rows.
    QLocale::setDefault(before);
    QCOMPARE(translated, shown);
}

TARVELLE_TEST_MAIN(ApplicationTest)
#include "tst_application.moc"
