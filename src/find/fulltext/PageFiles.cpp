#include "PageFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <tuple>

namespace find::fulltext
{

namespace
{

// man-db's order of sections when a name is looked up without one; others follow in order.
const QStringList sectionOrder = QStringLiteral("1 n l 8 3 0 2 5 4 9 6 7").split(QLatin1Char(' '));

// The sections readers look into most, first.
const QStringList readingOrder = QStringLiteral("1 8 5 7 2 3").split(QLatin1Char(' '));

const QStringList compressions =
    QStringLiteral(".gz .bz2 .xz .lzma .Z .zst .lz .z").split(QLatin1Char(' '));

// The language folders man looks into before a folder's own sections: "de_DE.UTF-8", "de_DE",
// "de" for a German locale, none for C or POSIX.
QStringList languageFolders()
{
    QString locale;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (locale = qEnvironmentVariable(variable); !locale.isEmpty())
            break;
    if (locale.isEmpty() || locale == QLatin1String("POSIX") || locale.startsWith(QLatin1Char('C')))
        return {};
    QStringList folders{locale};
    for (const QLatin1Char end : {QLatin1Char('@'), QLatin1Char('.'), QLatin1Char('_')})
        if (const qsizetype at = folders.last().indexOf(end); at > 0)
            folders.append(folders.last().first(at));
    folders.removeDuplicates();
    return folders;
}

// A file in a folder of pages, as the folder lists it.
struct Entry {
    QByteArray name;
    qint64 modified = 0;
    qint64 size = 0;
    bool link = false;
};

// The regular files in a folder, and links to them, in order of their names. A folder may hold
// thousands of pages: each is looked at from the folder, not by its whole path.
std::vector<Entry> entriesIn(const QString& folder)
{
    std::vector<Entry> entries;
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing)
        return entries;
    while (const dirent* entry = ::readdir(listing)) {
        struct stat status;
        if (entry->d_name[0] == '.' ||
            ::fstatat(::dirfd(listing), entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode))
            continue;
        entries.push_back({QByteArray(entry->d_name),
                           qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000,
                           status.st_size, entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN});
    }
    ::closedir(listing);
    // By their bytes, compared far faster than text: a folder may hold 100,000 pages.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

int sectionRank(const QString& section)
{
    const auto found = std::find(sectionOrder.begin(), sectionOrder.end(), section);
    return int(found - sectionOrder.begin());
}

// The "manN" folders of one folder, in man's order of sections.
QStringList sectionFolders(const QDir& folder)
{
    QStringList found =
        folder.entryList({QStringLiteral("man*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    std::stable_sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        return sectionRank(a.mid(3)) < sectionRank(b.mid(3));
    });
    return found;
}

// Name and section of "ls.1.gz" found in man1, or nothing for a file that is no page. Run for
// every file at every update: the folder's section is shared, not copied.
bool readName(const QString& fileName, const QString& folderSection, PageFile& file)
{
    QStringView base(fileName);
    if (const qsizetype last = base.lastIndexOf(QLatin1Char('.'));
        last > 0 && compressions.contains(base.sliced(last)))
        base.truncate(last);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || !base.sliced(dot + 1).startsWith(folderSection))
        return false;
    file.name = base.first(dot).toString();
    file.section =
        base.sliced(dot + 1) == folderSection ? folderSection : base.sliced(dot + 1).toString();
    return true;
}

// Whether "SECTION NAME" views the page of this name: no blank splits the name, and nothing in it
// reads as an address ("ls(1)", "man:", "#entry").
bool survivesAsWords(const QString& name)
{
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char(')') ||
               c == QLatin1Char(':') || c == QLatin1Char('#');
    });
}

int readingRank(const QString& section)
{
    const qsizetype found = readingOrder.indexOf(section.left(1));
    return found >= 0 ? int(found) : int(readingOrder.size()) + sectionRank(section.left(1));
}

} // namespace

QStringView stemOf(const QString& name)
{
    // Read for every page of the index at each search: no regular expression.
    for (qsizetype end = 1; end < name.size(); ++end)
        if (const char16_t c = name[end].unicode(); c == '-' || c == '_' || c == '.' || c == ':')
            return QStringView(name).first(end);
    return QStringView(name);
}

QStringList manFolders(const QByteArray& manpathOutput)
{
    QStringList folders;
    for (const QByteArray& folder : manpathOutput.trimmed().split(':'))
        if (!folder.isEmpty())
            folders.append(QFile::decodeName(folder));
    folders.removeDuplicates();
    return folders;
}

