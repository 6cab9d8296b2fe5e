/*
 * Starts hearing window manager close requests as the application is built, and keeps the menu bar
 * handed to it.
 */
#include "Application.h"

#include "MenuBar.h"
#include "WindowManagerClose.h"

namespace framework
{

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    hearWindowManagerCloses();
}

Application::~Application() = default;

void Application::setMenuBar(std::unique_ptr<MenuBar> bar)
{
    m_menuBar = std::move(bar);
}

} // namespace framework
