#pragma once

#include <QStringList>
#include <optional>

namespace pages::navigation
{

// The words for the page field that view what an address names: "man:ls(1)", "man:ls.1" and
// "ls(1)" give "1 ls"; "man:/ls" (KDE's form) gives "ls"; a "man:" address that holds an absolute
// path gives that path whole, whatever is there. A path holding a "/" ("./page.1", "~/x.1", "~/"
// being the home folder) and a "file:" URL give the file's absolute path. Any other text is taken
// as the words it is. Nothing for a "man:" address that holds a relative path: such an address
// comes from anywhere (a link in a web page, say), and the folder it would be read against is
// whatever the program was started in.
std::optional<QString> pageWordsFor(const QString& address);
// The words of several addresses in a row, as man takes several pages; nothing when one of them
// gives nothing.
std::optional<QString> pageWordsFor(const QStringList& addresses);
// The words that view what the page field holds: each word taken as an address, or the whole
// as the path of a page file with blanks in it. Text in which no word is an address stays as it
// is ("3 printf").
std::optional<QString> viewWords(const QString& typed);
// What is typed or asked for, split at an entry of the page's contents named after "#":
// "man:tmux(1)#respawn-pane" and "ls(1)#-l" hold the entries "respawn-pane" and "-l". Any other
// "#" is the text's own (a file's path may hold one). An empty entry ("ls(1)#") is none.
struct Place {
    QString address;
    QString entry; // empty when none is named
};
Place placeIn(const QString& typed);
// The page's name as a reader writes it, "ls(1)", from the words that view it and the name its
// header gives ("LS(1)"); the words themselves when the header names no section.
QString pageTitle(const QString& words, const QString& headerName);
// Why these addresses name nothing to view.
QString unviewable(const QStringList& addresses);

} // namespace pages::navigation
