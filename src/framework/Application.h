#pragma once

#include "MenuHandlers.h"

#include <QApplication>

namespace framework
{

class Application : public QApplication
{
    Q_OBJECT
  public:
    Application(int& argc, char** argv) : QApplication(argc, argv) {}

    MenuHandlers& menuHandlers() { return m_menuHandlers; }

  private:
    MenuHandlers m_menuHandlers;
};

} // namespace framework
