#pragma once

class QWidget;

namespace framework
{

// Qt drops the window manager's request to close a window (its title bar's ×) while a modal
// dialog blocks that window: a progress box, the folder dialog, a message box. Here the dialogs
// in its way go first, as by Esc, and the window then closes as asked.
void closeBehindDialogs(QWidget* window);

// Hears the window manager's close requests for windows behind a modal dialog, on X11, where
// they come as WM_DELETE_WINDOW messages; elsewhere Qt alone handles them.
void hearWindowManagerCloses();

} // namespace framework
