#pragma once

#include "MenuHandlers.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <memory>
#include <vector>

namespace framework
{

// One tree of menus shared by the application and every window that shows it. A chosen item runs
// the handler registered under its name: on the front window first, then on any open window,
// then on the application. An item with no handler anywhere is shown disabled.
class MenuBar : public QObject
{
    Q_OBJECT
  public:
    MenuBar();
    ~MenuBar() override;

    const std::vector<QMenu*>& menus() const { return m_menus; }
    QMenu* menu(const QString& name) const;
    QAction* item(const QString& name) const;

    void updateEnabled();

  protected:
    QMenu* addMenu(const QString& name, const QString& text);
    QAction* addItem(const QString& menuName, const QString& name, const QString& text);
    QAction* addSeparator(const QString& menuName, const QString& name);
    QAction* addQuitItem(const QString& menuName, const QString& name, const QString& text,
                         const QKeySequence& shortcut);

  private:
    void dispatch(const QString& itemName);
    // The handlers that serve an item: the front window's, any open window's, the application's.
    MenuHandlers* handlersFor(const QString& itemName) const;

    std::vector<QMenu*> m_menus;
    std::vector<std::unique_ptr<QMenu>> m_ownedMenus;
};

} // namespace framework
