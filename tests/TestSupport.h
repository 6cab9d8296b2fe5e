#pragma once

#include "app/App.h"
#include "find/findwindow.h"
#include "framework/Dialogs.h"
#include "output/OutputRun.h"
#include "pages/mainWindow.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>

using app::App;
using find::findwindow;
using pages::mainWindow;
using pages::text::PageArea;

// Answers the application's dialogs in place and records what they showed. A message stays
// "open" for a moment, serving events in a loop of its own as a real modal box does.
class RecordingDialogs : public framework::Dialogs
{
  public:
    RecordingDialogs() { install(this); }
    ~RecordingDialogs() override { install(nullptr); }

    void message(QWidget* parent, Kind kind, const QString& text) override
    {
        messages.append(text);
        kinds.append(kind);
        const QPointer<QWidget> owner = parent;
        QEventLoop loop;
        QTimer::singleShot(80, &loop, &QEventLoop::quit);
        loop.exec();
        // A real box is the parent's child, on the caller's stack: deleting the parent now
        // would free it from under its own loop.
        QVERIFY2(owner || !parent, "the box's parent was deleted while the box was open");
    }
    QString chooseFolder(QWidget*, const FolderRequest& request) override
    {
        folderRequests.append(request);
        return folderAnswer;
    }

    QStringList messages;
    QList<Kind> kinds;
    QList<FolderRequest> folderRequests;
    QString folderAnswer;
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

// PATH with folder searched first.
inline QByteArray pathWithFirst(const QString& folder)
{
    return QFile::encodeName(folder) + ':' + qgetenv("PATH");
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

// Every test program runs inside the real application object, started as the executable does.
#define TARVELLE_TEST_MAIN(TestObject)                                                             \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        App app(argc, argv);                                                                       \
        app.startUp();                                                                             \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
