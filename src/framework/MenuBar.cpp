/*
 * Builds the shared menus and sends each chosen item to a handler found by the item's name at the
 * moment it is chosen: the active Window, then other open Windows, then the application. A menu
 * must be added before any item in it, for addItem looks the menu up by name. Each opening of a
 * menu runs updateEnabled, so items follow the windows open at that time.
 */
#include "MenuBar.h"

#include "Application.h"
#include "Quit.h"
#include "Window.h"

namespace framework
{

namespace
{

// Windows that may handle a menu command, the front one first.
QList<Window*> candidateWindows()
{
    QList<Window*> windows;
    if (auto* front = qobject_cast<Window*>(QApplication::activeWindow()))
        windows.append(front);
    // Windows closed but not yet deleted are left out, so a closing window takes no command.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget);
            window && window->isOpen() && !windows.contains(window))
            windows.append(window);
    return windows;
}

} // namespace

MenuBar::MenuBar() = default;
MenuBar::~MenuBar() = default;

QMenu* MenuBar::menu(const QString& name) const
{
    for (QMenu* menu : m_menus)
        if (menu->objectName() == name)
            return menu;
    return nullptr;
}

QAction* MenuBar::item(const QString& name) const
{
    for (QMenu* menu : m_menus) {
        // A menu's own name finds its menu action, before the items of that menu are looked at.
        if (menu->objectName() == name)
            return menu->menuAction();
        for (QAction* action : menu->actions())
            if (action->objectName() == name)
                return action;
    }
    return nullptr;
}

QMenu* MenuBar::addMenu(const QString& name, const QString& text)
{
    // The bar owns its menus; windows only add them to their own menu bars, so one QMenu shows in
    // every window.
    auto& menu = m_ownedMenus.emplace_back(std::make_unique<QMenu>(text));
    menu->setObjectName(name);
    // The menu action shares the name, so item finds a menu as well as an item.
    menu->menuAction()->setObjectName(name);
    // Enabled states are refreshed each time a menu opens, since the open windows may have
    // changed.
    connect(menu.get(), &QMenu::aboutToShow, this, &MenuBar::updateEnabled);
    m_menus.push_back(menu.get());
    return menu.get();
}

QAction* MenuBar::addItem(const QString& menuName, const QString& name, const QString& text)
{
    QAction* action = menu(menuName)->addAction(text);
    action->setObjectName(name);
    // The name, not the action, is dispatched, so the handler is looked up afresh on every choice.
    connect(action, &QAction::triggered, this, [this, name] { dispatch(name); });
    return action;
}

QAction* MenuBar::addSeparator(const QString& menuName, const QString& name)
{
    QAction* separator = menu(menuName)->addSeparator();
    separator->setObjectName(name);
    return separator;
}

QAction* MenuBar::addQuitItem(const QString& menuName, const QString& name, const QString& text,
                              const QKeySequence& shortcut)
{
    QAction* action = menu(menuName)->addAction(text);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    // Quitting works from any window, the find window included.
    action->setShortcutContext(Qt::ApplicationShortcut);
    action->setMenuRole(QAction::QuitRole);
    // Marks the item so that updateEnabled leaves it enabled, though no handler is registered
    // under its name.
    action->setProperty("quitItem", true);
    // Queued, so the quit runs from the event loop after the triggered signal has returned.
    connect(action, &QAction::triggered, qApp, requestQuit, Qt::QueuedConnection);
    quitFromDialogs(action);
    return action;
}

MenuHandlers* MenuBar::handlersFor(const QString& itemName) const
{
    for (Window* window : candidateWindows())
        if (window->menuHandlers().has(itemName))
            return &window->menuHandlers();
    auto* app = Application::instance();
    return app && app->menuHandlers().has(itemName) ? &app->menuHandlers() : nullptr;
}

void MenuBar::dispatch(const QString& itemName)
{
    // An item that no handler serves does nothing.
    if (MenuHandlers* handlers = handlersFor(itemName))
        handlers->run(itemName);
}

void MenuBar::updateEnabled()
{
    for (QMenu* menu : m_menus)
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && !action->property("quitItem").toBool())
                action->setEnabled(handlersFor(action->objectName()) != nullptr);
}

} // namespace framework
