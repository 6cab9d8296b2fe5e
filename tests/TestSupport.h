#pragma once

#include "app/App.h"
#include "find/findwindow.h"
#include "framework/Dialogs.h"
#include "output/OutputRun.h"
#include "pages/mainWindow.h"
#include "pages/text/Page.h"

#include <QColor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using app::App;
using find::findwindow;
using pages::mainWindow;
using pages::text::PageArea;

// Answers the application's dialogs in place and records what they showed. A message or the
// folder dialog stays "open" for openMs, serving events in a loop of its own as a real modal
// dialog does.
class RecordingDialogs : public framework::Dialogs
{
  public:
    RecordingDialogs() { install(this); }
    ~RecordingDialogs() override { install(nullptr); }

    void message(QWidget* parent, Kind kind, const QString& text) override
    {
        messages.append(text);
        kinds.append(kind);
        stayOpen(parent);
    }
    QString chooseFolder(QWidget* parent, const FolderRequest& request) override
    {
        folderRequests.append(request);
        stayOpen(parent);
        return folderAnswer;
    }

    int openMs = 80;
    QStringList messages;
    QList<Kind> kinds;
    QList<FolderRequest> folderRequests;
    QString folderAnswer;

  private:
    void stayOpen(QWidget* parent)
    {
        const QPointer<QWidget> owner = parent;
        QEventLoop loop;
        QTimer::singleShot(openMs, &loop, &QEventLoop::quit);
        loop.exec();
        // A real box is the parent's child, on the caller's stack: deleting the parent now
        // would free it from under its own loop.
        QVERIFY2(owner || !parent, "the box's parent was deleted while the box was open");
    }
};

using Runs = QList<std::tuple<int, int, int>>; // start, length, emphasis
constexpr int B = pages::text::Bold;
constexpr int U = pages::text::Underline;

// Emphasis runs as comparable tuples, shifted by shift characters.
inline Runs runsOf(const std::vector<pages::text::EmphasisRun>& emphasis, int shift = 0)
{
    Runs runs;
    for (const auto& run : emphasis)
        runs.append({run.start + shift, run.length, run.emphasis});
    return runs;
}

// A test of the main window: each test function gets a fresh one, and every window is closed
// after it. A test class that does more around its functions calls these from its own.
class WindowTest : public QObject
{
    Q_OBJECT
  protected slots:
    void init()
    {
        window = mainWindow::instance();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanup()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<framework::Window*>(widget))
                widget->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

  protected:
    mainWindow* window = nullptr;
};

// Waits until the window has completed itself after its first paint: the page font, the zoom
// and the icon are in place.
inline bool waitUntilCompleted(mainWindow* window)
{
    return QTest::qWaitFor([window] { return window->completed(); });
}