std::vector<PageFile> pageFiles(const QStringList& folders, const std::atomic_bool& abandoned)
{
    std::vector<PageFile> pages;
    std::vector<PageFile> links;
    // A section folder reached twice, through two names of one folder, is listed once: its
    // files' paths would be the same.
    QSet<QString> seen;
    QSet<QString> shownByWords;
    const QStringList languages = languageFolders();
    for (const QString& top : folders) {
        QStringList roots;
        for (const QString& language : languages)
            roots.append(QDir(top).filePath(language));
        roots.append(top);
        for (const QString& root : roots) {
            const QDir folder(QDir(root).canonicalPath());
            if (folder.path().isEmpty() || !folder.exists())
                continue;
            for (const QString& sectionFolder : sectionFolders(folder)) {
                if (abandoned)
                    return pages;
                const QString pagesFolder = folder.filePath(sectionFolder);
                if (seen.contains(pagesFolder))
                    continue;
                seen.insert(pagesFolder);
                const QString folderSection = sectionFolder.mid(3);
                const std::vector<Entry> entries = entriesIn(pagesFolder);
                // Grown once: each move of a large block sweeps the allocator's small free ones.
                if (const size_t wanted = pages.size() + entries.size(); wanted > pages.capacity())
                    pages.reserve(std::max(wanted, 2 * pages.capacity()));
                shownByWords.reserve(shownByWords.size() + qsizetype(entries.size()));
                for (const Entry& entry : entries) {
                    PageFile file;
                    const QString fileName = QFile::decodeName(entry.name);
                    if (!readName(fileName, folderSection, file))
                        continue;
                    file.path = pagesFolder + QLatin1Char('/') + fileName;
                    file.modified = entry.modified;
                    file.size = entry.size;
                    const QString words = file.section + QLatin1Char(' ') + file.name;
                    const QString key = file.name.isLower()
                                            ? words
                                            : file.section + QLatin1Char(' ') + file.name.toLower();
                    file.words = shownByWords.contains(key) || !survivesAsWords(file.name)
                                     ? file.path
                                     : words;
                    shownByWords.insert(key);
                    if (entry.link && QFileInfo(file.path).isSymLink())
                        file.linkTo = QFileInfo(file.path).canonicalFilePath();
                    (file.linkTo.isEmpty() ? pages : links).push_back(std::move(file));
                }
            }
        }
    }
    // A link to a file outside the folders, or to no page at all, is a page of its own.
    QSet<QString> targets;
    for (const PageFile& link : links)
        targets.insert(link.linkTo);
    QSet<QString> listed;
    for (const PageFile& page : pages)
        if (targets.contains(page.path))
            listed.insert(page.path);
    for (PageFile& link : links) {
        if (!listed.contains(link.linkTo))
            link.linkTo.clear();
        pages.push_back(std::move(link));
    }
    std::stable_partition(pages.begin(), pages.end(),
                          [](const PageFile& file) { return file.linkTo.isEmpty(); });
    return pages;
}

QSet<QString> commandsOnPath()
{
    QSet<QString> commands;
    for (const QString& folder :
         qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        DIR* listing = ::opendir(QFile::encodeName(folder).constData());
        if (!listing)
            continue;
        while (const dirent* entry = ::readdir(listing))
            if (entry->d_name[0] != '.')
                commands.insert(QFile::decodeName(entry->d_name));
        ::closedir(listing);
    }
    return commands;
}

void putInIndexingOrder(std::vector<PageFile>& pages, const std::vector<PageFile>& all,
                        const QSet<QString>& commands)
{
    QHash<QString, int> stems;
    for (const PageFile& file : all)
        ++stems[stemOf(file.name).toString().toLower()];
    struct Rank {
        int family = 0; // 0 for a page of no family, else the family's size
        bool command = false;
        int section = 0;
    };
    std::vector<std::pair<Rank, size_t>> ranked;
    ranked.reserve(pages.size());
    for (size_t at = 0; at < pages.size(); ++at) {
        const PageFile& file = pages[at];
        const bool command =
            QStringLiteral("168").contains(file.section.left(1)) && commands.contains(file.name);
        const int family = stems.value(stemOf(file.name).toString().toLower());
        ranked.push_back(
            {{command || family < familySize ? 0 : family, command, readingRank(file.section)},
             at});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [&pages](const auto& a, const auto& b) {
        const PageFile& left = pages[a.second];
        const PageFile& right = pages[b.second];
        if (left.linkTo.isEmpty() != right.linkTo.isEmpty())
            return left.linkTo.isEmpty();
        return std::tuple(a.first.family, !a.first.command, a.first.section, left.section,
                          left.name) < std::tuple(b.first.family, !b.first.command, b.first.section,
                                                  right.section, right.name);
    });
    std::vector<PageFile> ordered;
    ordered.reserve(pages.size());
    for (const auto& [rank, at] : ranked)
        ordered.push_back(std::move(pages[at]));
    pages = std::move(ordered);
}

} // namespace find::fulltext
