#include "TestSupport.h"
#include "pages/text/PageNotice.h"
#include "pages/view/PageLoader.h"

#include <QClipboard>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

// A View from the name typed to the page shown: what man is given, what it writes, how it fails,
// stops or never ends, and the page laid out again.
class ViewTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void showsWhatManWrites_data();
    void showsWhatManWrites();
    void hostileNamesRunNothing_data();
    void hostileNamesRunNothing();
    void oldFixedPathIsLeftAlone();
    void argumentsEnvironmentAndStreams();
    void manMissing();
    void manCrashes_data();
    void manCrashes();
    void pageArrivesWhileManWrites_data();
    void pageArrivesWhileManWrites();
    void closedDuringView();
    void closedRightAfterFirstPaint();
    void warningsNeverSplitALetter();
    void warningLinesStayTogether_data();
    void warningLinesStayTogether();
    void endlessOutputIsCut_data();
    void endlessOutputIsCut();
    void findWaitsForThePage();
    void laidOutAgainAtTheColumnsThatFit();
    void itsOwnManualPage();

  private:
    void view(const QString& name) { viewPage(window, name); }
    static QByteArray manOutput(const QStringList& arguments)
    {
        QProcess man;
        man.setProcessChannelMode(QProcess::MergedChannels);
        man.start("man", arguments);
        man.waitForFinished(-1);
        return man.readAll();
    }
};

void ViewTest::showsWhatManWrites_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("page with non-ASCII text") << "tarvfix" << QString::fromUtf8("日本語");
    QTest::newRow("emphasis and a table") << "tarvemph" << QString::fromUtf8("Größe");
    QTest::newRow("section chosen") << "3 tarvfix"
                                    << "section three";
    QTest::newRow("blanks around words") << "  3   tarvfix "
                                         << "section three";
    QTest::newRow("unknown page") << "nosuchpage"
                                  << "No manual entry for nosuchpage";
    QTest::newRow("empty name") << ""
                                << "What manual page do you want?";
}

void ViewTest::showsWhatManWrites()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    RecordingDialogs dialogs;
    view(name);
    const QString shown = window->editarea()->text();
    QCOMPARE(shown.toUtf8(), manOutput(QStringList{"--"} + name.split(' ', Qt::SkipEmptyParts)));
    QVERIFY2(shown.contains(expected), qPrintable(shown));
    QVERIFY(dialogs.messages.isEmpty());

    // Nothing is cached: a second view runs man again and shows the same page.
    window->editarea()->setPlainText("edited");
    view(name);
    QCOMPARE(window->editarea()->text(), shown);
}

void ViewTest::hostileNamesRunNothing_data()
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

void ViewTest::hostileNamesRunNothing()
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

void ViewTest::oldFixedPathIsLeftAlone()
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

void ViewTest::argumentsEnvironmentAndStreams()
{
    // A stand-in man shows exactly what it was given, then writes on its two streams in turns,
    // each once the one before is on the page.
    QTemporaryDir tools;
    const Gate gate(tools.filePath("gate"));
    writeTool(tools.path(), "man",
              "gate=\"$(dirname \"$0\")/gate\"\n"
              "for word in \"$@\"; do printf '[%s]' \"$word\"; done\n"
              "printf '\\nMANOPT=%s MANPATH=%s\\n' \"${MANOPT-unset}\" \"${MANPATH-unset}\"\n"
              "echo out-1; read _ < \"$gate\"; echo err-2 >&2; read _ < \"$gate\"\n"
              "echo out-3; read _ < \"$gate\"; echo err-4 >&2; read _ < \"$gate\"\n"
              "printf 'bad \\377 byte \\303\\251\\n'\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    ScopedEnvironment manopt("MANOPT", "-H");
    ScopedEnvironment manpath("MANPATH", "/somewhere");

    RecordingDialogs dialogs;
    window->ManPageField()->setText(" 3\tprintf  -x ");
    QTest::mouseClick(window->PushButton1(), Qt::LeftButton);
    for (const char* written : {"out-1\n", "err-2\n", "out-3\n", "err-4\n"}) {
        QTRY_VERIFY(window->editarea()->text().endsWith(QLatin1String(written)));
        QVERIFY(gate.open());
    }
    QTRY_VERIFY(!window->viewing());

    QCOMPARE(window->editarea()->toPlainText(),
             QString::fromUtf8("[--][3][printf][-x]\n"
                               "MANOPT=unset MANPATH=/somewhere\n"
                               "out-1\nerr-2\nout-3\nerr-4\n"
                               "bad \xEF\xBF\xBD byte \xC3\xA9\n"));
    QVERIFY(dialogs.messages.isEmpty());
}

void ViewTest::manMissing()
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

void ViewTest::manCrashes_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("after the top of a page") << QByteArray("echo 'LS(1)'; echo 'NAME'\n");
    // With the pipe raised to 1 MB, much of it is still to go into the page when the crash is
    // known.
    QTest::newRow("with much output still waiting")
        << QByteArray("python3 -c 'import fcntl; fcntl.fcntl(1, 1031, 1 << 20)'\n"
                      "yes 'a line of the page' | head -c 8000000; printf 'no line end'\n");
}

