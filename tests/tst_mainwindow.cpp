#include "TestSupport.h"
#include "find/findwindow.h"
#include "find/fulltext/SearchAllPagesWindow.h"
#include "pages/allpages/AllPagesWindow.h"
#include "pages/contents/ContentsPanel.h"
#include "pages/mainWindow.h"
#include "pages/text/PageNotice.h"
#include "pages/view/PageLoader.h"

#include <QAccessible>
#include <QClipboard>
#include <QFileInfo>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>

// The main window's look and its page lookup, with the real man on the tests' own pages.
class MainWindowTest : public WindowTest
{
    Q_OBJECT

  private slots:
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
    void veryLongLines();
    void linesShareBlocks();
    void charactersTheDocumentReserves_data();
    void charactersTheDocumentReserves();
    void emphasisOfALaterPiece();
    void onlyTheScreenIsPainted();
    void findWaitsForThePage();
    void emphasisOfAPage();
    void noBreakSpacesSurvive();
    void coloursUnderAnyTheme_data();
    void coloursUnderAnyTheme();
    void fontsOfAnySize();
    void namesForAssistiveTechnology();
    void itsOwnManualPage();
    void windowMenus();
    void tipsNameTheShortcuts();
    void laidOutAgainAtTheColumnsThatFit();

  private:
    void view(const QString& name);
    static QByteArray manOutput(const QStringList& arguments);
};

void MainWindowTest::view(const QString& name)
{
    viewPage(window, name);
}

QByteArray MainWindowTest::manOutput(const QStringList& arguments)
{
    QProcess man;
    man.setProcessChannelMode(QProcess::MergedChannels);
    man.start("man", arguments);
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
    QCOMPARE(window->Label1(0)->text(), QStringLiteral("&Man page:")); // shown "Man page:"
    QCOMPARE(window->PushButton1()->text(), QStringLiteral("View"));
    QCOMPARE(window->Canvas1()->pixmap().size(), QSize(64, 64));

    QPlainTextEdit* area = window->editarea();
    QCOMPARE(area->palette().color(QPalette::Base), QColor(0x0e, 0x33, 0xe7));
    QCOMPARE(area->palette().color(QPalette::Text), QColor(Qt::white));
    QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(area->verticalScrollBar()->isVisible());
    QCOMPARE(area->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(!area->isReadOnly());
    // man lays its columns out for a fixed-pitch font; the empty page's first paint does not
    // wait for it.
    QVERIFY(waitUntilCompleted(window));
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

    // Return in the field views the page, though View is no default button.
    QVERIFY(!window->PushButton1()->isDefault() && !window->PushButton1()->autoDefault());
    window->ManPageField()->setFocus();
    QTest::keyClicks(window->ManPageField(), "tarvfix");
    QTest::keyClick(window->ManPageField(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!window->editarea()->toPlainText().isEmpty(), 20000);
}

void MainWindowTest::showsWhatManWrites_data()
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

void MainWindowTest::showsWhatManWrites()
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

void MainWindowTest::manCrashes_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("after the top of a page") << QByteArray("echo 'LS(1)'; echo 'NAME'\n");
    // With the pipe raised to 1 MB, much of it is still to go into the page when the crash is
    // known.
    QTest::newRow("with much output still waiting")
        << QByteArray("python3 -c 'import fcntl; fcntl.fcntl(1, 1031, 1 << 20)'\n"
                      "yes 'a line of the page' | head -c 8000000; printf 'no line end'\n");
}

void MainWindowTest::manCrashes()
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

using Runs = QList<std::tuple<int, int, int>>; // start, length, emphasis

namespace
{
Runs runsOf(const std::vector<pages::text::EmphasisRun>& emphasis)
{
    Runs runs;
    for (const auto& run : emphasis)
        runs.append({run.start, run.length, run.emphasis});
    return runs;
}
constexpr int B = pages::text::Bold;
constexpr int U = pages::text::Underline;
} // namespace

namespace
{

// Whether the process whose id a stand-in wrote into file is still running.
bool standInRuns(const QString& file)
{
    QFile pid(file);
    return pid.open(QIODevice::ReadOnly) &&
           QFile::exists(QStringLiteral("/proc/%1/cmdline").arg(pid.readAll().trimmed()));
}

} // namespace

void MainWindowTest::pageArrivesWhileManWrites_data()
{
    QTest::addColumn<QString>("stop");
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("a new View") << "View";
}

// A man that writes the top of a page and hangs: the top can be read meanwhile, and stopping it
// ends man and shows nothing more of it.
void MainWindowTest::pageArrivesWhileManWrites()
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
void MainWindowTest::closedDuringView()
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

// man's warnings come on their own stream: one that arrives inside an overstruck letter goes
// after the line, and the letter stays whole.
// A window closed between its first paint and the work that follows that paint is left alone.
void MainWindowTest::closedRightAfterFirstPaint()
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

void MainWindowTest::warningsNeverSplitALetter()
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

void MainWindowTest::warningLinesStayTogether_data()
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
void MainWindowTest::warningLinesStayTogether()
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

void MainWindowTest::endlessOutputIsCut_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("lines without end") << QByteArray("yes 'a line of the page'");
    QTest::newRow("one line without end") << QByteArray("printf 'top\\n'; tr '\\0' x < /dev/zero");
    QTest::newRow("error output without a line end")
        << QByteArray("echo top; tr '\\0' x < /dev/zero >&2");
}

