#pragma once

#include "CommandJob.h"

// The command lines of the application, built from the page name as the user typed it.
namespace commands
{

// The page name split at white space: "3 printf" is the section 3 page printf.
QStringList pageWords(const QString& pageName);

// man -- WORDS: after "--" every word is a page name, even one that starts with "-". A width
// above 0 lays the page out for that many columns. When every word is a path (holds a "/"), the
// words are page files: man -l -- FILES.
Command pageCommand(const QString& pageName, int width = 0);

// man -t -- WORDS (or man -t -l -- FILES): the page typeset as PostScript.
Command typesetCommand(const QString& pageName);

// ps2pdf - -: PostScript on standard input to PDF on standard output.
Command pdfCommand();

// lp -t TITLE -- FILE: hands a file to the print spooler.
Command printCommand(const QString& title, const QString& file);

// man -w -- SECTION NAME: where the page is, and whether there is one (status 0).
Command whereCommand(const QString& name, const QString& section);

// man -w -- WORDS (or man -w -l -- FILES): the files of the pages' roff sources, one a line.
Command sourceFilesCommand(const QString& pageName);
// man --recode=UTF-8 -l -- FILES: the sources as man reads them, uncompressed, in UTF-8.
Command sourceCommand(const QStringList& files);

// apropos -l .: every page in man-db's index, one a line, with its whole description.
Command listingCommand();

// manpath, or manpath -g for the system (the folders the configuration names for every user, no
// user's MANPATH): the folders man searches, "/usr/local/man:/usr/share/man".
Command manpathCommand(bool system);

// Formatting for the search index, below the reader's Views (nice -n niceness), in folder: the
// folder above the pages' section folder, where the files a page includes are found, as man-db
// does for the pages it finds itself.
// nice -n NICENESS man -l -- FILE: the page file as a View shows it, with its emphasis.
Command formatFileCommand(const QString& file, const QString& folder, int niceness);
// nice -n NICENESS mandoc -T utf8 -- FILES: the files' pages as text, one after another.
Command mandocCommand(const QStringList& files, const QString& folder, int niceness);

} // namespace commands
