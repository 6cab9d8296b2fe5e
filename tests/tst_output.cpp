/*
 * Checks the main window's print and save-as-PDF commands. Shell scripts are put first on PATH, or
 * the system's own tools are used, and the test then checks three things: the messages recorded by
 * a RecordingDialogs object, the files left in folders, and the text that poppler's pdftotext
 * pulls out of saved PDFs. init makes a fresh RecordingDialogs before each test function and
 * cleanup deletes it, so recorded messages and folder requests never carry over. folderAnswer is
 * the folder a save is pointed at. A few tests call output::replaceWhole or
 * framework::Dialogs::boxText directly. Tests that need root or a CUPS queue with cups-pdf skip
 * themselves when those are missing.
 */
#include "TestSupport.h"
#include "framework/WindowManagerClose.h"
#include "output/WholeFile.h"
#include "pages/mainWindow.h"
#include "pages/text/PageNotice.h"

#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A file that cannot be opened reads as an empty array, so a missing file and an empty file
// compare the same; callers always compare against non-empty expected contents.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates, so an existing file is overwritten whole; tests use it to place an older file that a
// failed save must leave untouched.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The text of a PDF, or empty when it is no PDF that poppler can open.
QString pdfText(const QString& path)
{
    // pdfinfo runs first, and only if it exits with 0 within 10 seconds is the text extracted; a
    // timeout also yields empty text.
    QProcess info;
    info.start("pdfinfo", {path});
    if (!info.waitForFinished(10000) || info.exitCode() != 0)
        return {};
    QProcess text;
    // The "-" argument makes pdftotext write to standard output, which is read only after the
    // process ends or the 10-second wait runs out.
    text.start("pdftotext", {path, "-"});
    text.waitForFinished(10000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// Notes whether a progress box is on the screen while a message box is open. The message stays
// open longer than a progress box waits before it appears (half a second), so that one still
// waiting would show.
class ProgressWatchingDialogs : public RecordingDialogs
{
  public:
    // Spins a local event loop for watchMs before looking, so pending timers, including one that
    // would show a waiting progress box, get their chance to fire; only then is the message
    // recorded through the base class.
    void message(QWidget* parent, Kind kind, const QString& text) override
    {
        QEventLoop loop;
        QTimer::singleShot(watchMs, &loop, &QEventLoop::quit);
        loop.exec();
        // findChild searches only the parent's descendants; progressShown is overwritten on every
        // message, so it reflects the last message shown.
        const auto* progress = parent->findChild<QProgressDialog*>();
        progressShown = progress && progress->isVisible();
        RecordingDialogs::message(parent, kind, text);
    }
    int watchMs = 700;
    bool progressShown = false;
};

// Hidden files are listed too, so a leftover dot-named file from a save shows up in the checks.
// Folders are not listed. QDir sorts by name by default, and comparisons with lists such as
// {".filler", "3 tarvfix.pdf"} rely on that order.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Each private slot is a Qt Test function; a slot ending in _data supplies the rows for the test
// of the same name, which runs once per row.
class OutputTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void printsTheShownText();
    void failureMessages_data();
    void failureMessages();
    void printsThroughARealScheduler();

    void savesThePage_data();
    void savesThePage();
    void folderDialog();
    void saveFailuresKeepFilesIntact_data();
    void saveFailuresKeepFilesIntact();
    void unusableFileNames_data();
    void unusableFileNames();
    void ps2pdfMissing();
    void misbehavingTypesetters_data();
    void misbehavingTypesetters();
    void symbolicLinkIsReplacedNotFollowed();
    void replacedFilePermissions_data();
    void replacedFilePermissions();
    void longestFileNameSaves();
    void fullFileSystems();
    void longMessagesFitTheScreen();
    void cancelStopsTheTools_data();
    void cancelStopsTheTools();
    void progressGoesBeforeTheMessage_data();
    void progressGoesBeforeTheMessage();
    void quitOrCloseWhileADialogIsOpen_data();
    void quitOrCloseWhileADialogIsOpen();

  private:
    // Owned by the test and replaced in each init; quitOrCloseWhileADialogIsOpen sets it to null
    // for its folder-dialog rows, and deleting a null pointer in cleanup is harmless.
    RecordingDialogs* dialogs = nullptr;
};

void OutputTest::init()
{
    // The base is set up before the dialogs are made, and cleanup deletes the dialogs before the
    // base is torn down, the reverse order.
    WindowTest::init();
    dialogs = new RecordingDialogs;
}

void OutputTest::cleanup()
{
    delete dialogs;
    WindowTest::cleanup();
}

void OutputTest::printsTheShownText()
{
    QTemporaryDir tools;
    // The script appends each argument on its own line to "arguments". The empty for loop leaves
    // $file at the last argument, whose contents go to "printed" followed by "<end>". The last
    // line prints a request-id line in lp's usual form.
    writeTool(tools.path(), "lp",
              "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/arguments\"\n"
              "for file; do :; done\n"
              "cat \"$file\" >> \"$(dirname \"$0\")/printed\"; echo '<end>' >> \"$(dirname "
              "\"$0\")/printed\"\n"
              "echo 'request id is stand-in-1 (1 file(s))'\n");
    // Puts the script folder ahead of the usual PATH for the rest of this test only.
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));

    // Edits in the text area are what gets printed, as UTF-8, with no line end added.
    window->ManPageField()->setText(" 3  tarvfix ");
    window->editarea()->setPlainText(QString::fromUtf8("edited Größe 日本語 😀\nlast line"));
    runOutput(window, "FilePrint");
    // Where the spooler put it is told in the page's corner.
    QCOMPARE(window->editarea()->findChild<pages::text::PageNotice*>()->text(),
             QStringLiteral("Sent to printer stand-in as job 1"));
    window->ManPageField()->clear();
    window->editarea()->setPlainText("a page typed in");
    runOutput(window, "FilePrint");
    // A successful print adds no message box; its only feedback is the corner notice checked
    // above.
    QVERIFY(dialogs->messages.isEmpty());
    // With no page there is nothing to print: no empty job reaches the spooler.
    window->editarea()->clear();
    // Empties the text area so the next print has no page to send; lp must not be called a third
    // time.
    runOutput(window, "FilePrint");
    QCOMPARE(dialogs->messages.size(), 1);
    QVERIFY2(dialogs->messages[0].startsWith("No page is shown"), qPrintable(dialogs->messages[0]));

    // Both jobs are written to the same private file, which is why the same path appears twice in
    // the expected arguments, each time after "--".
    const QString printFile = framework::Application::instance()->temporaryFile("printout.txt");
    QCOMPARE(QString::fromUtf8(readFile(tools.filePath("arguments"))),
             QStringLiteral("-t\n3 tarvfix\n--\n%1\n-t\nTarvelle\n--\n%1\n").arg(printFile));
    // The bytes are the UTF-8 encoding of the edited text. "last line" is followed directly by
    // "<end>", which shows no line end was appended.
    QCOMPARE(readFile(tools.filePath("printed")),
             QByteArray("edited Gr\xC3\xB6\xC3\x9F"
                        "e \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80\nlast line<end>\n"
                        "a page typed in<end>\n"));
}