// A man that writes without end: past a bound no real page reaches, the View stops man and
// says where the page was cut.
void MainWindowTest::endlessOutputIsCut()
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

void MainWindowTest::emphasisOfAPage()
{
    auto emphasisAt = [this](const QString& word) {
        const int at = int(window->editarea()->text().indexOf(word));
        for (const auto& run : window->editarea()->emphasis())
            if (run.start <= at && at + word.size() <= run.end())
                return int(run.emphasis);
        return int(pages::text::Plain);
    };
    view("tarvemph");
    const QString text = window->editarea()->text();
    const auto runs = window->editarea()->emphasis();
    QCOMPARE(emphasisAt("SYNOPSIS"), B);
    QCOMPARE(emphasisAt("tarvemph -o"), pages::text::Plain);
    QCOMPARE(emphasisAt("file"), U);
    QCOMPARE(emphasisAt("-o"), B);
    QCOMPARE(emphasisAt("output"), U);
    QCOMPARE(emphasisAt(QString::fromUtf8("Größe")), B);
    QCOMPARE(emphasisAt("and plain after"), pages::text::Plain);
    QCOMPARE(emphasisAt("alpha"), pages::text::Plain);

    // Shown in the fixed-pitch font: bold takes no more room than plain.
    QFont bold = window->editarea()->font();
    bold.setBold(true);
    QCOMPARE(QFontMetricsF(bold).horizontalAdvance("NAME"),
             QFontMetricsF(window->editarea()->font()).horizontalAdvance("NAME"));

    // A match keeps the emphasis of its characters.
    QVERIFY(window->menuHandlers().run("FindFind"));
    QPointer<findwindow> finder = findwindow::instance();
    finder->Search()->setText(QString::fromUtf8("Größe"));
    finder->PushButton1()->click();
    QTRY_VERIFY(!finder);
    window->editarea()->viewport()->grab();
    const QTextBlock block =
        window->editarea()->document()->findBlock(int(text.indexOf(QString::fromUtf8("Größe"))));
    bool boldAndRed = false;
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        boldAndRed |= range.format.fontWeight() == QFont::Bold &&
                      range.format.foreground().color() == QColor(0xff, 0, 0) && range.length == 5;
    QVERIFY(boldAndRed);

    // The user's own kept formatting gives the same page.
    {
        ScopedEnvironment keep("MAN_KEEP_FORMATTING", "1");
        view("tarvemph");
        QCOMPARE(window->editarea()->text(), text);
        QCOMPARE(runsOf(window->editarea()->emphasis()), runsOf(runs));
    }

    // Emphasis written as SGR sequences reads the same.
    QTemporaryDir tools;
    writeTool(tools.path(), "man", "printf '\\033[1mNAME\\033[0m\\n  \\033[4mfile\\033[24m\\n'\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    view("tarvemph");
    QCOMPARE(window->editarea()->text(), QStringLiteral("NAME\n  file\n"));
    QCOMPARE(runsOf(window->editarea()->emphasis()), (Runs{{0, 4, B}, {7, 4, U}}));

    // Edits keep the emphasis of the characters they leave alone.
    QTextCursor cursor(window->editarea()->document());
    cursor.setPosition(2);
    cursor.insertText("-");
    QCOMPARE(runsOf(window->editarea()->emphasis()), (Runs{{0, 2, B}, {3, 2, B}, {8, 4, U}}));
}

void MainWindowTest::noBreakSpacesSurvive()
{
    const QString noBreak = QString::fromUtf8("use\u00A0Literal");
    view("tarvemph");
    QVERIFY(window->editarea()->text().contains(noBreak));

    window->editarea()->selectAll();
    window->editarea()->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), window->editarea()->text());

    QTemporaryDir tools;
    writeTool(tools.path(), "lp",
              "for file; do :; done; cp \"$file\" \"$(dirname \"$0\")/printed\"\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    runOutput(window, "FilePrint");
    QFile printed(tools.filePath("printed"));
    QVERIFY(printed.open(QIODevice::ReadOnly));
    QCOMPARE(printed.readAll(), window->editarea()->text().toUtf8());

    QVERIFY(window->menuHandlers().run("FindFind"));
    QPointer<findwindow> finder = findwindow::instance();
    finder->Search()->setText("e\\x{a0}L");
    finder->PushButton1()->click();
    QTRY_VERIFY(!finder);
    QCOMPARE(window->editarea()->textCursor().selectedText(), QString::fromUtf8("e\u00A0L"));
}

