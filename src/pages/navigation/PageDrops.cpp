/*
 * An event filter on the window and on its text controls accepts drags whose data names a page, on
 * enter, move and drop, and emits dropped() on the drop. Any other drag is refused by returning
 * false, which leaves it to the control beneath.
 */
#include "PageDrops.h"

#include "PageAddress.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace pages::navigation
{

namespace
{
const QString manScheme = QStringLiteral("man:");
} // namespace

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
        // A local URL counts only when it is an existing file; a man URL counts by its scheme
        // alone.
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            addresses.append(url.toLocalFile());
        else if (url.scheme() == QLatin1String("man"))
            addresses.append(url.toString());
    }
    const QString text = data->text().trimmed();
    // Plain text is used only when no URL gave an address, and only when it is a single line
    // starting with "man:". For example, dropping the text "man:ls(1)" gives "1 ls".
    if (addresses.isEmpty() && text.startsWith(manScheme, Qt::CaseInsensitive) &&
        !text.contains(QLatin1Char('\n')))
        addresses.append(text);
    // When one address gives nothing, the whole drag is refused.
    return pageWordsFor(addresses).value_or(QString());
}

bool PageDrops::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString words = pageWordsIn(drop->mimeData());
        if (words.isEmpty())
            return false;
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            emit dropped(words);
        return true;
    }
    default:
        return false;
    }
}

} // namespace pages::navigation
