#pragma once

#include "PrivateFolder.h"
#include "framework/Application.h"

#include <memory>

class MainMenuBar;

class App : public framework::Application
{
    Q_OBJECT
  public:
    App(int& argc, char** argv);
    ~App() override;

    static App* instance() { return qobject_cast<App*>(qApp); }

    // Creates the menu bar and registers the application's menu handler; the main window
    // comes after this.
    void startUp();

    MainMenuBar* menuBar();

    // Gives every window the application's icon. Reading its pictures takes a good part of the
    // start-up, so the main window asks for it after its first paint.
    static void setIcon();

    // Path of a file in the application's private temporary folder, which lives as long as
    // the application and is readable by its owner only.
    QString temporaryFile(const QString& name) const;
    // Why the private temporary folder could not be made; empty when it exists.
    QString temporaryFolderProblem() const;

    bool HelpAbout_Action() { return false; }

  private:
    PrivateFolder m_temporaryFolder;
    std::unique_ptr<MainMenuBar> m_menuBar;
};
