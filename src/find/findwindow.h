#pragma once

#include "framework/Window.h"

#include <QLineEdit>
#include <QPushButton>

// The small "Search" window: a regular expression and a Find button.
class findwindow : public framework::Window
{
    Q_OBJECT
  public:
    // The open find window, or a new, empty one when none is open.
    static findwindow* instance();

    QPushButton* PushButton1() const;
    QLineEdit* Search() const;

    // Find: colours every match in the main window's page, then closes this window.
    void PushButton1_Action();

  protected:
    void Layout() override;
    void CreateControls() override;

  private:
    void CreateControls0();
};
