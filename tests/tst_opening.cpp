/*
 * Checks each way a page is asked for from outside the window. Command-line words are read by
 * app::readCommandLine alone, and the built program is also started as a separate process. In
 * those runs small shell scripts named man, manpath or mandoc are written into temporary folders
 * and put first on PATH, so what the program ran can be read back from files the scripts write.
 * The page field, drops on the window, the desktop entry, the index update run without a display
 * and a man started before the window are checked too.
 */
#include "TestSupport.h"
#include "app/CommandLine.h"
#include "commands/CommandLines.h"
#include "find/fulltext/PageFiles.h"
#include "find/fulltext/TextIndex.h"
#include "pages/view/EarlyStart.h"

#include <QMimeData>
#include <QMimeDatabase>
#include <csignal>

// A page opened from outside the window: the command line, man: and file addresses, drops, and
// the desktop entry that lets other programs open them here.
class OpeningTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void commandLine_data();
    void commandLine();
    void theProgramsOwnCommandLine_data();
    void theProgramsOwnCommandLine();
    void fieldTakesEveryForm_data();
    void fieldTakesEveryForm();
    void pageFiles_data();
    void pageFiles();
    void desktopEntry();
    void updateIndexWithoutAWindow_data();
    void updateIndexWithoutAWindow();
    void updateIndexStoppedBySignal();
    void systemIndexReadByAnotherUser();
    void manStartedWhileTheWindowIsBuilt_data();
    void manStartedWhileTheWindowIsBuilt();

  private:
    // Shared by the pageFiles rows and removed with the test object; pageFiles deletes a file
    // before copying into it because QFile::copy does not overwrite.
    QTemporaryDir work;
};

// Each row gives the words after the program's name, the reply expected, and either the page words
// for Start or a piece of the message for any other reply. Sections move to the front: "printf(3)"
// and "man:ls.1" give "3 printf" and "1 ls", and two addresses join into "1 ls cp"; after "--" a
// word with a dash is a page. A relative path after man: is refused while an absolute one is
// taken, even /dev/null, and a relative file path is made absolute against the current folder.
void OpeningTest::commandLine_data()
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
    QTest::newRow("a page named like an option of Qt's")
        << QStringList{"--", "-reverse"} << start << "-reverse";
    QTest::newRow("--system alone")
        << QStringList{"--system"} << int(app::CommandLine::Reply::Wrong)
        << "--system goes with --update-index";
    QTest::newRow("--update-index and a page")
        << QStringList{"--update-index", "ls"} << int(app::CommandLine::Reply::Wrong)
        << "--update-index shows no page";
    QTest::newRow("--update-index --system") << QStringList{"--system", "--update-index"}
                                             << int(app::CommandLine::Reply::UpdateIndex) << "";
    QTest::newRow("one dash and a word")
        << QStringList{"-reverse"} << int(app::CommandLine::Reply::Wrong)
        << "Unknown option 'reverse'";
    QTest::newRow("a page in the home folder")
        << QStringList{"~/page.1"} << start << QDir::homePath() + "/page.1";
    QTest::newRow("man:ls") << QStringList{"man:ls"} << start << "ls";
    QTest::newRow("man:ls(1)") << QStringList{"man:ls(1)"} << start << "1 ls";
    QTest::newRow("man:ls.1") << QStringList{"man:ls.1"} << start << "1 ls";
    QTest::newRow("man:/ls") << QStringList{"man:/ls"} << start << "ls";
    QTest::newRow("dotted name") << QStringList{"man:systemd.exec"} << start << "systemd.exec";
    QTest::newRow("man: and a file") << QStringList{"man:" + fixture} << start << fixture;
    QTest::newRow("man: and an absolute path of no regular file")
        << QStringList{"man:/dev/null"} << start << "/dev/null";
    QTest::newRow("man: and a relative path")
        << QStringList{"man:../../etc/passwd"} << int(app::CommandLine::Reply::Wrong)
        << "man:../../etc/passwd names no page";
    QTest::newRow("man: and a relative path beside a page")
        << QStringList{"ls", "man:x/y.1"} << int(app::CommandLine::Reply::Wrong)
        << "man:x/y.1 names no page";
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

void OpeningTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, outcome);
    QFETCH(QString, result);
    // The name "tarvelle" goes first, as argv[0] would, so only the rows' words are read as
    // arguments.
    const app::CommandLine read = app::readCommandLine(QStringList{"tarvelle"} + arguments);
    QCOMPARE(int(read.reply), outcome);
    if (read.reply == app::CommandLine::Reply::Start)
        QCOMPARE(read.page, result);
    else
        QVERIFY2(read.message.contains(result), qPrintable(read.message));
}

// Unknown options end with status 2 and a message; where a page is viewed, the script named man
// logs each word it got in brackets, so "[--][-reverse]" shows "--" passed ahead of the page name.
void OpeningTest::theProgramsOwnCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("manGot"); // the words man was given, when the page is viewed
    QTest::newRow("an unknown option") << QStringList{"--bogus"} << 2 << "Unknown option 'bogus'"
                                       << "";
    QTest::newRow("one dash and a word")
        << QStringList{"-reverse"} << 2 << "Unknown option 'reverse'"
        << "";
    QTest::newRow("a page named like an option of Qt's") << QStringList{"--", "-reverse"} << 0 << ""
                                                         << "[--][-reverse]";
    QTest::newRow("pages named like Qt's style sheet option and a file")
        << QStringList{"--", "-stylesheet", "/etc/passwd"} << 0 << ""
        << "[--][-stylesheet][/etc/passwd]";
}

// The program started as a user starts it: Qt takes none of the words of its command line,
// and faults are told with no display at all.
void OpeningTest::theProgramsOwnCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(QString, manGot);
    QTemporaryDir tools;
    // One line a run: the search index runs man too once the page is shown.
    writeTool(
        tools.path(), "man",
        "{ for word; do printf '[%s]' \"$word\"; done; echo; } >> \"$(dirname \"$0\")/got\"\n");
    // The program inherits this environment with the tools folder put first on PATH, so the man it
    // runs is the script above.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", QString::fromLocal8Bit(pathWithFirst(tools.path())));
    if (manGot.isEmpty()) // nothing is viewed: no display is needed
        for (const char* display : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(display);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(TARVELLE_TEST_PROGRAM, arguments);
    QVERIFY(program.waitForStarted());
    if (!manGot.isEmpty()) {
        // The first line of got shows the page was asked for; the program is then sent SIGTERM,
        // and the checks below require a normal exit with status 0 after it.
        QTRY_COMPARE(firstLine(tools.filePath("got")), manGot);
        program.terminate();
    }
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    // An empty said is contained in any error output, so the rows that view a page do not check
    // it.
    QVERIFY2(error.contains(said), qPrintable(error));
}

// The field column is what the field holds after View: addresses and name(section) become section
// and name, page files become absolute paths, and blanks typed stay as typed. manGot is what the
// script prints: "-l" comes before a file, and hostile words are split at blanks and passed one by
// one, unrun, as "[$(touch][x)]". An empty manGot marks a form refused with a message.
void OpeningTest::fieldTakesEveryForm_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field"); // what the field shows once View is pressed
    QTest::addColumn<QString>("manGot");
    const QString fixture = QFileInfo(QFINDTESTDATA("fixtures/man/man1/tarvfix.1")).filePath();
    const QString here = QDir::current().absoluteFilePath("page.1");
    const QString home = QDir::homePath() + "/x.1";
    QTest::newRow("man: address") << "man:printf(3)"
                                  << "3 printf"
                                  << "[--][3][printf]";
    QTest::newRow("KDE's man: address") << "man:/ls"
                                        << "ls"
                                        << "[--][ls]";
    QTest::newRow("name(section)") << "printf(3)"
                                   << "3 printf"
                                   << "[--][3][printf]";
    QTest::newRow("a page file here") << "./page.1" << here << "[-l][--][" + here + "]";
    QTest::newRow("a page file at home") << "~/x.1" << home << "[-l][--][" + home + "]";
    QTest::newRow("file: address")
        << QUrl::fromLocalFile(fixture).toString() << fixture << "[-l][--][" + fixture + "]";
    QTest::newRow("section and name") << "3 printf"
                                      << "3 printf"
                                      << "[--][3][printf]";
    QTest::newRow("blanks around words") << " 3\t printf "
                                         << " 3\t printf "
                                         << "[--][3][printf]";
    QTest::newRow("hostile words") << "$(touch x) `y` ;z"
                                   << "$(touch x) `y` ;z"
                                   << "[--][$(touch][x)][`y`][;z]";
    QTest::newRow("man: and a relative path") << "man:../x.1"
                                              << "man:../x.1"
                                              << "";
}