void OutputTest::failureMessages_data()
{
    // In each row, item names the menu command to run and page is what goes in the page-name
    // field.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("tool");      // empty: the real tools alone
    QTest::addColumn<QByteArray>("script"); // empty: the tool is not installed
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("heading"); // the message's first line
    QTest::addColumn<QString>("advice");  // in the lines above the blank line
    QTest::addColumn<QString>("report");  // the tool's words and status, below it
    const QString addPrinter =
        "Add a printer in the desktop's printer settings or with lpadmin, then make it the "
        "default (lpadmin -d NAME) or name it in the LPDEST or PRINTER variable.";
    // The script writes lp's error to standard error and exits with 1; the heading, advice and
    // report are all derived from those words and that status.
    QTest::newRow("no default destination")
        << "FilePrint"
        << "lp" << QByteArray("echo '/usr/bin/lp: Error - No default destination.' >&2; exit 1\n")
        << "tarvfix"
        << "Printing failed: no printer is set up." << addPrinter
        << "lp exited with status 1 and said:\n/usr/bin/lp: Error - No default destination.";
    QTest::newRow("printer missing")
        << "FilePrint"
        << "lp"
        << QByteArray("echo 'lp: Error - The printer or class does not exist.' >&2; exit 1\n")
        << "tarvfix"
        << "Printing failed: the printer asked for is not set up." << addPrinter
        << "lp exited with status 1 and said:\nlp: Error - The printer or class does not exist.";
    // kill -9 on itself means lp ends by a signal, so no exit status is reported, only its words.
    QTest::newRow("lp killed") << "FilePrint"
                               << "lp" << QByteArray("echo 'lp: going' >&2; kill -9 $$\n")
                               << "tarvfix"
                               << "Printing failed: lp ended abnormally." << QString()
                               << "lp said:\nlp: going";
    // With a tool named but no script, failureMessages sets PATH to the empty script folder alone,
    // so lp cannot be found at all.
    QTest::newRow("lp not installed")
        << "FilePrint"
        << "lp" << QByteArray() << "tarvfix"
        << "Printing failed: lp is not installed (Debian package cups-client)." << QString()
        << QString();
    // 3000 lines go to standard error, but the report is checked only as a prefix, so the message
    // may shorten the rest.
    QTest::newRow("lp floods its error output")
        << "FilePrint"
        << "lp" << QByteArray("yes 'lp: a complaint' | head -n 3000 >&2; exit 2\n") << "tarvfix"
        << "Printing failed: lp reported an error." << QString()
        << "lp exited with status 2 and said:\nlp: a complaint\nlp: a complaint\n";
    // No tool is replaced here, so the real man runs with the real PATH behind an empty folder,
    // and the page name's blanks are tidied in the message.
    QTest::newRow("no such page")
        << "FileSavePdf" << QString() << QByteArray() << " 3  nosuch "
        << "The page was not saved as PDF: there is no manual page \"3 nosuch\"." << QString()
        << "man exited with status 16 and said:\nNo manual entry for nosuch in section 3";
    QTest::newRow("ps2pdf fails")
        << "FileSavePdf"
        << "ps2pdf" << QByteArray("cat >/dev/null; echo 'Error: /undefined in foo' >&2; exit 1\n")
        << "3 tarvfix"
        << "The page was not saved as PDF: ps2pdf reported an error." << QString()
        << "ps2pdf exited with status 1 and said:\nError: /undefined in foo";
}

