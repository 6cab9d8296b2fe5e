#pragma once

#include "framework/MenuBar.h"

namespace app
{

class MainMenuBar : public framework::MenuBar
{
    Q_OBJECT
  public:
    MainMenuBar();

    // The application's one menu bar, made on the first call and shared by the application and
    // the main window.
    static MainMenuBar* instance();

  private:
    void Untitled0();
    void Untitled1();
};

} // namespace app