void MainWindowTest::coloursUnderAnyTheme_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("default") << false;
    QTest::newRow("dark") << true;
}

void MainWindowTest::coloursUnderAnyTheme()
{
    QFETCH(bool, dark);
    const QPalette saved = QApplication::palette();
    if (dark) {
        QApplication::setPalette(darkPalette());
    }
    window->close();
    window = mainWindow::instance();
    const QPalette label = window->Label1(0)->palette();
    const QPalette page = window->editarea()->palette();
    const QPalette field = window->ManPageField()->palette();
    QApplication::setPalette(saved);

    // The page keeps its colours; the window's own controls follow a dark theme.
    QCOMPARE(label.color(QPalette::WindowText), dark ? QColor(Qt::white) : QColor(Qt::black));
    QCOMPARE(page.color(QPalette::Base), QColor(0x0e, 0x33, 0xe7));
    QCOMPARE(page.color(QPalette::Text), QColor(Qt::white));
    QCOMPARE(field.color(QPalette::Text), dark ? QColor(Qt::white) : QColor(Qt::black));
    QCOMPARE(field.color(QPalette::Base), dark ? QColor(0x20, 0x20, 0x20) : QColor(Qt::white));
    // The selection reads well, and stands out from the page around it.
    QVERIFY(contrast(page.color(QPalette::Highlight), page.color(QPalette::HighlightedText)) >= 7);
    QVERIFY(contrast(page.color(QPalette::Highlight), page.color(QPalette::Base)) >= 3);
}

