#include "PageAddress.h"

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
    static const QRegularExpression parenthesised(QStringLiteral("^(.+)\\(([^()\\s]+)\\)$"));
    static const QRegularExpression dotted(QStringLiteral("^(.+)\\.([1-9n][A-Za-z0-9]*)$"));
    if (const auto match = parenthesised.match(name); match.hasMatch())
        return sectionFirst(match.captured(2), match.captured(1));
    if (const auto match = dotted.match(name); dottedSection && match.hasMatch())
        return sectionFirst(match.captured(2), match.captured(1));
    return name;
}

bool isPath(const QString& address)
{
    return address.contains(QLatin1Char('/'));
}

} // namespace

QString pageWordsFor(const QString& address)
{
    if (address.startsWith(manScheme, Qt::CaseInsensitive)) {
        const QString rest = QUrl::fromPercentEncoding(address.mid(manScheme.size()).toUtf8());
        // "man:/ls" is how KDE writes the page ls; an absolute path of a file is that file.
        if (rest.lastIndexOf(QLatin1Char('/')) > 0 && QFileInfo(rest).isFile())
            return QFileInfo(rest).absoluteFilePath();
        QString name = rest;
        while (name.startsWith(QLatin1Char('/')))
            name.remove(0, 1);
        return nameWords(name, true);
    }
    if (address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QFileInfo(QUrl(address).toLocalFile()).absoluteFilePath();
    if (isPath(address))
        return QFileInfo(address).absoluteFilePath();
    return nameWords(address, false);
}

QString pageWordsFor(const QStringList& addresses)
{
    QStringList words;
    for (const QString& address : addresses)
        words.append(pageWordsFor(address));
    return words.join(QLatin1Char(' '));
}

} // namespace pages::navigation
