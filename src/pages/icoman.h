#pragma once

#include <QPixmap>

namespace pages
{

// The application's picture, loaded from the resources once per process.
QPixmap icoman();

// Gives every window the application's icon, sharp at every size a desktop asks for. Reading its
// pictures takes a good part of the start-up, so the main window asks for it after its first
// paint.
void setWindowIcons();

} // namespace pages