void MainWindowTest::fontsOfAnySize()
{
    const QFont proportional = PageArea::fixedPitch(QFont("DejaVu Sans"));
    QVERIFY(QFontInfo(proportional).fixedPitch());

    // The default font leaves man's own width; a large one asks for the columns that fit.
    ScopedEnvironment noManWidth("MANWIDTH", "");
    ScopedEnvironment noColumns("COLUMNS", "");
    QVERIFY(waitUntilCompleted(window));
    QCOMPARE(window->manWidth(), 0);
    QFont large = window->editarea()->font();
    large.setPointSize(20);
    window->editarea()->setFont(large);
    const int width = window->manWidth();
    QVERIFY2(width >= 40 && width < 80, qPrintable(QString::number(width)));

    QTemporaryDir tools;
    writeTool(tools.path(), "man", "echo \"MANWIDTH=$MANWIDTH\"\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    view("tarvfix");
    QCOMPARE(window->editarea()->text(), QStringLiteral("MANWIDTH=%1\n").arg(width));
    {
        ScopedEnvironment chosen("MANWIDTH", "66");
        view("tarvfix");
        QCOMPARE(window->editarea()->text(), QStringLiteral("MANWIDTH=66\n"));
    }
}

void MainWindowTest::namesForAssistiveTechnology()
{
    window->FindFind_Action();
    const QList<QPair<QWidget*, QString>> named{
        {window->ManPageField(), "Manual page name"},
        {window->editarea(), "Manual page text"},
        {window->PushButton1(), "View"},
        {findwindow::instance()->Search(), "Regular expression to find"},
        {findwindow::instance()->PushButton1(), "Find"},
    };
    for (const auto& [widget, name] : named) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }
    QCOMPARE(window->Label1(0)->buddy(), window->ManPageField());
    findwindow::instance()->close();
}

void MainWindowTest::itsOwnManualPage()
{
    const QString page = QFINDTESTDATA("../docs/man1/tarvelle.1");
    QVERIFY(!page.isEmpty());
    ScopedEnvironment manpath("MANPATH", QFile::encodeName(QFileInfo(page).path() + "/.."));
    view("tarvelle");
    QCOMPARE(window->editarea()->text().toUtf8(), manOutput({"-l", page}));
    QVERIFY(window->editarea()->text().contains("Regular expressions"));
}