// A failure's message starts with what went wrong and what to do, the tool's words and exit
// status after a blank line, where the box puts them below.
void OutputTest::failureMessages()
{
    QFETCH(QString, item);
    QFETCH(QString, tool);
    QFETCH(QByteArray, script);
    QFETCH(QString, page);
    QFETCH(QString, heading);
    QFETCH(QString, advice);
    QFETCH(QString, report);
    QTemporaryDir tools;
    if (!script.isEmpty())
        writeTool(tools.path(), tool, script);
    // A named tool without a script means an empty folder is the whole PATH; in every other case
    // the folder only goes in front, so any script there shadows the real tool.
    ScopedEnvironment path("PATH", !tool.isEmpty() && script.isEmpty()
                                       ? QFile::encodeName(tools.path())
                                       : pathWithFirst(tools.path()));
    QTemporaryDir folder;
    dialogs->folderAnswer = folder.path();
    window->ManPageField()->setText(page);
    window->editarea()->setPlainText("page");
    runOutput(window, qPrintable(item));

    QCOMPARE(dialogs->messages.size(), 1);
    const QString message = dialogs->messages[0];
    // The part before the first blank line, or the whole message when there is none.
    const QString above = message.section("\n\n", 0, 0);
    QCOMPARE(message.section('\n', 0, 0), heading);
    QVERIFY2(!above.contains("status") && above.contains(advice), qPrintable(message));
    // With no report, the message must be the heading alone; otherwise the text after the first
    // blank line must begin with the report.
    QVERIFY2(report.isEmpty() ? message == heading : message.section("\n\n", 1).startsWith(report),
             qPrintable(message));
    // No failure, print or save, may leave any file in the chosen folder.
    QCOMPARE(filesIn(folder.path()), QStringList());
}

void OutputTest::printsThroughARealScheduler()
{
    const QString script = QFINDTESTDATA("cups/cups-pdf-queue.sh");
    QTemporaryDir state;
    QProcess start;
    start.setProcessChannelMode(QProcess::MergedChannels);
    // The script's "start" sets up a queue under the state folder, and "stop" removes it again;
    // output is merged so a failed start can say why in the skip message.
    start.start(script, {"start", state.path()});
    QVERIFY(start.waitForFinished(60000));
    // What the queue added is taken away again, and the machine's default printer stays.
    const auto stop = qScopeGuard([&] { QProcess::execute(script, {"stop", state.path()}); });
    if (start.exitCode() != 0)
        QSKIP(qPrintable("No CUPS scheduler with a cups-pdf queue: " +
                         QString::fromLocal8Bit(start.readAll()).trimmed()));
    // lp reads LPDEST as the destination, so the job goes to this queue rather than the machine's
    // default.
    ScopedEnvironment destination("LPDEST", "TarvellePDF");

    // cups-pdf writes into ~/PDF of the user's account, under a name made from the job title.
    const QDir output(QFile::decodeName(::getpwuid(::getuid())->pw_dir) + "/PDF");
    const bool outputExisted = output.exists();
    // PDFs already present are ignored, so only a file produced by this run can match.
    const QStringList before = output.entryList({"*.pdf"});
    // The process id in the marker keeps two runs of the test from matching each other's output.
    const QString marker =
        QStringLiteral("Printed by Tarvelle test %1").arg(QCoreApplication::applicationPid());
    window->ManPageField()->setText("tarvfix");
    window->editarea()->setPlainText(marker + "\n");
    runOutput(window, "FilePrint");
    QVERIFY2(dialogs->messages.isEmpty(), qPrintable(dialogs->messages.join('\n')));

    auto printed = [&] {
        for (const QString& name : output.entryList({"*.pdf"}))
            if (!before.contains(name) && pdfText(output.filePath(name)).contains(marker))
                return output.filePath(name);
        return QString();
    };
    // cups-pdf writes the file some time after lp returns, so this polls for up to 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!printed().isEmpty(), 60000);
    QFile::remove(printed());
    // The PDF folder is removed only if this test caused it to exist; rmdir leaves it alone when
    // it is not empty.
    if (!outputExisted)
        QDir().rmdir(output.path());
}

void OutputTest::savesThePage_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "out"
                           << "tarvfix"
                           << "tarvfix.pdf"
                           << "section one";
    QTest::newRow("blanks and non-ASCII in the folder") << "my größe folder"
                                                        << "tarvfix"
                                                        << "tarvfix.pdf"
                                                        << "section one";
    QTest::newRow("section") << "out"
                             << "3 tarvfix"
                             << "3 tarvfix.pdf"
                             << "section three";
    QTest::newRow("folder with final slash") << "out/"
                                             << "1 tarvfix"
                                             << "1 tarvfix.pdf"
                                             << "section one";
    // Only the last part of the name becomes the file name, while man reads "../escape" relative
    // to the working folder "inner", which is the copy of tarvfix.1 in work, so the text is
    // section one.
    QTest::newRow("slash in the name") << "out"
                                       << "../escape"
                                       << "escape.pdf"
                                       << "section one";
    // A line break and blanks in the field are reduced the same way as doubled blanks: " 3\n
    // tarvfix \n" becomes "3 tarvfix".
    QTest::newRow("line break and blanks in the name") << "out"
                                                       << " 3\n tarvfix \n"
                                                       << "3 tarvfix.pdf"
                                                       << "section three";
}

