/*
 * Turns the addresses a user can type or drop into the words for the page field, and watches drags
 * so that what they name can be viewed. pageWordsFor tries the forms in a fixed order: a "man:"
 * address first, then a "file:" URL, then any text holding a "/" as a path, and otherwise a page
 * name. PageDrops filters the drag events of the window and of its text controls. It takes a drag
 * only when pageWordsIn finds a page in it, and the dropped signal carries that page's words.
 */
#include "PageAddress.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>
#include <QWidget>

namespace pages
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
    // Only a section starting with a digit from 1 to 9 or with n counts, so "printf.3p" gives "3p
    // printf" while "readme.txt" stays as it is.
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
        // Percent escapes are undone before anything else, so "man:ls%281%29" reads as "ls(1)".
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

PageDrops::PageDrops(QWidget* window, const QList<QWidget*>& textControls) : QObject(window)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    for (QWidget* control : textControls)
        control->installEventFilter(this);
}

QString PageDrops::pageWordsIn(const QMimeData* data)
{
    QStringList addresses;
    for (const QUrl& url : data->urls()) {
        // Folders, local paths that are no regular file, and URLs of any other scheme are skipped.
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            addresses.append(url.toLocalFile());
        else if (url.scheme() == QLatin1String("man"))
            addresses.append(url.toString());
    }
    const QString text = data->text().trimmed();
    // Dragged text counts only when no URL named a page and the text is a single "man:" line.
    if (addresses.isEmpty() && text.startsWith(manScheme, Qt::CaseInsensitive) &&
        !text.contains(QLatin1Char('\n')))
        addresses.append(text);
    return pageWordsFor(addresses);
}

bool PageDrops::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString words = pageWordsIn(drop->mimeData());
        // Declined, so the watched control gets the event and handles a text drop as it would
        // anyway.
        if (words.isEmpty())
            return false;
        // Enter and move are accepted as well as the drop, because a drag refused on entering
        // never drops here.
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            emit dropped(words);
        return true;
    }
    default:
        return false;
    }
}

} // namespace pages
