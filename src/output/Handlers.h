#pragma once

namespace pages
{
class mainWindow;
}

namespace output
{

// The main window's Save as pdf: typesets the page named in the field anew and saves it in a
// folder the user picks.
bool FileSavePdf_Action(pages::mainWindow* window);
// The main window's Print man page: hands the text shown, edits included, to the print spooler
// as plain text. A page still arriving is printed once it is complete.
bool FilePrint_Action(pages::mainWindow* window);

} // namespace output