// The page field takes every form the command line takes, and then shows the words that view
// the page.
void OpeningTest::fieldTakesEveryForm()
{
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, manGot);
    QTemporaryDir tools;
    // This script prints its words to standard output, which becomes the page text, with echo's
    // newline at the end; hence manGot + '\n' below.
    writeTool(tools.path(), "man", "for word; do printf '[%s]' \"$word\"; done; echo\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    // Text put in the view first, so a refused form can be seen to leave it.
    window->editarea()->setPlainText("earlier page");
    RecordingDialogs dialogs;
    viewPage(window, typed);
    QCOMPARE(window->ManPageField()->text(), field);
    if (manGot.isEmpty()) {
        // A refused form gives one message and leaves both the field's text and the earlier page.
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages[0].contains("names no page"), qPrintable(dialogs.messages[0]));
        QCOMPARE(window->editarea()->text(), QStringLiteral("earlier page"));
    } else {
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(window->editarea()->text(), manGot + '\n');
    }
}

// With asText set the file column is empty and the text "man:tarvfix(3)" is dragged instead; the
// second row puts the file in a folder whose name has a blank and compresses it.
void OpeningTest::pageFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("asText");

    QTest::newRow("page file") << "tarvfix.1" << false;
    QTest::newRow("compressed, in a folder with a blank") << "my pages/tarvfix.1.gz" << false;
    QTest::newRow("man: address dragged as text") << "" << true;
}

