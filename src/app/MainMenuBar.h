#pragma once

#include "framework/MenuBar.h"

class MainMenuBar : public framework::MenuBar
{
    Q_OBJECT
  public:
    MainMenuBar();

    // The application's one menu bar, shared by the application and the main window.
    static MainMenuBar* instance();

  private:
    void Untitled0();
    void Untitled1();
};
