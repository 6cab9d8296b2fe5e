#pragma once

#include <QHash>
#include <QString>
#include <functional>

namespace framework
{

// Menu commands are bound to items by the item's name, not by the QAction object, so a window
// built anew registers again without touching the shared menus.
class MenuHandlers
{
  public:
    using Handler = std::function<bool()>;

    void add(const QString& itemName, Handler handler) { m_handlers.insert(itemName, handler); }
    bool has(const QString& itemName) const { return m_handlers.contains(itemName); }
    // True when a handler ran and reported the command as handled.
    bool run(const QString& itemName) const
    {
        const auto handler = m_handlers.value(itemName);
        return handler && handler();
    }

  private:
    QHash<QString, Handler> m_handlers;
};

} // namespace framework