void OutputTest::savesThePage()
{
    QFETCH(QString, folderName);
    QFETCH(QString, pageName);
    QFETCH(QString, fileName);
    QFETCH(QString, expected);

    // "../escape" is a page file that man reads from beside the working folder.
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkpath("inner/" + folderName));
    QVERIFY(QFile::copy(QFINDTESTDATA("fixtures/man/man1/tarvfix.1"), work.filePath("escape")));
    const QString savedCurrent = QDir::currentPath();
    // The working folder becomes "inner", so that "../escape" resolves to work/escape.
    QDir::setCurrent(work.filePath("inner"));
    const QString folder = work.filePath("inner/" + folderName);
    // An older file under the expected name; after the save, only one file of that name must
    // remain, holding the new PDF.
    writeFile(QDir(folder).filePath(fileName), "an older file of that name");

    dialogs->folderAnswer = folder;
    window->ManPageField()->setText(pageName);
    window->editarea()->setPlainText("edits here never reach the PDF");
    runOutput(window, "FileSavePdf");
    // The working folder is restored before any check, because a failing QCOMPARE returns at once
    // and would otherwise leave it changed for later tests.
    QDir::setCurrent(savedCurrent);

    // Section one holds characters groff has no glyph for, and says so.
    const bool complete = expected == "section three";
    // cleanPath removes the doubled slash that the "out/" row would otherwise produce in the file
    // path.
    const QString saved =
        "Man page was saved in " + folder + "\nFile: " + QDir::cleanPath(folder + "/" + fileName);
    QCOMPARE(dialogs->messages.size(), 1);
    if (complete)
        QCOMPARE(dialogs->messages[0], saved);
    else
        QVERIFY2(dialogs->messages[0].startsWith(saved + "\n\nThe PDF may be incomplete") &&
                     dialogs->messages[0].contains("can't find special character"),
                 qPrintable(dialogs->messages[0]));
    // A complete PDF is reported as information, one with groff's missing-glyph warning as a
    // warning.
    QCOMPARE(dialogs->kinds[0],
             complete ? framework::Dialogs::Kind::Information : framework::Dialogs::Kind::Warning);
    QCOMPARE(filesIn(folder), QStringList{fileName});
    const QString text = pdfText(QDir(folder).filePath(fileName));
    QVERIFY2(text.contains(expected), qPrintable(text));
    QVERIFY(!text.contains("edits here"));
    // Nothing new appears beside "inner" in work, so "../escape" did not lead the save out of the
    // chosen folder.
    QCOMPARE(filesIn(work.path()), QStringList{"escape"});
}

