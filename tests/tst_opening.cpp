#include "TestSupport.h"
#include "app/CommandLine.h"

#include <QMimeData>
#include <QMimeDatabase>

// A page opened from outside the window: the command line, man: and file addresses, drops, and
// the desktop entry that lets other programs open them here.
class OpeningTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void commandLine_data();
    void commandLine();
    void pageFiles_data();
    void pageFiles();
    void desktopEntry();

  private:
    QTemporaryDir work;
};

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

void OpeningTest::commandLine()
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

void OpeningTest::desktopEntry()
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

TARVELLE_TEST_MAIN(OpeningTest)
#include "tst_opening.moc"
