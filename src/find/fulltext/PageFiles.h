#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

namespace find::fulltext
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

// Pages sharing the start of their name in such numbers are generated, one for each command of
// a tool or function of a library.
constexpr int familySize = 200;

// The start of a name that a family of pages shares: "gcloud" of
// "gcloud_compute_instances_create", "git" of "git-commit", "SSL" of "SSL_read".
QStringView stemOf(const QString& name);

// The folders man searches, from what manpath writes ("/usr/local/man:/usr/share/man").
QStringList manFolders(const QByteArray& manpathOutput);

// The page files in those folders as man reads them: folder by folder, the folders of the
// user's language before the others, sections in man's order, names in order. Links to page
// files come last, after the files they show.
// Stops early, with what it found, once abandoned is true.
std::vector<PageFile> pageFiles(const QStringList& folders, const std::atomic_bool& abandoned);

// The names of the programs in the folders of PATH.
QSet<QString> commandsOnPath();

// Puts pages to index in the order readers look for them: first the pages of the commands on
// PATH, then sections 1, 8, 5, 7, 2 and 3 and the others, each in order of names; last, the
// families of generated pages, hundreds of which share the start of their names (one cloud
// tool's 16,000 "gcloud_..." pages), smaller families first. Links stay last, after the pages
// they show. The families are counted among all the installed pages (all).
void putInIndexingOrder(std::vector<PageFile>& pages, const std::vector<PageFile>& all,
                        const QSet<QString>& commands);

} // namespace find::fulltext
