#include "TestSupport.h"
#include "pages/mainWindow.h"

#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

// The main window's look and its page lookup, with the real man on the tests' own pages.
class MainWindowTest : public QObject
{
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void windowAndControls();
    void textAreaFollowsTheWindow();
    void focusAndKeys();
    void showsWhatManWrites_data();
    void showsWhatManWrites();
    void hostileNamesRunNothing_data();
    void hostileNamesRunNothing();
    void oldFixedPathIsLeftAlone();
    void argumentsEnvironmentAndStreams();
    void manMissing();
    void manCrashes();

  private:
    void view(const QString& name);
    static QByteArray manOutput(const QStringList& words);

    mainWindow* window = nullptr;
};

void MainWindowTest::init()
{
    window = mainWindow::instance();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void MainWindowTest::cleanup()
{
    window->close();
}

void MainWindowTest::view(const QString& name)
{
    window->ManPageField()->setText(name);
    QTest::mouseClick(window->PushButton1(), Qt::LeftButton);
}

QByteArray MainWindowTest::manOutput(const QStringList& words)
{
    QProcess man;
    man.setProcessChannelMode(QProcess::MergedChannels);
    man.start("man", QStringList{"--"} + words);
    man.waitForFinished(-1);
    return man.readAll();
}

void MainWindowTest::windowAndControls()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("Tarvelle"));
    QCOMPARE(window->centralWidget()->size(), QSize(800, 600));
    QCOMPARE(window->centralWidget()->palette().color(QPalette::Window), QColor(Qt::white));

    const QList<QPair<QWidget*, QRect>> geometry{{window->ManPageField(), {223, 38, 200, 32}},
                                                 {window->Label1(0), {141, 39, 100, 20}},
                                                 {window->editarea(), {20, 90, 760, 490}},
                                                 {window->PushButton1(), {435, 38, 100, 32}},
                                                 {window->Canvas1(), {20, 20, 64, 64}}};
    for (const auto& [control, rect] : geometry) {
        QVERIFY(control);
        QCOMPARE(control->geometry(), rect);
    }
    QVERIFY(!window->Label1(1));
    QCOMPARE(window->Label1(0)->text(), QStringLiteral("Man page:"));
    QCOMPARE(window->PushButton1()->text(), QStringLiteral("View"));
    QCOMPARE(window->Canvas1()->pixmap().size(), QSize(64, 64));

    QPlainTextEdit* area = window->editarea();
    QCOMPARE(area->palette().color(QPalette::Base), QColor(0x0e, 0x33, 0xe7));
    QCOMPARE(area->palette().color(QPalette::Text), QColor(Qt::white));
    QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(area->verticalScrollBar()->isVisible());
    QCOMPARE(area->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(!area->isReadOnly());
    // man lays its columns out for a fixed-pitch font.
    const QFontMetrics metrics(area->font());
    QCOMPARE(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('M'));
}

void MainWindowTest::textAreaFollowsTheWindow()
{
    window->centralWidget()->setFixedSize(1000, 700);
    QTRY_COMPARE(window->editarea()->geometry(), QRect(20, 90, 960, 590));
    QCOMPARE(window->PushButton1()->geometry(), QRect(435, 38, 100, 32));
    window->centralWidget()->setFixedSize(800, 600);
    QTRY_COMPARE(window->editarea()->geometry(), QRect(20, 90, 760, 490));
}

void MainWindowTest::focusAndKeys()
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->ManPageField()->setFocus();
    QTest::keyClick(window->ManPageField(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window->PushButton1());
    QTest::keyClick(window->PushButton1(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window->editarea());
    // Tab in the text area moves on instead of inserting a tab.
    QTest::keyClick(window->editarea(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != window->editarea());
    QVERIFY(window->editarea()->toPlainText().isEmpty());

    // Return in the field views nothing.
    window->ManPageField()->setFocus();
    QTest::keyClicks(window->ManPageField(), "tarvfix");
    QTest::keyClick(window->ManPageField(), Qt::Key_Return);
    QVERIFY(window->editarea()->toPlainText().isEmpty());
}

void MainWindowTest::showsWhatManWrites_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("page with non-ASCII text") << "tarvfix" << QString::fromUtf8("日本語");
    QTest::newRow("section chosen") << "3 tarvfix"
                                    << "section three";
    QTest::newRow("blanks around words") << "  3   tarvfix "
                                         << "section three";
    QTest::newRow("unknown page") << "nosuchpage"
                                  << "No manual entry for nosuchpage";
    QTest::newRow("empty name") << ""
                                << "What manual page do you want?";
}

void MainWindowTest::showsWhatManWrites()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    RecordingDialogs dialogs;
    view(name);
    const QString shown = window->editarea()->toPlainText();
    QCOMPARE(shown.toUtf8(), manOutput(name.split(' ', Qt::SkipEmptyParts)));
    QVERIFY2(shown.contains(expected), qPrintable(shown));
    QVERIFY(dialogs.messages.isEmpty());

    // Nothing is cached: a second view runs man again and shows the same page.
    window->editarea()->setPlainText("edited");
    QTest::mouseClick(window->PushButton1(), Qt::LeftButton);
    QCOMPARE(window->editarea()->toPlainText(), shown);
}