void ViewTest::manCrashes()
{
    // Its first lines are no page: a crash is told once, and the earlier page stays as it was.
    QFETCH(QByteArray, script);
    QTemporaryDir tools;
    writeTool(tools.path(), "man", script + "kill -SEGV $$\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    window->editarea()->setPlainText("earlier page");

    RecordingDialogs dialogs;
    view("tarvfix");
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages[0].contains("man ended abnormally"), qPrintable(dialogs.messages[0]));
    QCOMPARE(window->editarea()->text(), QStringLiteral("earlier page"));
    QCOMPARE(window->editarea()->document()->blockCount(), 1);
}

void ViewTest::pageArrivesWhileManWrites_data()
{
    QTest::addColumn<QString>("stop");
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("a new View") << "View";
}

// A man that writes the top of a page and hangs: the top can be read meanwhile, and stopping it
// ends man and shows nothing more of it.
void ViewTest::pageArrivesWhileManWrites()
{
    QFETCH(QString, stop);
    QTemporaryDir tools;
    const Gate never(tools.filePath("gate"));
    writeTool(tools.path(), "man",
              "[ \"$2\" = other ] && { echo other page; exit 0; }\n"
              "echo $$ > \"$(dirname \"$0\")/pid\"\n"
              "echo 'TOP OF THE PAGE'; read _ < \"$(dirname \"$0\")/gate\"; echo 'too late'\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    window->editarea()->setPlainText("earlier page");
    RecordingDialogs dialogs;

    window->ManPageField()->setText("hung");
    QTest::mouseClick(window->PushButton1(), Qt::LeftButton);
    QTRY_VERIFY(window->editarea()->toPlainText().contains("TOP OF THE PAGE"));
    QVERIFY(window->viewing());
    QCOMPARE(window->editarea()->viewport()->cursor().shape(), Qt::BusyCursor);
    window->editarea()->selectAll(); // the page can be used while it arrives
    window->editarea()->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("TOP OF THE PAGE\n"));

    QSignalSpy ended(window, &mainWindow::viewEnded);
    if (stop == "Esc")
        QTest::keyClick(window, Qt::Key_Escape);
    else
        viewPage(window, "other");
    QVERIFY(!ended.isEmpty());
    QTRY_VERIFY(!standInRuns(tools.filePath("pid")));
    QCOMPARE(window->editarea()->toPlainText(),
             stop == "Esc" ? QStringLiteral("TOP OF THE PAGE\n") : QStringLiteral("other page\n"));
    QCOMPARE(window->editarea()->viewport()->cursor().shape(), Qt::IBeamCursor);
    // Stopped by the user, the View tells how much of the page is there.
    auto* notice = window->editarea()->findChild<pages::text::PageNotice*>();
    QCOMPARE(notice && notice->isVisible(), stop == "Esc");
    if (stop == "Esc")
        QCOMPARE(notice->text(), QStringLiteral("Stopped: 1 line shown"));
    QVERIFY(dialogs.messages.isEmpty());
}