// A line of 10,000 characters is shown in several blocks, so no single block takes long to lay
// out, but the page's text, its emphasis, Find and copying see one line.
void MainWindowTest::veryLongLines()
{
    QTemporaryDir tools;
    // "BOLD" overstruck across the first block border (4096), "needle" across the second.
    writeTool(tools.path(), "man",
              "printf 'first\\n'; head -c 4094 /dev/zero | tr '\\0' a\n"
              "printf 'B\\bBO\\bOL\\bLD\\bD'; head -c 4090 /dev/zero | tr '\\0' b\n"
              "printf 'needle'; head -c 1800 /dev/zero | tr '\\0' c; printf '\\nlast\\n'\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    view("long");
    PageArea* area = window->editarea();
    const QString line =
        QString(4094, 'a') + "BOLD" + QString(4090, 'b') + "needle" + QString(1800, 'c');
    QCOMPARE(area->text(), "first\n" + line + "\nlast\n");
    QVERIFY(area->document()->blockCount() > 2);

    // Emphasis on the right letters, whatever block they are in.
    QString bold;
    for (const auto& run : area->emphasis())
        bold += area->text().mid(run.start, run.length);
    QCOMPARE(bold, QStringLiteral("BOLD"));

    // Find sees the one line; its match is coloured and selected across the border.
    RecordingDialogs dialogs;
    const QPointer<findwindow> finder = findwindow::instance();
    finder->Search()->setText("b{4090}needlec+$");
    finder->PushButton1()->click();
    QTRY_VERIFY(finder.isNull());
    QVERIFY(dialogs.messages.isEmpty());
    QClipboard* clipboard = QGuiApplication::clipboard();
    area->copy();
    QCOMPARE(clipboard->text(), QString(4090, 'b') + "needle" + QString(1800, 'c'));
}

// Short lines share the document's blocks, a few dozen to one, so a page of a million lines
// needs no million blocks; each line still reads, scrolls, selects and copies as a line.
void MainWindowTest::linesShareBlocks()
{
    QTemporaryDir tools;
    // The page's own line separator (U+2028) in line 7 stays what it is.
    writeTool(
        tools.path(), "man",
        "for i in $(seq 1 400); do\n"
        "  if [ $i = 7 ]; then printf 'line 7 \\342\\200\\250 own\\n'; else echo \"line $i\"; fi\n"
        "done\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    view("short");
    PageArea* area = window->editarea();
    QString expected;
    for (int i = 1; i <= 400; ++i)
        expected +=
            i == 7 ? QStringLiteral("line 7 \u2028 own\n") : QStringLiteral("line %1\n").arg(i);
    QCOMPARE(area->text(), expected);
    // An edit is seen by the next reading of the text.
    QTextCursor edit(area->document());
    edit.insertText("x");
    QCOMPARE(area->text(), "x" + expected);
    edit.deletePreviousChar();
    QCOMPARE(area->text(), expected);
    QVERIFY2(area->document()->blockCount() < 40,
             qPrintable(QString::number(area->document()->blockCount())));

    // The scroll bar goes line by line to the last line, also after the width changed.
    const auto lastLineReached = [area] {
        QScrollBar* bar = area->verticalScrollBar();
        if (bar->maximum() < 400 - area->viewport()->height() / area->fontMetrics().height())
            return false;
        bar->setValue(bar->maximum());
        const QRect visible = area->viewport()->rect();
        const int bottom = area->cursorForPosition(visible.bottomLeft() - QPoint(0, 10)).position();
        // ... and no further: the screen ends with the page, not with blank lines.
        QTextCursor end(area->document());
        end.movePosition(QTextCursor::End);
        return area->text().mid(bottom).count('\n') <= 1 &&
               area->text().lastIndexOf("line 400") <= bottom &&
               area->cursorRect(end).bottom() >
                   visible.bottom() - 2 * area->fontMetrics().lineSpacing();
    };
    QVERIFY(lastLineReached());
    area->resize(area->width() - 120, area->height());
    QVERIFY(lastLineReached());

    // Three clicks select one line, with its line end; a drag then adds whole lines.
    area->verticalScrollBar()->setValue(0);
    const int line3 = int(area->text().indexOf("line 3"));
    QTextCursor at(area->document());
    at.setPosition(line3 + 2);
    const QPoint point = area->cursorRect(at).center();
    QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, point);
    QTest::mousePress(area->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseRelease(area->viewport(), Qt::LeftButton, {}, point);
    area->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line 3\n"));
    at.setPosition(int(area->text().indexOf("line 5")) + 1);
    QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, point);
    QTest::mousePress(area->viewport(), Qt::LeftButton, {}, point);
    QMouseEvent drag(QEvent::MouseMove, area->cursorRect(at).center(),
                     area->viewport()->mapToGlobal(area->cursorRect(at).center()), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area->viewport(), &drag);
    QTest::mouseRelease(area->viewport(), Qt::LeftButton, {}, area->cursorRect(at).center());
    area->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line 3\nline 4\nline 5\n"));
}

void MainWindowTest::charactersTheDocumentReserves_data()
{
    QTest::addColumn<QString>("character");
    QTest::newRow("line separator") << QStringLiteral("\u2028");
    QTest::newRow("paragraph separator") << QStringLiteral("\u2029");
    QTest::newRow("U+FDD0") << QString(QChar(0xfdd0));
    QTest::newRow("U+FDD1") << QString(QChar(0xfdd1));
}

// Characters a text document holds as marks of its own stay the characters man wrote in the
// page's text: what is printed, copied and searched.
void MainWindowTest::charactersTheDocumentReserves()
{
    QFETCH(QString, character);
    QByteArray octal; // its UTF-8 bytes as printf's escapes
    for (const char byte : character.toUtf8())
        octal += '\\' + QByteArray::number(uchar(byte), 8);
    QTemporaryDir tools;
    writeTool(tools.path(), "man", "echo first; printf 'before" + octal + "after\\n'; echo last\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    view("reserved");
    PageArea* area = window->editarea();
    QCOMPARE(area->text(), "first\nbefore" + character + "after\nlast\n");
    const int at = int(area->text().indexOf("before"));
    area->select({at + 3, 7});
    area->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), "ore" + character + "aft");
    QCOMPARE(area->lineAt(at)->text, "before" + character + "after");
}

