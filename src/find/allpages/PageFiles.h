#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

namespace find::allpages
{

// One installed page's file.
struct PageFile {
    QString path;
    qint64 modified = 0; // milliseconds since the epoch
    qint64 size = 0;
    QString name;
    QString section;
    // What the main window is given to view this very file: "1 ls" when man finds it by those
    // words, its path when an earlier folder has a page of the same name and section or when
    // its name would not stay one word ("with space").
    QString words;
    // For a symbolic link to another page file: that file, whose text it shows.
    QString linkTo;
};

// The folders man searches, from what manpath writes ("/usr/local/man:/usr/share/man").
QStringList manFolders(const QByteArray& manpathOutput);

// The page files in those folders as man reads them: folder by folder, the folders of the
// user's language before the others, sections in man's order, names in order. Links to page
// files come last, after the files they show.
// Stops early, with what it found, once abandoned is true.
std::vector<PageFile> pageFiles(const QStringList& folders, const std::atomic_bool& abandoned);

} // namespace find::allpages
