#pragma once

#include <QStringList>

namespace app
{

// What the program was asked on its command line.
struct CommandLine {
    // UpdateIndex: bring the index of every page's text up to date, with no window, and end.
    enum class Reply { Start, Answered, Wrong, UpdateIndex };
    Reply reply = Reply::Start;
    // Help or version for standard output, or what is wrong for standard error.
    QString message;
    // The words for the page field of the page to view at start; empty for none.
    QString page;
    // The index to update is the system's, for every user.
    bool system = false;
};

// Reads the program's arguments, the program's own name first. Pages are named as in the page
// field ("3 printf"), as name(section), as man: addresses or as page files.
CommandLine readCommandLine(const QStringList& arguments);

} // namespace app