// A piece that goes into a block already on the screen gets its emphasis there.
// A piece of a page that goes in on the screen is painted once, emphasis and all; one that goes
// in below it paints nothing. Scrolled to its end while it arrives, by the scroll bar or by
// Ctrl+End, the page ends at the bottom of the screen.
void MainWindowTest::onlyTheScreenIsPainted()
{
    PageArea* area = window->editarea();
    // Paints, and the paints that they ask for in turn.
    const auto paintAll = [] {
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    };
    area->beginPage();
    area->appendToPage(QStringLiteral("first\n"), {{0, 5, pages::text::Bold}});
    paintAll();
    QStringList events;
    PaintWatch paints(area->viewport(), &events);
    area->appendToPage(QStringLiteral("seen\n"), {{0, 4, pages::text::Bold}});
    paintAll();
    QCOMPARE(events.count("paint"), 1);

    QString lines;
    for (int i = 1; i <= 300; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    area->appendToPage(lines, {{0, 4, pages::text::Bold}});
    paintAll();
    events.clear();
    area->appendToPage(lines, {{0, 4, pages::text::Bold}});
    paintAll();
    QCOMPARE(events.count("paint"), 0);

    const auto endsAtTheBottom = [area] {
        QTextCursor end(area->document());
        end.movePosition(QTextCursor::End);
        const int lineSpacing = area->fontMetrics().lineSpacing();
        return area->cursorRect(end).bottom() > area->viewport()->height() - 2 * lineSpacing;
    };
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTRY_VERIFY(endsAtTheBottom());
    area->endPage(true);
    QCOMPARE(area->text(), "first\nseen\n" + lines + lines);

    area->beginPage();
    area->appendToPage(lines, {});
    QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY(endsAtTheBottom());
    area->endPage(true);
}

void MainWindowTest::emphasisOfALaterPiece()
{
    QTemporaryDir tools;
    const Gate gate(tools.filePath("gate"));
    writeTool(tools.path(), "man",
              "echo 'first line'; read _ < \"$(dirname \"$0\")/gate\"\n"
              "printf 'a B\\bBO\\bOL\\bLD\\bD z\\n'\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    window->ManPageField()->setText("later");
    QTest::mouseClick(window->PushButton1(), Qt::LeftButton);
    PageArea* area = window->editarea();
    QTRY_VERIFY(area->text().contains("first line"));
    area->viewport()->grab(); // the first line is painted, and formatted
    QVERIFY(gate.open());
    QTRY_VERIFY(!window->viewing());
    QCOMPARE(area->text(), QStringLiteral("first line\na BOLD z\n"));

    const int at = int(area->text().indexOf("BOLD"));
    const auto bold = [](const QTextCharFormat& f) { return f.fontWeight() == QFont::Bold; };
    QCOMPARE(paintedPositions(area, bold), (QList<int>{at, at + 1, at + 2, at + 3}));
}

// Find pressed while the page still arrives searches the whole page once it is there.
void MainWindowTest::findWaitsForThePage()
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

// The window's own menus name every way around, with its shortcut; Help shows the manual that
// came with the program, and the Go menu the pages viewed last.
void MainWindowTest::windowMenus()
{
    QMap<QString, QString> shortcuts;
    for (QAction* menu : window->menuBar()->actions().sliced(2))
        for (QAction* item : menu->menu()->actions())
            if (!item->isSeparator())
                shortcuts.insert(item->text(), item->shortcut().toString());
    const QMap<QString, QString> expected{{"&Type a page name", "Ctrl+L"},
                                          {"Next &reference", "Ctrl+Down"},
                                          {"Previous r&eference", "Ctrl+Up"},
                                          {"&Back", "Alt+Left"},
                                          {"&Forward", "Alt+Right"},
                                          {"&Next match", "F3"},
                                          {"&Previous match", "Shift+F3"},
                                          {"Zoom &in", "Ctrl++"},
                                          {"Zoom &out", "Ctrl+-"},
                                          {"&Actual size", "Ctrl+0"},
                                          {"&Stop", "Esc"},
                                          {"Tarvelle &manual", "F1"},
                                          {"&About Tarvelle", ""},
                                          {"&Contents…", "Ctrl+Shift+O"},
                                          {"&All pages…", "Ctrl+Shift+A"},
                                          {"&Search all pages…", "Ctrl+Shift+F"}};
    QCOMPARE(shortcuts, expected);

    RecordingDialogs dialogs;
    auto choose = [this](const QString& menuText, const QString& itemText) {
        for (QAction* menu : window->menuBar()->actions())
            if (menu->text() == menuText) {
                emit menu->menu()->aboutToShow();
                for (QAction* item : menu->menu()->actions())
                    if (item->text() == itemText)
                        return item->trigger(), true;
            }
        return false;
    };
    QVERIFY(choose("&Help", "&About Tarvelle"));
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(dialogs.messages[0].startsWith("Tarvelle " + QCoreApplication::applicationVersion()));

    QSignalSpy shown(window, &mainWindow::pageShown);
    QVERIFY(choose("&Help", "Tarvelle &manual"));
    QVERIFY(shown.wait(20000));
    QVERIFY(window->editarea()->text().contains("Regular expressions"));

    view("tarvfix");
    view("3 tarvfix");
    view("tarvemph");
    view("tarvfix"); // viewed again: once in the list, the latest first
    QVERIFY(choose("&Go", "&3 3 tarvfix"));
    QVERIFY(shown.wait(20000));
    QCOMPARE(window->ManPageField()->text(), QStringLiteral("3 tarvfix"));
    QVERIFY(choose("&Go", "&1 3 tarvfix"));
}

// The controls of the windows the Go menu opens name the keys that reach them.
void MainWindowTest::tipsNameTheShortcuts()
{
    QMap<QString, QString> shortcuts;
    for (QAction* menu : window->menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            shortcuts.insert(item->text(), item->shortcut().toString(QKeySequence::NativeText));
    window->showContents();
    auto* contents = window->findChild<pages::contents::ContentsPanel*>();
    QVERIFY(contents);
    auto* allPages = pages::allpages::AllPagesWindow::open(window);
    auto* search = find::fulltext::SearchAllPagesWindow::instance();
    search->show();

    const QList<std::tuple<QWidget*, QString>> controls{
        {contents->findChild<QLineEdit*>(), shortcuts["&Contents…"]},
        {contents->findChild<QListWidget*>(), shortcuts["&Contents…"]},
        {allPages->findChild<QLineEdit*>(), shortcuts["&All pages…"]},
        {allPages->findChild<QListView*>(), shortcuts["&All pages…"]},
        {search->Query(), shortcuts["&Search all pages…"]},
        {search->Query(), "Alt+F"},
        {search->Words(), "Alt+W"},
        {search->Expression(), "Alt+R"},
        {search->Results(), "F3"},
        {search->StopIndexing(), "Alt+S"},
    };
    for (const auto& [control, key] : controls) {
        QVERIFY(control);
        QVERIFY(!key.isEmpty());
        QVERIFY2(control->toolTip().contains(key),
                 qPrintable(control->objectName() + ": " + control->toolTip()));
    }
}

// After a zoom, the page is laid out again at the columns that fit, behind the page shown, which
// it replaces once whole, with the same text at the top.
void MainWindowTest::laidOutAgainAtTheColumnsThatFit()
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

TARVELLE_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