// The window closed while man runs: man is stopped and nothing touches the window afterwards
// (under AddressSanitizer a use after free would show here).
void ViewTest::closedDuringView()
{
    QTemporaryDir tools;
    const Gate never(tools.filePath("gate"));
    writeTool(tools.path(), "man",
              "echo $$ > \"$(dirname \"$0\")/pid\"\n"
              "echo 'partial'; read _ < \"$(dirname \"$0\")/gate\"; echo 'rest'\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    RecordingDialogs dialogs;
    const QPointer<mainWindow> closing = window;
    closing->ManPageField()->setText("slow");
    QTest::mouseClick(closing->PushButton1(), Qt::LeftButton);
    QTRY_VERIFY(closing->editarea()->toPlainText().contains("partial"));
    QCoreApplication::postEvent(closing->windowHandle(), new QCloseEvent); // as the title bar's ×
    QTRY_VERIFY(closing.isNull());
    QTRY_VERIFY(!standInRuns(tools.filePath("pid")));
    QVERIFY(dialogs.messages.isEmpty());
    window = mainWindow::instance();
}

// A window closed between its first paint and the work that follows that paint is left alone.
void ViewTest::closedRightAfterFirstPaint()
{
    QPointer<mainWindow> earlier = window;
    window->close();
    QTRY_VERIFY(earlier.isNull());
    QPointer<mainWindow> closing = mainWindow::instance();
    QVERIFY(!closing->completed());
    QPaintEvent paint(QRect(0, 0, 1, 1));
    QCoreApplication::sendEvent(closing->centralWidget(), &paint);
    closing->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QVERIFY(closing && !closing->completed());
    QTRY_VERIFY(closing.isNull());
    window = mainWindow::instance();
}

// man's warnings come on their own stream: one that arrives inside an overstruck letter goes
// after the line, and the letter stays whole.
void ViewTest::warningsNeverSplitALetter()
{
    // The warning is written once the page has taken in the line so far, up to the backspace,
    // and the rest once the page has taken in the warning.
    QTemporaryDir tools;
    const Gate warn(tools.filePath("warn"));
    const Gate rest(tools.filePath("rest"));
    writeTool(tools.path(), "man",
              "here=\"$(dirname \"$0\")\"; echo $$ > \"$here/pid\"\n"
              "printf -- '--no-full, --n'; printf 'o\\b'; : > \"$here/written\"\n"
              "read _ < \"$here/warn\"; echo 'troff: a warning' >&2; : > \"$here/warned\"\n"
              "read _ < \"$here/rest\"; printf 'o-full\\nnext line\\n'\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    window->ManPageField()->setText("page");
    QTest::mouseClick(window->PushButton1(), Qt::LeftButton);
    QTRY_VERIFY(QFile::exists(tools.filePath("written")));
    const QString pid = firstLine(tools.filePath("pid"));
    QTRY_COMPARE(unreadBytes(pid, STDOUT_FILENO), 0);
    QVERIFY(warn.open());
    QTRY_VERIFY(QFile::exists(tools.filePath("warned")));
    QTRY_COMPARE(unreadBytes(pid, STDERR_FILENO), 0);
    QVERIFY(rest.open());
    QTRY_VERIFY(!window->viewing());
    QCOMPARE(window->editarea()->text(),
             QStringLiteral("--no-full, --no-full\ntroff: a warning\nnext line\n"));
    QCOMPARE(runsOf(window->editarea()->emphasis()), (Runs{{14, 1, pages::text::Bold}}));
}

void ViewTest::warningLinesStayTogether_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("together");
    QTest::newRow("tbl's two lines") << "warning: file '<standard input>', around line 81:"
                                     << "  table wider than line width" << true;
    QTest::newRow("after a colon") << "man: the page says:"
                                   << "no indent here" << true;
    QTest::newRow("two warnings") << "troff: one"
                                  << "troff: two" << false;
}

// The lines of one warning go in together, even when the page's lines were read between them.
void ViewTest::warningLinesStayTogether()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, together);
    QTemporaryDir tools;
    const Gate gate(tools.filePath("gate"));
    writeTool(tools.path(), "man",
              QString("here=\"$(dirname \"$0\")\"; echo $$ > \"$here/pid\"\n"
                      "echo \"%1\" >&2; : > \"$here/warned\"; read _ < \"$here/gate\"\n"
                      "seq -f 'page line %g' 50; : > \"$here/written\"; read _ < \"$here/gate\"\n"
                      "echo \"%2\" >&2\n")
                  .arg(first, second)
                  .toUtf8());
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    window->ManPageField()->setText("page");
    QTest::mouseClick(window->PushButton1(), Qt::LeftButton);
    QTRY_VERIFY(QFile::exists(tools.filePath("warned")));
    const QString pid = firstLine(tools.filePath("pid"));
    QTRY_COMPARE(unreadBytes(pid, STDERR_FILENO), 0);
    if (!together) // a warning on its own goes in once nothing more of it can come
        QTRY_VERIFY(window->editarea()->text().contains(first));
    QVERIFY(gate.open());
    QTRY_VERIFY(QFile::exists(tools.filePath("written")));
    QTRY_COMPARE(unreadBytes(pid, STDOUT_FILENO), 0);
    QVERIFY(gate.open());
    QTRY_VERIFY(!window->viewing());

    QString page;
    for (int line = 1; line <= 50; ++line)
        page += QStringLiteral("page line %1\n").arg(line);
    QCOMPARE(window->editarea()->text(),
             together ? first + '\n' + second + '\n' + page : first + '\n' + page + second + '\n');
}

void ViewTest::endlessOutputIsCut_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("lines without end") << QByteArray("yes 'a line of the page'");
    QTest::newRow("one line without end") << QByteArray("printf 'top\\n'; tr '\\0' x < /dev/zero");
    QTest::newRow("error output without a line end")
        << QByteArray("echo top; tr '\\0' x < /dev/zero >&2");
}