// Dropped on the window, a page file or a man: address is viewed.
void OpeningTest::pageFiles()
{
    QFETCH(QString, file);
    QFETCH(bool, asText);
    QMimeData data;
    // The field is expected to show "3 tarvfix" for the address, and for a file the file's own
    // path.
    QString words = QStringLiteral("3 tarvfix");
    if (asText) {
        data.setText("man:tarvfix(3)");
    } else {
        const QString path = work.filePath(file);
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        // A compressed row copies the page to the name without .gz, then gzip -f replaces it with
        // the .gz file, which is the path dropped.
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
    // The enter event must be accepted first, as a real drag drops only on a target that accepted
    // it.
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

void OpeningTest::updateIndexWithoutAWindow_data()
{
    QTest::addColumn<bool>("system");
    // What keeps the update from its end: a cache folder that cannot be made, no manpath.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("said");
    QTest::newRow("the user's index") << false << ""
                                      << "";
    QTest::newRow("the system's index") << true << ""
                                        << "";
    // %1 stands for the folder the index would be in.
    QTest::newRow("a folder that cannot be made")
        << false << "folder"
        << "The folder %1 cannot be made (Not a directory)";
    QTest::newRow("the system's, a folder that cannot be made")
        << true << "folder"
        << "The folder %1 cannot be made (Not a directory)";
    QTest::newRow("no manpath") << false << "manpath"
                                << "The folders of the manual cannot be listed";
}

// The update a system service runs: no display, an exit status, and a one-line reason.
void OpeningTest::updateIndexWithoutAWindow()
{
    // Each row runs --update-index, with --system when asked, in a process with no display
    // variables, then checks the exit status and standard error, and for a run without fault the
    // index itself.
    QFETCH(bool, system);
    QFETCH(QString, fault);
    QFETCH(QString, said);
    QTemporaryDir own;
    // The system's folders are those manpath -g names: here the tests' own.
    writeTool(own.path(), "manpath",
              "[ \"$1\" = -g ] && exec echo \"$MANPATH\"\nexec /usr/bin/manpath \"$@\"\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* display : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(display);
    // For the manpath fault PATH names only a folder that does not exist, so no manpath can be run
    // at all; otherwise the manpath script here comes first.
    environment.insert("PATH", fault == "manpath"
                                   ? own.filePath("nothing")
                                   : QString::fromLocal8Bit(pathWithFirst(own.path())));
    // A plain file where a folder of the index's path should be.
    QFile blocking(own.filePath("file"));
    QVERIFY(blocking.open(QIODevice::WriteOnly));
    // For the folder fault the cache lies under the plain file above, so no folder can be made
    // inside it and the reason reads "Not a directory".
    const QString cache =
        fault == "folder" ? blocking.fileName() + "/cache" : own.filePath("cache");
    environment.insert("XDG_CACHE_HOME", cache);
    // The system's index is kept inside the same cache, so one fault blocks both kinds of run.
    const QString systemIndex = cache + "/system/search-index.sqlite";
    environment.insert("TARVELLE_SYSTEM_INDEX", systemIndex);
    QStringList arguments{"--update-index"};
    if (system)
        arguments.append("--system");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(TARVELLE_TEST_PROGRAM, arguments);
    QVERIFY(program.waitForFinished(180000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    const QString path = system ? systemIndex : cache + "/tarvelle/search-index.sqlite";
    if (!fault.isEmpty()) {
        QCOMPARE(program.exitCode(), 1);
        // For the user's index under a blocked cache the path is
        // own/file/cache/tarvelle/search-index.sqlite, so %1 becomes own/file/cache/tarvelle; the
        // reason must be the single line of standard error.
        QVERIFY2(error.startsWith("tarvelle: ") &&
                     error.contains(QString(said).replace("%1", QFileInfo(path).path())),
                 qPrintable(error));
        QCOMPARE(error.count('\n'), 1);
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(program.exitCode(), 0);
    // Every page the manual's folders hold, in the index asked for alone.
    const std::atomic_bool going = false;
    const auto pages =
        find::fulltext::pageFiles(find::fulltext::manFolders(qgetenv("MANPATH")), going);
    find::fulltext::TextIndex index;
    const auto opened = index.open(path, find::fulltext::TextIndex::Access::Read);
    QVERIFY2(opened, opened ? "" : qPrintable(opened.error().message));
    QCOMPARE(index.files()->size(), pages.size());
    QCOMPARE(*index.unformatted(), 0);
    // The run for one index makes no file for the other.
    QVERIFY(!QFileInfo::exists(system ? cache + "/tarvelle/search-index.sqlite" : systemIndex));
}

// SIGTERM stops the update and the formatter it started; the index keeps what it held.
void OpeningTest::updateIndexStoppedBySignal()
{
    // Two small pages in a manual folder of the test's own, both indexed by the first run.
    QTemporaryDir own;
    QVERIFY(QDir(own.path()).mkpath("man/man1"));
    for (const QString name : {"tarvstop", "tarvstay"}) {
        QFile page(own.filePath("man/man1/" + name + ".1"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write(".TH " + name.toUtf8() + " 1\n.SH NAME\n" + name.toUtf8() +
                   " \\- a page\n.SH DESCRIPTION\nWords.\n");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* display : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(display);
    environment.insert("MANPATH", own.filePath("man"));
    environment.insert("XDG_CACHE_HOME", own.filePath("cache"));
    const QString path = own.filePath("cache/tarvelle/search-index.sqlite");
    // The lambda takes environment by reference, so the PATH added later reaches the second run
    // and not the first.
    auto run = [&](QProcess& program) {
        program.setProcessEnvironment(environment);
        program.start(TARVELLE_TEST_PROGRAM, {"--update-index"});
    };
    QProcess first;
    run(first);
    QVERIFY(first.waitForFinished(180000));
    QCOMPARE(first.exitCode(), 0);

    // The page changed; its formatter waits on a FIFO that nobody writes.
    QFile changed(own.filePath("man/man1/tarvstop.1"));
    QVERIFY(changed.open(QIODevice::Append));
    // Opening to append writes nothing; the modification time is set ten seconds ahead so the
    // page's time differs from the first run's, even if both runs fall in one second.
    QVERIFY(changed.setFileTime(QDateTime::currentDateTime().addSecs(10),
                                QFileDevice::FileModificationTime));
    QTemporaryDir tools;
    // A FIFO with no writer makes cat block in open for ever; the script writes its pid first and
    // exec keeps that pid for cat, so the pid written is the process left waiting.
    QCOMPARE(::mkfifo(QFile::encodeName(tools.filePath("never")).constData(), 0600), 0);
    writeTool(tools.path(), "mandoc",
              "echo $$ >\"$(dirname \"$0\")/formatting\"\n"
              "exec cat \"$(dirname \"$0\")/never\"\n");
    environment.insert("PATH", QString::fromLocal8Bit(pathWithFirst(tools.path())));
    QProcess second;
    run(second);
    // The pid file appears once the second run has started mandoc on the changed page.
    QTRY_VERIFY_WITH_TIMEOUT(!firstLine(tools.filePath("formatting")).isEmpty(), 180000);
    second.terminate();
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    // SIGTERM must end the run normally with status 1 and one line of standard error.
    QCOMPARE(second.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(second.readAllStandardError());
    QVERIFY2(error.startsWith("tarvelle: stopped;") && error.count('\n') == 1, qPrintable(error));
    // kill with signal 0 sends nothing and fails once no such process exists, so the formatter was
    // ended too.
    QVERIFY(::kill(firstLine(tools.filePath("formatting")).toInt(), 0) != 0);
    find::fulltext::TextIndex index;
    const auto opened = index.open(path, find::fulltext::TextIndex::Access::Read);
    QVERIFY2(opened, opened ? "" : qPrintable(opened.error().message));
    // Both pages stay in the index after the stopped run.
    QCOMPARE(index.files()->size(), size_t(2));
}

// A user who cannot write the folder of the system's index reads it whole, leaves to it every
// page it holds, and makes nothing beside it.
void OpeningTest::systemIndexReadByAnotherUser()
{
    // Running the program as another user through setpriv, and chown, both need root.
    if (::geteuid() != 0)
        QSKIP("Only root can run the program as another user here");
    QTemporaryDir own;
    // Owner rwx, others r-x: another user can enter and read the folder but make nothing in it.
    const auto everyoneReads = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                               QFileDevice::ExeOwner | QFileDevice::ReadOther |
                               QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(own.path(), everyoneReads));
    writeTool(own.path(), "manpath",
              "[ \"$1\" = -g ] && exec echo \"$MANPATH\"\nexec /usr/bin/manpath \"$@\"\n");
    const QString systemIndex = own.filePath("system/search-index.sqlite");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* display : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(display);
    environment.insert("PATH", QString::fromLocal8Bit(pathWithFirst(own.path())));
    environment.insert("TARVELLE_SYSTEM_INDEX", systemIndex);
    QProcess system;
    system.setProcessEnvironment(environment);
    system.start(TARVELLE_TEST_PROGRAM, {"--update-index", "--system"});
    QVERIFY(system.waitForFinished(180000));
    QCOMPARE(system.exitCode(), 0);
    const QStringList made = QDir(own.filePath("system")).entryList(QDir::Files);
    // SQLite's log and shared memory stay, readable by all: a reader who cannot make them reads
    // the file only as it stands without them, which a write at the same time may tear.
    QCOMPARE(made, (QStringList{"search-index.sqlite", "search-index.sqlite-shm",
                                "search-index.sqlite-wal"}));
    for (const QString& file : made)
        QVERIFY(QFileInfo(own.filePath("system/" + file)).permissions() & QFileDevice::ReadOther);

    constexpr uid_t nobody = 65534;
    QVERIFY(QDir(own.path()).mkpath("user"));
    // The user's home is given to that uid, so the program running as it can make its own cache
    // there.
    QCOMPARE(::chown(QFile::encodeName(own.filePath("user")).constData(), nobody, nobody), 0);
    environment.insert("HOME", own.filePath("user"));
    environment.insert("XDG_CACHE_HOME", own.filePath("user/cache"));
    QProcess user;
    user.setProcessEnvironment(environment);
    // setpriv sets the real and effective user and group ids and drops supplementary groups, then
    // runs what follows "--".
    user.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                           TARVELLE_TEST_PROGRAM, "--update-index"});
    QVERIFY(user.waitForFinished(180000));
    QVERIFY2(user.exitCode() == 0, user.readAllStandardError().constData());
    find::fulltext::TextIndex index;
    QVERIFY(index.open(own.filePath("user/cache/tarvelle/search-index.sqlite"),
                       find::fulltext::TextIndex::Access::Read));
    // The user's index holds no file: every page is left to the system's index.
    QCOMPARE(index.files()->size(), size_t(0));
    // Nothing was made or removed beside the system's index.
    QCOMPARE(QDir(own.filePath("system")).entryList(QDir::Files), made);
}

// Reads the desktop entry as key=value lines: each line's text before the first '=' is the key, so
// group headers and blank lines land as keys too, and a key seen twice keeps its last value.
void OpeningTest::desktopEntry()
{
    QFile file(QFINDTESTDATA("../src/resources/tarvelle.desktop"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QMap<QString, QString> entry;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
        entry.insert(line.section('=', 0, 0), line.section('=', 1));
    // %U lets a launcher pass any number of addresses, man: ones included.
    QVERIFY(entry.value("Exec").endsWith(" %U"));
    const QStringList types = entry.value("MimeType").split(';', Qt::SkipEmptyParts);
    QVERIFY(types.contains("x-scheme-handler/man"));
    // Every type is one the system's MIME database knows, and it gives manual pages those types.
    const QMimeDatabase mime;
    // x-scheme-handler types are left out: they name address schemes, not file types the database
    // describes.
    for (const QString& type : types)
        if (!type.startsWith("x-scheme-handler/"))
            QVERIFY2(mime.mimeTypeForName(type).isValid(), qPrintable(type));
    // Each fixture page's type, as the database finds it for the file, must be listed.
    for (const char* page : {"fixtures/man/man1/tarvfix.1", "fixtures/man/man7/tarvlinks.7"})
        QVERIFY2(types.contains(mime.mimeTypeForFile(QFINDTESTDATA(page)).name()), page);
}

void OpeningTest::manStartedWhileTheWindowIsBuilt_data()
{
    QTest::addColumn<int>("earlyWidth");
    QTest::newRow("the columns the window fits") << 0;
    QTest::newRow("other columns") << 50;
}

// A page named at start: man, started before the window was built, is the View's own man when
// it was asked for the columns the window fits; else it is stopped, and man starts anew.
void OpeningTest::manStartedWhileTheWindowIsBuilt()
{
    QFETCH(int, earlyWidth);
    QTemporaryDir tools;
    // The script logs its pid to runs, then exec keeps that pid for the real man, so each line
    // names one man process.
    writeTool(tools.path(), "man",
              "echo $$ >>\"$(dirname \"$0\")/runs\"\nexec /usr/bin/man \"$@\"\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    // man is started for tarvfix before viewPage asks for it, as happens while the window is
    // built.
    pages::view::startEarly(commands::pageCommand("tarvfix", earlyWidth));
    QSignalSpy shown(window, &mainWindow::pageShown);
    window->viewPage("tarvfix");
    QVERIFY(shown.wait());
    const QString text = window->editarea()->text();
    QVERIFY(text.contains("fixture"));
    QCOMPARE(text.indexOf('\n'), 78); // the heading as man lays it out at its own width
    const QList<QByteArray> pids = readAll(tools.filePath("runs")).trimmed().split('\n');
    // At the window's own width the early man must be the only run; at width 50 a second run
    // follows and the count is not checked.
    if (earlyWidth == 0)
        QCOMPARE(pids.size(), 1);
    // Signal 0 fails for a pid no longer running, so each logged man must have ended.
    for (const QByteArray& pid : pids)
        QVERIFY(::kill(pid.toInt(), 0) != 0); // none left running
}

TARVELLE_TEST_MAIN(OpeningTest)
#include "tst_opening.moc"