void OutputTest::folderDialog()
{
    // An empty answer stands for the user cancelling, so no save and no message follow.
    dialogs->folderAnswer.clear(); // the user cancels
    window->ManPageField()->setText("tarvfix");
    runOutput(window, "FileSavePdf");

    QCOMPARE(dialogs->folderRequests.size(), 1);
    const auto& request = dialogs->folderRequests[0];
    QCOMPARE(request.title, QStringLiteral("Select Folder"));
    QCOMPARE(request.acceptLabel, QStringLiteral("Select"));
    QCOMPARE(request.prompt, QStringLiteral("Prompt Text"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The dialog starts in the Documents folder when it exists, else in the home folder.
    QCOMPARE(request.startFolder, QDir(documents).exists() ? documents : QDir::homePath());
    QVERIFY(dialogs->messages.isEmpty());
}

void OutputTest::saveFailuresKeepFilesIntact_data()
{
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<bool>("folderGone");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown page") << "nosuchpage" << false << "No manual entry for nosuchpage";
    // The answer names a subfolder that was never created, so the save has nowhere to go.
    QTest::newRow("folder gone") << "tarvfix" << true << "was not saved in";
}

void OutputTest::saveFailuresKeepFilesIntact()
{
    QFETCH(QString, pageName);
    QFETCH(bool, folderGone);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    // An older file with the name the save would use; both rows must leave it as it was.
    writeFile(folder.filePath(pageName + ".pdf"), "keep me");
    dialogs->folderAnswer = folderGone ? folder.filePath("gone") : folder.path();
    window->ManPageField()->setText(pageName);
    runOutput(window, "FileSavePdf");

    QCOMPARE(dialogs->messages.size(), 1);
    QVERIFY2(dialogs->messages[0].contains("not saved") && dialogs->messages[0].contains(expected),
             qPrintable(dialogs->messages[0]));
    QCOMPARE(filesIn(folder.path()), QStringList{pageName + ".pdf"});
    QCOMPARE(readFile(folder.filePath(pageName + ".pdf")), QByteArray("keep me"));
}

void OutputTest::unusableFileNames_data()
{
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QString>("told");
    QTest::newRow("empty") << ""
                           << "Type a page name first";
    QTest::newRow("blank") << "  "
                           << "Type a page name first";
    QTest::newRow("dot") << "."
                         << "no usable file name";
    QTest::newRow("dot dot") << ".."
                             << "no usable file name";
    // With a final slash, the last part of the name is empty, so no file name can be made from it.
    QTest::newRow("final slash") << "tarvfix/"
                                 << "no usable file name";
}

void OutputTest::unusableFileNames()
{
    QFETCH(QString, pageName);
    QFETCH(QString, told);
    QTemporaryDir folder;
    dialogs->folderAnswer = folder.path();
    window->ManPageField()->setText(pageName);
    runOutput(window, "FileSavePdf");
    // Told before any folder is asked for.
    QCOMPARE(dialogs->folderRequests.size(), 0);
    QCOMPARE(dialogs->messages.size(), 1);
    QVERIFY2(dialogs->messages[0].contains(told), qPrintable(dialogs->messages[0]));
    QCOMPARE(filesIn(folder.path()), QStringList());
    // Also checks the temporary folder's parent, so that "." or ".." did not lead to a PDF one
    // level up.
    QCOMPARE(filesIn(QFileInfo(folder.path()).path()).filter(".pdf"), QStringList());
}

void OutputTest::ps2pdfMissing()
{
    // Every tool of the system but ps2pdf.
    QTemporaryDir tools;
    // Links every file of the system folders except ps2pdf. QFile::link fails when the link name
    // already exists, so for a name found in several folders the first folder's file wins.
    for (const char* binaries : {"/usr/bin", "/bin", "/usr/sbin"})
        for (const QFileInfo& tool : QDir(binaries).entryInfoList(QDir::Files | QDir::System))
            if (tool.fileName() != "ps2pdf")
                QFile::link(tool.absoluteFilePath(), tools.filePath(tool.fileName()));
    // The link folder is the whole PATH, so every tool but ps2pdf is still found.
    ScopedEnvironment path("PATH", QFile::encodeName(tools.path()));
    QTemporaryDir folder;
    dialogs->folderAnswer = folder.path();
    window->ManPageField()->setText("tarvfix");
    runOutput(window, "FileSavePdf");

    QCOMPARE(dialogs->messages.size(), 1);
    QVERIFY2(dialogs->messages[0].contains("ps2pdf is not installed (Debian package ghostscript)"),
             qPrintable(dialogs->messages[0]));
    QCOMPARE(filesIn(folder.path()), QStringList());
}

void OutputTest::misbehavingTypesetters_data()
{
    QTest::addColumn<QByteArray>("man");
    QTest::addColumn<QByteArray>("ps2pdf");
    QTest::addColumn<QString>("expected"); // empty: saved
    // These scripts run the real tools from /usr/bin after any extra behaviour, so the only
    // difference is what the row adds in front.
    const QByteArray realMan = "exec /usr/bin/man \"$@\"\n";
    const QByteArray realPs2pdf = "exec /usr/bin/ps2pdf \"$@\"\n";
    // 1 MB of complaints on standard error before the real man runs; the save must still succeed.
    QTest::newRow("man floods its error output")
        << "yes \"troff: can't break line\" | head -c 1000000 >&2\n" + realMan << realPs2pdf
        << QString();
    // Reads its input and writes nothing at all, so no PDF results.
    QTest::newRow("ps2pdf writes nothing")
        << realMan << QByteArray("cat >/dev/null\n") << "ps2pdf wrote nothing";
    QTest::newRow("ps2pdf writes no PDF")
        << realMan << QByteArray("cat >/dev/null; echo 'not a PDF'\n") << "is no PDF";
    QTest::newRow("ps2pdf floods its error output")
        << realMan << "yes 'gs: warning' | head -c 1000000 >&2\n" + realPs2pdf << QString();
}

// A bad result must leave the older file byte for byte; a flood of warnings must still replace it
// with a real PDF.
void OutputTest::misbehavingTypesetters()
{
    QFETCH(QByteArray, man);
    QFETCH(QByteArray, ps2pdf);
    QFETCH(QString, expected);
    QTemporaryDir tools;
    writeTool(tools.path(), "man", man);
    writeTool(tools.path(), "ps2pdf", ps2pdf);
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    QTemporaryDir folder;
    writeFile(folder.filePath("3 tarvfix.pdf"), "keep me");
    dialogs->folderAnswer = folder.path();
    window->ManPageField()->setText("3 tarvfix");
    runOutput(window, "FileSavePdf");

    QCOMPARE(dialogs->messages.size(), 1);
    const QString message = dialogs->messages[0];
    QCOMPARE(filesIn(folder.path()), QStringList{"3 tarvfix.pdf"});
    if (expected.isEmpty()) {
        QVERIFY2(message.startsWith("Man page was saved in "), qPrintable(message));
        QVERIFY(pdfText(folder.filePath("3 tarvfix.pdf")).contains("section three"));
    } else {
        QVERIFY2(message.contains(expected), qPrintable(message));
        QCOMPARE(readFile(folder.filePath("3 tarvfix.pdf")), QByteArray("keep me"));
    }
}

void OutputTest::symbolicLinkIsReplacedNotFollowed()
{
    QTemporaryDir outside;
    QTemporaryDir folder;
    writeFile(outside.filePath("precious"), "precious");
    // The save's target name is a symbolic link to a file in another folder.
    QVERIFY(QFile::link(outside.filePath("precious"), folder.filePath("3 tarvfix.pdf")));
    dialogs->folderAnswer = folder.path();
    window->ManPageField()->setText("3 tarvfix");
    runOutput(window, "FileSavePdf");

    // The whole message list is compared, so exactly one message is expected, a plain success with
    // no warning.
    QCOMPARE(dialogs->messages, QStringList{"Man page was saved in " + folder.path() +
                                            "\nFile: " + folder.filePath("3 tarvfix.pdf")});
    // The file behind the link is unchanged, and the name itself is now a regular file holding the
    // PDF.
    QCOMPARE(readFile(outside.filePath("precious")), QByteArray("precious"));
    const QFileInfo saved(folder.filePath("3 tarvfix.pdf"));
    QVERIFY(!saved.isSymLink());
    QVERIFY(pdfText(saved.filePath()).contains("section three"));
}

void OutputTest::replacedFilePermissions_data()
{
    QTest::addColumn<int>("existing"); // -1: no file yet
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("expected");
    // An existing file keeps its mode whatever the umask is. A new file gets 0666 masked by the
    // umask: 0666 & ~027 = 0640, and 0666 & ~077 = 0600.
    QTest::newRow("private file stays private") << 0600 << 022 << 0600;
    QTest::newRow("shared file stays shared under a strict umask") << 0664 << 077 << 0664;
    QTest::newRow("new file by umask 027") << -1 << 027 << 0640;
    QTest::newRow("new file by umask 077") << -1 << 077 << 0600;
}

void OutputTest::replacedFilePermissions()
{
    QFETCH(int, existing);
    QFETCH(int, mask);
    QFETCH(int, expected);
    QTemporaryDir folder;
    const QString path = folder.filePath("ls.pdf");
    if (existing >= 0) {
        writeFile(path, "older");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(existing)) == 0);
    }
    // The umask is set just for the call and restored before any check, so a failing check cannot
    // leave the process with the test's mask.
    const mode_t saved = ::umask(mode_t(mask));
    const QString error = output::replaceWhole(path, "newer");
    ::umask(saved);

    QCOMPARE(error, QString());
    QCOMPARE(readFile(path), QByteArray("newer"));
    // Only the target remains in the folder, with no second file beside it.
    QCOMPARE(filesIn(folder.path()), QStringList{"ls.pdf"});
    struct stat info = {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
    // Masking with 07777 keeps the permission and special bits and drops the file-type bits that
    // st_mode also carries.
    QCOMPARE(int(info.st_mode & 07777), expected);
}

void OutputTest::longestFileNameSaves()
{
    QTemporaryDir folder;
    // 251 'n' plus ".pdf" is 255 bytes, as the following check confirms; the save must still
    // succeed under that name and leave only that file.
    const QString name = QString(251, QLatin1Char('n')) + ".pdf";
    QCOMPARE(QFile::encodeName(name).size(), 255);
    QCOMPARE(output::replaceWhole(folder.filePath(name), "whole"), QString());
    QCOMPARE(filesIn(folder.path()), QStringList{name});
    QCOMPARE(readFile(folder.filePath(name)), QByteArray("whole"));
}

void OutputTest::fullFileSystems()
{
    // mount needs root, so the test is skipped for other users.
    if (geteuid() != 0)
        QSKIP("Mounting a small full file system needs root.");
    auto mountFull = [](const QString& folder) {
        QProcess mount;
        // A 64 KiB tmpfs is mounted over the folder, and 60 KiB of filler leaves too little room
        // for a PDF.
        mount.start("mount", {"-t", "tmpfs", "-o", "size=64k,mode=0700", "tmpfs", folder});
        QVERIFY(mount.waitForFinished() && mount.exitCode() == 0);
        QFile filler(QDir(folder).filePath(".filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        filler.write(QByteArray(60 * 1024, 'x'));
    };
    auto unmount = [](const QString& folder) { QProcess::execute("umount", {folder}); };

    // A save into a full folder: the older file stays, the cause is named.
    QTemporaryDir folder;
    mountFull(folder.path());
    writeFile(folder.filePath("3 tarvfix.pdf"), "keep me");
    dialogs->folderAnswer = folder.path();
    window->ManPageField()->setText("3 tarvfix");
    runOutput(window, "FileSavePdf");
    // The results are read before unmounting, because after umount the folder shows its own
    // contents, not the tmpfs.
    const QStringList left = filesIn(folder.path());
    const QByteArray kept = readFile(folder.filePath("3 tarvfix.pdf"));
    // Unmounted before the checks, so a failing check does not leave the tmpfs mounted.
    unmount(folder.path());
    QCOMPARE(dialogs->messages.size(), 1);
    QVERIFY2(dialogs->messages[0].contains("No space left on device"),
             qPrintable(dialogs->messages[0]));
    // '.' sorts before '3', so the filler comes first.
    QCOMPARE(left, (QStringList{".filler", "3 tarvfix.pdf"}));
    QCOMPARE(kept, QByteArray("keep me"));

    // The private folder full: the page is still shown whole; printing says why it cannot.
    dialogs->messages.clear();
    // The private folder is the directory that holds the application's temporary files.
    const QString privateFolder =
        QFileInfo(framework::Application::instance()->temporaryFile("x")).path();
    mountFull(privateFolder);
    // The page is shown after the private folder is filled; its text must still be complete.
    viewPage(window, "tarvfix");
    const QString shown = window->editarea()->text();
    // 100000 characters to print, far more than the remaining space, so writing the print file
    // must fail.
    window->editarea()->setPlainText(QString(100000, 'p'));
    runOutput(window, "FilePrint");
    unmount(privateFolder);
    QVERIFY2(shown.contains("SEE ALSO") && shown.endsWith("\n"), qPrintable(shown));
    QCOMPARE(dialogs->messages.size(), 1);
    QVERIFY2(dialogs->messages[0].contains("No space left on device"),
             qPrintable(dialogs->messages[0]));
}

void OutputTest::longMessagesFitTheScreen()
{
    QStringList lines;
    for (int i = 1; i <= 3000; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    // A heading plus 3000 lines makes 3001 lines, and the box text must say so.
    const auto box = framework::Dialogs::boxText("Printing failed\n" + lines.join('\n'));
    QVERIFY2(box.text.count('\n') < 12, qPrintable(box.text));
    QVERIFY(box.text.contains("3001 lines"));
    // The full lines would take about 29000 characters, so details under 10000 means they were
    // shortened, while the first and last lines are kept.
    QVERIFY(box.details.contains("line 1\n") && box.details.endsWith("line 3000"));
    QVERIFY(box.details.size() < 10000);
    // A single line is cut short in the box text but kept whole in the details.
    const auto oneLongLine = framework::Dialogs::boxText(QString(100000, 'w'));
    QVERIFY(oneLongLine.text.size() < 400);
    QCOMPARE(oneLongLine.details.size(), 100000);
    QCOMPARE(framework::Dialogs::boxText("short").text, QStringLiteral("short"));
}

void OutputTest::cancelStopsTheTools_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("item");
    QTest::newRow("print") << "lp"
                           << "FilePrint";
    QTest::newRow("save as pdf") << "ps2pdf"
                                 << "FileSavePdf";
}

// A tool that hangs: after a moment a progress box offers Cancel, which stops the tool, prints
// and saves nothing, and leaves an older file as it was.
void OutputTest::cancelStopsTheTools()
{
    QFETCH(QString, tool);
    QFETCH(QString, item);
    QTemporaryDir tools;
    // As ghostscript does, it leaves a file in its temporary folder when stopped.
    writeTool(tools.path(), tool,
              "here=\"$(dirname \"$0\")\"; echo \"$TMPDIR\" > \"$here/tmpdir\"\n"
              ": > \"${TMPDIR:-$here}/gs_left\"; echo $$ > \"$here/pid\"\n"
              "cat >/dev/null; sleep 600\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    QTemporaryDir folder;
    writeFile(folder.filePath("tarvfix.pdf"), "keep me");
    dialogs->folderAnswer = folder.path();
    window->ManPageField()->setText("tarvfix");
    window->editarea()->setPlainText("page");

    // Started directly, so control returns while the tool is still sleeping, which the polling
    // below relies on.
    QVERIFY(window->menuHandlers().run(item));
    QProgressDialog* progress = nullptr;
    QTRY_VERIFY((progress = window->findChild<QProgressDialog*>()) && progress->isVisible());
    QVERIFY(progress->isModal());
    // Screen readers hear what it waits for.
    QCOMPARE(progress->accessibleName(), progress->labelText());
    QCOMPARE(progress->findChild<QProgressBar*>()->accessibleName(), progress->labelText());
    // Waits for the pid file, so Cancel is only clicked once the script is running.
    QTRY_VERIFY(QFile::exists(tools.filePath("pid")));
    const QString pid = QString::fromLatin1(readFile(tools.filePath("pid")).trimmed());
    progress->findChild<QPushButton*>()->click(); // Cancel
    QTRY_VERIFY(!output::OutputRun::of(window)->running());
    // Polls until the tool's process no longer shows in /proc.
    QTRY_VERIFY(!QFile::exists("/proc/" + pid + "/cmdline"));
    QVERIFY(dialogs->messages.isEmpty());
    QCOMPARE(filesIn(folder.path()), QStringList{"tarvfix.pdf"});
    QCOMPARE(readFile(folder.filePath("tarvfix.pdf")), QByteArray("keep me"));
    // What the tool left goes with the application's private folder.
    const QString privateFolder = App::instance()->temporaryFolder();
    // The tool was given the application's private folder as TMPDIR.
    QCOMPARE(firstLine(tools.filePath("tmpdir")), privateFolder);
    // Removing gs_left from there both checks that it was left in that folder and tidies up.
    QVERIFY(QFile::remove(QDir(privateFolder).filePath("gs_left")));
}

void OutputTest::progressGoesBeforeTheMessage_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("boxFirst"); // the tool ends only once its progress box is shown
    QTest::newRow("print, quick") << "lp"
                                  << "FilePrint" << false;
    QTest::newRow("print, with the box shown") << "lp"
                                               << "FilePrint" << true;
    QTest::newRow("save as pdf, quick") << "ps2pdf"
                                        << "FileSavePdf" << false;
    QTest::newRow("save as pdf, with the box shown") << "ps2pdf"
                                                     << "FileSavePdf" << true;
}

// The message that ends a print or a save is never covered by the progress box, whether that
// box was already shown or was still waiting to appear.
void OutputTest::progressGoesBeforeTheMessage()
{
    QFETCH(QString, tool);
    QFETCH(QString, item);
    QFETCH(bool, boxFirst);
    QTemporaryDir tools;
    const Gate gate(tools.filePath("gate"));
    // With boxFirst set, the script blocks reading the gate file until gate.open(), so it cannot
    // fail before the progress box is seen; otherwise it fails at once.
    writeTool(tools.path(), tool,
              QByteArray("cat >/dev/null; ") +
                  (boxFirst ? "read _ < \"$(dirname \"$0\")/gate\"; " : "") +
                  "echo broken >&2; exit 1\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    QTemporaryDir folder;
    ProgressWatchingDialogs watching;
    watching.folderAnswer = folder.path();
    window->ManPageField()->setText("tarvfix");
    window->editarea()->setPlainText("page");

    QVERIFY(window->menuHandlers().run(item));
    if (boxFirst) {
        QTRY_VERIFY(window->findChild<QProgressDialog*>() &&
                    window->findChild<QProgressDialog*>()->isVisible());
        QVERIFY(gate.open());
    }
    // Waits up to 30 seconds for the run to end, because the failure message is recorded on the
    // way out.
    QTRY_VERIFY_WITH_TIMEOUT(!output::OutputRun::of(window)->running(), 30000);
    QCOMPARE(watching.messages.size(), 1);
    QVERIFY2(watching.messages[0].contains("broken"), qPrintable(watching.messages[0]));
    // Checked 700 ms into the message, so a box that was shown, or was still waiting, must be gone
    // by then.
    QVERIFY(!watching.progressShown);
}

void OutputTest::quitOrCloseWhileADialogIsOpen_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("folderDialog"); // Qt's own folder dialog, else the progress box
    QTest::addColumn<bool>("quit");         // Ctrl+Q, else the window manager closes the window
    // Each combination is made once for Ctrl+Q and once for the window being closed, giving six
    // rows.
    for (const bool quit : {true, false}) {
        const char* how = quit ? ", Ctrl+Q" : ", the window closed";
        QTest::addRow("print, progress box%s", how) << "lp"
                                                    << "FilePrint" << false << quit;
        QTest::addRow("save as pdf, progress box%s", how) << "ps2pdf"
                                                          << "FileSavePdf" << false << quit;
        QTest::addRow("save as pdf, folder dialog%s", how) << "ps2pdf"
                                                           << "FileSavePdf" << true << quit;
    }
}

// Quitting and closing the window are never held up by a dialog: the dialog goes, the tools are
// stopped, and the event loop ends.
void OutputTest::quitOrCloseWhileADialogIsOpen()
{
    QFETCH(QString, tool);
    QFETCH(QString, item);
    QFETCH(bool, folderDialog);
    QFETCH(bool, quit);
    QTemporaryDir tools;
    // The script writes its process id, drains its input, and sleeps for ten minutes, so it is
    // still running when the quit or close comes.
    writeTool(tools.path(), tool,
              "echo $$ > \"$(dirname \"$0\")/pid\"; cat >/dev/null; sleep 600\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    QTemporaryDir folder;
    dialogs->folderAnswer = folder.path();
    // With no RecordingDialogs, the folder request goes to Qt's real dialog, which stays open; the
    // null pointer makes the later delete in cleanup do nothing.
    if (folderDialog) {
        delete dialogs; // the real dialogs
        dialogs = nullptr;
    }
    window->ManPageField()->setText("tarvfix");
    window->editarea()->setPlainText("page");
    // A QPointer becomes null if the window is deleted on close, so the checks after exec do not
    // touch a freed window.
    const QPointer<mainWindow> closing = window;

    // Run by the application's own event loop, as a user's command is.
    QPointer<QWidget> dialog;
    bool seen = false;
    QTimer lookForTheDialog;
    lookForTheDialog.setInterval(10);
    // Every 10 ms, looks for a visible modal widget. For the progress box it also waits for the
    // pid file, so the tool is running when the quit or close comes.
    connect(&lookForTheDialog, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() ||
            (!folderDialog && !QFile::exists(tools.filePath("pid"))))
            return;
        lookForTheDialog.stop();
        dialog = modal;
        seen = true;
        if (quit)
            QTest::keyClick(modal, Qt::Key_Q, Qt::ControlModifier);
        else
            framework::closeBehindDialogs(closing);
    });
    // If nothing ends the loop within 30 seconds, the exit code 1 makes the check on App::exec
    // fail instead of hanging.
    QTimer givingUp;
    givingUp.setSingleShot(true);
    connect(&givingUp, &QTimer::timeout, this, [] { QCoreApplication::exit(1); });
    // Queued with a zero delay, so the command starts from inside App::exec below, as a user's
    // command would.
    QTimer::singleShot(0, this, [&] {
        lookForTheDialog.start();
        givingUp.start(30000);
        closing->menuHandlers().run(item);
    });
    // An exit code of 0 means the application's loop ended on its own after the quit or close.
    QCOMPARE(App::exec(), 0);

    QVERIFY(seen);
    QVERIFY(dialog.isNull() || !dialog->isVisible());
    QVERIFY(closing.isNull() || !closing->isVisible());
    if (!folderDialog) {
        const QString pid = QString::fromLatin1(readFile(tools.filePath("pid")).trimmed());
        QTRY_VERIFY(!QFile::exists("/proc/" + pid + "/cmdline"));
    }
    QVERIFY(filesIn(folder.path()).isEmpty());
    // The window may have been closed or deleted, so the field is refreshed from
    // mainWindow::instance() before cleanup runs.
    window = mainWindow::instance();
}

// OutputTest is declared with Q_OBJECT in this .cpp file, so its moc output is included after the
// test's main.
TARVELLE_TEST_MAIN(OutputTest)
#include "tst_output.moc"
