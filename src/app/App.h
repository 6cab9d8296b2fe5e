#pragma once

#include "framework/Application.h"

namespace app
{

// The application object: one per process, holding the menu bar and the private temporary
// folder of its framework class.
class App : public framework::Application
{
    Q_OBJECT
  public:
    App(int& argc, char** argv);

    static App* instance() { return qobject_cast<App*>(qApp); }

    // Creates the menu bar and registers the application's menu handler; the main window
    // comes after this.
    void startUp();

    bool HelpAbout_Action() { return false; }

    // The end of what application started: its tools, and the work beside its windows.
    static void stopAtQuit(QCoreApplication& application);
};

} // namespace app