void MainWindowTest::hostileNamesRunNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("semicolon") << "tarvfix; touch MARKER";
    QTest::newRow("pipe") << "tarvfix | touch MARKER";
    QTest::newRow("substitution") << "$(touch MARKER)";
    QTest::newRow("backquotes") << "`touch MARKER`";
    QTest::newRow("and") << "tarvfix && touch MARKER";
    QTest::newRow("redirection") << "tarvfix > MARKER";
    QTest::newRow("html browser option") << "--html=touch MARKER tarvfix";
    QTest::newRow("pager option") << "-P touch MARKER tarvfix";
    QTest::newRow("pager option glued") << "-Ptouch\tMARKER tarvfix";
    QTest::newRow("config option") << "-C MARKER tarvfix";
}

void MainWindowTest::hostileNamesRunNothing()
{
    QFETCH(QString, name);
    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    const QString marker = sandbox.filePath("marker");
    const QString hostile = QString(name).replace("MARKER", marker);
    const QString savedCurrent = QDir::currentPath();
    QDir::setCurrent(sandbox.path());

    RecordingDialogs dialogs;
    view(hostile);
    QDir::setCurrent(savedCurrent);

    QVERIFY2(!QFile::exists(marker), qPrintable(hostile));
    QCOMPARE(QDir(sandbox.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
    // Every word reached man as a page name.
    QVERIFY2(window->editarea()->toPlainText().contains("No manual entry for"),
             qPrintable(window->editarea()->toPlainText()));
    QVERIFY(dialogs.messages.isEmpty());
}

void MainWindowTest::oldFixedPathIsLeftAlone()
{
    const QString oldPath = "/tmp/manpage.txt";
    if (QFileInfo::exists(oldPath) || QFileInfo(oldPath).isSymLink())
        QSKIP("/tmp/manpage.txt exists already and belongs to someone else");
    QTemporaryDir victim;
    const QString target = victim.filePath("precious");
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("precious");
    file.close();
    QVERIFY(QFile::link(target, oldPath));

    view("tarvfix");
    const bool linkKept = QFileInfo(oldPath).isSymLink();
    QFile::remove(oldPath);

    QVERIFY(linkKept);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("precious"));
    QVERIFY(window->editarea()->toPlainText().contains("section one"));
}

void MainWindowTest::argumentsEnvironmentAndStreams()
{
    // A stand-in man shows exactly what it was given.
    QTemporaryDir tools;
    writeTool(tools.path(), "man",
              "for word in \"$@\"; do printf '[%s]' \"$word\"; done\n"
              "printf '\\nMANOPT=%s MANPATH=%s\\n' \"${MANOPT-unset}\" \"${MANPATH-unset}\"\n"
              "echo out-1; echo err-2 >&2; echo out-3; echo err-4 >&2\n"
              "printf 'bad \\377 byte \\303\\251\\n'\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    ScopedEnvironment manopt("MANOPT", "-H");
    ScopedEnvironment manpath("MANPATH", "/somewhere");

    RecordingDialogs dialogs;
    view(" 3\tprintf  -x ");

    QCOMPARE(window->editarea()->toPlainText(),
             QString::fromUtf8("[--][3][printf][-x]\n"
                               "MANOPT=unset MANPATH=/somewhere\n"
                               "out-1\nerr-2\nout-3\nerr-4\n"
                               "bad \xEF\xBF\xBD byte \xC3\xA9\n"));
    QVERIFY(dialogs.messages.isEmpty());
}

void MainWindowTest::manMissing()
{
    QTemporaryDir emptyFolder;
    ScopedEnvironment path("PATH", QFile::encodeName(emptyFolder.path()));
    window->editarea()->setPlainText("earlier page");

    RecordingDialogs dialogs;
    view("tarvfix");

    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages[0].contains("man"), qPrintable(dialogs.messages[0]));
    QCOMPARE(window->editarea()->toPlainText(), QStringLiteral("earlier page"));
}

void MainWindowTest::manCrashes()
{
    // Its first lines are no page: a crash is told, and the earlier page stays.
    QTemporaryDir tools;
    writeTool(tools.path(), "man", "echo 'LS(1)'; echo 'NAME'; kill -SEGV $$\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    window->editarea()->setPlainText("earlier page");

    RecordingDialogs dialogs;
    view("tarvfix");
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages[0].contains("man ended abnormally"), qPrintable(dialogs.messages[0]));
    QCOMPARE(window->editarea()->toPlainText(), QStringLiteral("earlier page"));
}

TARVELLE_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
