/*
 * Builds the application's menu bar. The constructor fills the File menu, then the Find menu, each
 * item named by a key. instance makes the bar on first use and hands it to the framework
 * application, which holds it from then on.
 */
#include "MainMenuBar.h"

#include "framework/Application.h"

namespace app
{

MainMenuBar::MainMenuBar()
{
    Untitled0();
    Untitled1();
}

MainMenuBar* MainMenuBar::instance()
{
    framework::Application* application = framework::Application::instance();
    // Later calls find the bar already set; the cast relies on that bar being the MainMenuBar made
    // here.
    if (!application->menuBar())
        application->setMenuBar(std::make_unique<MainMenuBar>());
    return static_cast<MainMenuBar*>(application->menuBar());
}

void MainMenuBar::Untitled0()
{
    const QString file = QStringLiteral("FileMenu");
    addMenu(file, tr("&File"));
    addItem(file, QStringLiteral("FileSaveText"), tr("Save as text"));
    addItem(file, QStringLiteral("FileSavePdf"), tr("Save as pdf"));
    addSeparator(file, QStringLiteral("UntitledSeparator0"));
    addItem(file, QStringLiteral("FilePrint"), tr("Print man page"));
    addSeparator(file, QStringLiteral("UntitledSeparator"));
    addQuitItem(file, QStringLiteral("FileQuit"), tr("&Quit"), QKeySequence(tr("Ctrl+Q")));
}

void MainMenuBar::Untitled1()
{
    const QString find = QStringLiteral("FindtextMenu");
    // Alt+F is File's.
    addMenu(find, tr("F&ind"));
    // Find text's shortcut is set on the item returned by addItem.
    addItem(find, QStringLiteral("FindFind"), tr("Find text"))
        ->setShortcut(QKeySequence(tr("Ctrl+F")));
}

} // namespace app
