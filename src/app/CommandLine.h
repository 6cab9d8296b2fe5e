#pragma once

#include <QStringList>

namespace app
{

// What the program was asked on its command line.
struct CommandLine {
    enum class Reply { Start, Answered, Wrong };
    Reply reply = Reply::Start;
    // Help or version for standard output, or what is wrong for standard error.
    QString message;
    // The words for the page field of the page to view at start; empty for none.
    QString page;
};

// Reads the program's arguments, the program's own name first. Pages are named as in the page
// field ("3 printf"), as name(section), as man: addresses or as page files.
CommandLine readCommandLine(const QStringList& arguments);

} // namespace app
