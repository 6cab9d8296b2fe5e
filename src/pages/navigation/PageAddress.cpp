/*
 * Turns typed text, URLs and paths into the words that view a page, and splits an address from a
 * "#entry" naming a section of its contents. pageWordsFor() handles one address, or several joined
 * by blanks. viewWords() tries the whole text as a file first, then each word. pageTitle() and
 * unviewable() produce the title and error text shown for those words.
 */
#include "PageAddress.h"

#include "commands/CommandLines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace pages::navigation
{

namespace
{

const QString manScheme = QStringLiteral("man:");

QString sectionFirst(const QString& section, const QString& name)
{
    return section + QLatin1Char(' ') + name;
}

// "ls(1)", and for a man: address also "ls.1"; the rest as it is.
QString nameWords(const QString& name, bool dottedSection)
{
    // "ls(1)" gives "1 ls"; the section may not hold blanks or parentheses.
    static const QRegularExpression parenthesised(QStringLiteral("^(.+)\\(([^()\\s]+)\\)$"));
    static const QRegularExpression dotted(QStringLiteral("^(.+)\\.([1-9n][A-Za-z0-9]*)$"));
    if (const auto match = parenthesised.match(name); match.hasMatch())
        return sectionFirst(match.captured(2), match.captured(1));
    // Only for man: addresses: typed without the scheme, "ls.1" stays as it is.
    if (const auto match = dotted.match(name); dottedSection && match.hasMatch())
        return sectionFirst(match.captured(2), match.captured(1));
    return name;
}

bool isPath(const QString& address)
{
    return address.contains(QLatin1Char('/'));
}

QString inHome(const QString& path)
{
    // mid(1) keeps the slash: "~/x.1" becomes the home folder followed by "/x.1".
    return path.startsWith(QLatin1String("~/")) ? QDir::homePath() + path.mid(1) : path;
}

} // namespace

std::optional<QString> pageWordsFor(const QString& address)
{
    if (address.startsWith(manScheme, Qt::CaseInsensitive)) {
        // The rest is percent-decoded before it is examined.
        const QString rest = QUrl::fromPercentEncoding(address.mid(manScheme.size()).toUtf8());
        // "man:/ls" is how KDE writes the page ls.
        QString name = rest;
        // Leading slashes are stripped only to test for a path: "man:/ls" gives "ls",
        // "man:/usr/x/ls.1" gives the rest whole, and "man:dir/ls.1" gives nothing.
        while (name.startsWith(QLatin1Char('/')))
            name.remove(0, 1);
        if (!isPath(name))
            return nameWords(name, true);
        if (rest.startsWith(QLatin1Char('/')))
            return rest;
        return std::nullopt;
    }
    if (address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QFileInfo(QUrl(address).toLocalFile()).absoluteFilePath();
    if (isPath(address))
        return QFileInfo(inHome(address)).absoluteFilePath();
    return nameWords(address, false);
}

std::optional<QString> pageWordsFor(const QStringList& addresses)
{
    QStringList words;
    for (const QString& address : addresses) {
        const auto named = pageWordsFor(address);
        if (!named)
            return std::nullopt;
        words.append(*named);
    }
    return words.join(QLatin1Char(' '));
}

std::optional<QString> viewWords(const QString& typed)
{
    const QString whole = typed.trimmed();
    // The whole text is tried first, so an existing file whose path holds blanks stays one
    // address.
    if (const auto one = pageWordsFor(whole); one && isPath(*one) && QFileInfo(*one).isFile())
        return *one;
    const QStringList words = commands::pageWords(typed);
    const auto named = pageWordsFor(words);
    // Example: "3 printf" splits into "3" and "printf", each of which gives itself, so the joined
    // result equals the words and the typed text is returned unchanged.
    if (named && *named == words.join(QLatin1Char(' ')))
        return typed; // nothing to turn: the text stays as typed
    return named;
}

Place placeIn(const QString& typed)
{
    // A name without blanks, "/" or "#", followed by a parenthesised section.
    static const QRegularExpression namedPage(QStringLiteral("^[^\\s/#]+\\([^()\\s]+\\)$"));
    const QString whole = typed.trimmed();
    // "ls(1)#" and "ls(1)##" name no entry: the page alone.
    QString bare = whole;
    // "ls(1)##" gives the bare "ls(1)". Other text ending in "#", such as "/tmp/x#", falls through
    // and stays as typed.
    while (bare.endsWith(QLatin1Char('#')))
        bare.chop(1);
    if (bare.size() < whole.size() &&
        (bare.startsWith(manScheme, Qt::CaseInsensitive) || namedPage.match(bare).hasMatch()))
        return {bare, {}};
    const qsizetype hash = whole.lastIndexOf(QLatin1Char('#'));
    // There is no entry when "#" is missing, first or last.
    if (hash <= 0 || hash == whole.size() - 1)
        return {typed, {}};
    const QString address = whole.left(hash);
    const QString entry = whole.mid(hash + 1);
    // The last "#" splits the text: "ls(1)#-l" gives "ls(1)" and "-l". A man: entry is
    // percent-decoded; a named page's entry is kept as typed.
    if (address.startsWith(manScheme, Qt::CaseInsensitive))
        return {address, QUrl::fromPercentEncoding(entry.toUtf8())};
    if (namedPage.match(address).hasMatch())
        return {address, entry};
    return {typed, {}};
}

QString unviewable(const QStringList& addresses)
{
    // Names only the first address that gives nothing; the result is empty when every address
    // gives words.
    for (const QString& address : addresses)
        if (!pageWordsFor(address))
            return QCoreApplication::translate("PageAddress",
                                               "%1 names no page: a man: address holds a page "
                                               "name or an absolute path.")
                .arg(address);
    return {};
}

QString pageTitle(const QString& words, const QString& headerName)
{
    const qsizetype open = headerName.indexOf(QLatin1Char('('));
    if (open <= 0 || !headerName.endsWith(QLatin1Char(')')))
        return words;
    const QStringList parts = commands::pageWords(words);
    // The last word's file name is used, so a path is compared by its file name. Words "1 ls" with
    // header "LS(1)" give "ls(1)"; a name that does not match leaves the header as it is.
    const QString name = QFileInfo(parts.value(parts.size() - 1)).fileName();
    // The name as typed keeps its case, where the header's is upper case.
    if (headerName.left(open).compare(name, Qt::CaseInsensitive) == 0)
        return name + headerName.mid(open);
    return headerName;
}

} // namespace pages::navigation