// Positions whose painted format passes the test, read from the layouts that draw them.
template <class Test> QList<int> paintedPositions(QPlainTextEdit* area, Test test)
{
    area->viewport()->grab();
    QList<int> positions;
    for (QTextBlock block = area->document()->begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (test(range.format))
                for (int i = 0; i < range.length; ++i)
                    positions.append(block.position() + range.start + i);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

// Notes each paint a widget gets as "paint" in a list of events, beside what a test notes there.
class PaintWatch : public QObject
{
  public:
    PaintWatch(QWidget* widget, QStringList* events) : m_events(events)
    {
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_events->append("paint");
        return false;
    }

  private:
    QStringList* m_events;
};

// Types name into the page field, presses View and waits until the View has ended.
inline void viewPage(mainWindow* window, const QString& name)
{
    window->ManPageField()->setText(name);
    QTest::mouseClick(window->PushButton1(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->viewing(), 20000);
}

// Runs the menu item of a print or a save and waits until its tools have ended.
inline void runOutput(mainWindow* window, const char* item)
{
    QVERIFY(window->menuHandlers().run(QString::fromLatin1(item)));
    QTRY_VERIFY_WITH_TIMEOUT(!output::OutputRun::of(window)->running(), 30000);
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment
{
  public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_saved(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_saved;
};

// A copy of the tests' own pages indexed by man-db (as apropos reads it), MANPATH for the life
// of the object.
class IndexedPages
{
  public:
    IndexedPages()
    {
        const QString pages = m_folder.filePath("man");
        if (QProcess::execute("cp", {"-r", QFINDTESTDATA("fixtures/man"), pages}) != 0 ||
            QProcess::execute("mandb", {"-q", "-c", pages}) != 0)
            qFatal("cannot index a copy of the tests' pages");
        m_manpath = std::make_unique<ScopedEnvironment>("MANPATH", QFile::encodeName(pages));
    }
    QString path() const { return m_folder.filePath("man"); }

  private:
    QTemporaryDir m_folder;
    std::unique_ptr<ScopedEnvironment> m_manpath;
};

// PATH with folder searched first.
inline QByteArray pathWithFirst(const QString& folder)
{
    return QFile::encodeName(folder) + ':' + qgetenv("PATH");
}

// WCAG contrast ratio of two colours.
inline double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
               0.0722 * channel(colour.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A dark theme's palette, as qt6ct gives one.
inline QPalette darkPalette()
{
    QPalette palette(QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    return palette;
}

// Writes an executable shell script, a stand-in for a tool, into folder.
inline void writeTool(const QString& folder, const QString& name, const QByteArray& script)
{
    QFile tool(QDir(folder).filePath(name));
    QVERIFY(tool.open(QIODevice::WriteOnly | QIODevice::Truncate));
    tool.write("#!/bin/sh\n" + script);
    tool.close();
    tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// A gate a stand-in tool waits at: "read _ < GATE" in its script returns once the test opens
// the gate, so the test orders what the tool does with what the program shows, never by time.
// The test holds the gate's FIFO open for reading and writing all along: a tool never sees the
// end of the file there (which would let a "read" pass with no line), and each opening lets
// exactly one wait pass, whether the tool waits already or comes to the gate later.
class Gate
{
  public:
    explicit Gate(const QString& path) : m_path(QFile::encodeName(path))
    {
        if (::mkfifo(m_path.constData(), 0600) != 0)
            qFatal("cannot make the gate %s", m_path.constData());
        m_fd = ::open(m_path.constData(), O_RDWR | O_CLOEXEC);
        if (m_fd < 0)
            qFatal("cannot hold the gate %s", m_path.constData());
    }
    ~Gate() { ::close(m_fd); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    QString path() const { return QFile::decodeName(m_path); }
    // Lets the tool pass one wait at the gate. Called once per wait: each call lets one more
    // pass.
    bool open() const { return ::write(m_fd, "\n", 1) == 1; }

  private:
    QByteArray m_path;
    int m_fd = -1;
};

// Bytes a running process wrote into the pipe on its descriptor fd that the reader has not read
// yet; -1 when that cannot be told.
inline int unreadBytes(const QString& pid, int fd)
{
    const QByteArray pipe = "/proc/" + pid.toLatin1() + "/fd/" + QByteArray::number(fd);
    const int reader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0)
        return -1;
    int count = -1;
    if (::ioctl(reader, FIONREAD, &count) != 0)
        count = -1;
    ::close(reader);
    return count;
}

// Whether the process whose id a stand-in wrote into file is still running.
inline bool standInRuns(const QString& file)
{
    QFile pid(file);
    return pid.open(QIODevice::ReadOnly) &&
           QFile::exists(QStringLiteral("/proc/%1/cmdline").arg(pid.readAll().trimmed()));
}

// A file's bytes; empty when it cannot be read.
inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first line of a file, trimmed; empty while there is none.
inline QString firstLine(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readLine().trimmed())
                                          : QString();
}

// A home of the test program's own, for its settings, caches and runtime files: nothing of the
// user's (a zoom kept from using the program, say) reaches a test, and nothing is left behind.
class OwnHome
{
  public:
    OwnHome()
    {
        if (!m_home.isValid())
            qFatal("cannot make a home for the test");
        const QByteArray home = QFile::encodeName(m_home.path());
        qputenv("HOME", home);
        for (const char* folder : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
            const QByteArray path = home + '/' + QByteArray(folder).toLower();
            QDir().mkpath(QFile::decodeName(path));
            qputenv(folder, path);
        }
        qputenv("XDG_RUNTIME_DIR", home); // owner-only, as the runtime folder must be
    }
    QString path() const { return m_home.path(); }

  private:
    QTemporaryDir m_home;
};

// Every test program runs inside the real application object, started as the executable does,
// and ends it the real way: its event loop quits, which stops what still runs.
#define TARVELLE_TEST_MAIN(TestObject)                                                             \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        OwnHome home;                                                                              \
        App app(argc, argv);                                                                       \
        app.startUp();                                                                             \
        int failed = 0;                                                                            \
        {                                                                                          \
            TestObject test;                                                                       \
            failed = QTest::qExec(&test, argc, argv);                                              \
        }                                                                                          \
        QTimer::singleShot(0, &app, &QCoreApplication::quit);                                      \
        App::exec();                                                                               \
        return failed;                                                                             \
    }