// A man that writes without end: past a bound no real page reaches, the View stops man and
// says where the page was cut.
void ViewTest::endlessOutputIsCut()
{
    QFETCH(QByteArray, script);
    constexpr qsizetype bound = 2'000'000;
    const qsizetype usual = pages::view::PageLoader::mostOutput();
    pages::view::PageLoader::setMostOutput(bound);
    const auto restore = qScopeGuard([usual] { pages::view::PageLoader::setMostOutput(usual); });
    QTemporaryDir tools;
    writeTool(tools.path(), "man", "echo $$ > \"$(dirname \"$0\")/pid\"\n" + script + '\n');
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));

    RecordingDialogs dialogs;
    view("endless");
    const QString text = window->editarea()->text();
    const QString note = "\nTarvelle: the page is larger than 2 MB; it is shown up to here.\n";
    QVERIFY2(text.endsWith(note), qPrintable(text.right(200)));
    QVERIFY(text.size() <= bound + note.size());
    QVERIFY(text.size() > bound / 2);
    QVERIFY(dialogs.messages.isEmpty());
    QTRY_VERIFY(!standInRuns(tools.filePath("pid")));
}

// Find pressed while the page still arrives searches the whole page once it is there.
void ViewTest::findWaitsForThePage()
{
    QTemporaryDir tools;
    const Gate gate(tools.filePath("gate"));
    writeTool(tools.path(), "man",
              "echo 'needle one'; read _ < \"$(dirname \"$0\")/gate\"; echo 'needle two'\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    window->ManPageField()->setText("arriving");
    QTest::mouseClick(window->PushButton1(), Qt::LeftButton);
    QTRY_VERIFY(window->editarea()->toPlainText().contains("needle one"));
    QVERIFY(window->viewing());

    const QPointer<findwindow> finder = findwindow::instance();
    finder->Search()->setText("needle");
    finder->PushButton1()->click();
    QVERIFY(finder->searching());
    QVERIFY(gate.open());
    QTRY_VERIFY(finder.isNull());
    QCOMPARE(window->editarea()->matches().size(), std::size_t(2));
}

// After a zoom, the page is laid out again at the columns that fit, behind the page shown, which
// it replaces once whole, with the same text at the top.
void ViewTest::laidOutAgainAtTheColumnsThatFit()
{
    ScopedEnvironment noManWidth("MANWIDTH", "");
    ScopedEnvironment noColumns("COLUMNS", "");
    QTemporaryDir tools;
    // Words that man would fill into lines of the width it is given.
    writeTool(tools.path(), "man",
              "echo \"${MANWIDTH:-80}\" >> \"$(dirname \"$0\")/runs\"\n"
              "seq 1 3000 | tr '\\n' ' ' | fold -s -w \"${MANWIDTH:-80}\"; echo\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    QVERIFY(waitUntilCompleted(window));
    view("numbers");
    PageArea* area = window->editarea();
    const QString before = area->text();
    area->showAtTop(int(before.indexOf(" 1500 ")) + 1);
    const auto topLine = [area] {
        return area->lineAt(area->positionAt({1, area->fontMetrics().height() / 2}))->text;
    };
    const QString topWord = topLine().trimmed().section(' ', 0, 0);

    QFont large = area->font();
    large.setPointSize(20);
    area->setFont(large);
    const int width = window->manWidth();
    QVERIFY(width > 0 && width < 80);
    QTRY_VERIFY_WITH_TIMEOUT(area->text() != before, 20000);
    QCOMPARE(firstLine(tools.filePath("runs")), QStringLiteral("80"));
    QCOMPARE(QString::fromUtf8(readAll(tools.filePath("runs"))).split('\n', Qt::SkipEmptyParts),
             (QStringList{"80", QString::number(width)}));
    for (const QString& line : area->text().split('\n'))
        QVERIFY(line.size() <= width);
    QVERIFY2((" " + topLine() + " ").contains(" " + topWord + " "),
             qPrintable(topWord + " / " + topLine()));
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("numbers"));

    // A page the user edited stays as it is.
    QTextCursor(area->document()).insertText("edited ");
    area->setFont(window->font());
    window->relayout();
    QVERIFY(!window->findChild<pages::view::PageLoader*>());
}

void ViewTest::itsOwnManualPage()
{
    const QString page = QFINDTESTDATA("../docs/man1/tarvelle.1");
    QVERIFY(!page.isEmpty());
    ScopedEnvironment manpath("MANPATH", QFile::encodeName(QFileInfo(page).path() + "/.."));
    view("tarvelle");
    QCOMPARE(window->editarea()->text().toUtf8(), manOutput({"-l", page}));
    QVERIFY(window->editarea()->text().contains("Regular expressions"));
}

TARVELLE_TEST_MAIN(ViewTest)
#include "tst_view.moc"
