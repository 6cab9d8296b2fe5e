#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace framework
{

// Shows the wait cursor while the user interface is blocked by a synchronous command.
class BusyCursor
{
  public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace framework
