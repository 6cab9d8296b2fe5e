#include "PageLinks.h"

#include "PageIndex.h"
#include "PageReferences.h"
#include "pages/text/PageArea.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QMenu>

namespace pages::navigation
{

namespace
{

PageLinks::WebOpener& webOpener()
{
    static PageLinks::WebOpener opener;
    return opener;
}

} // namespace

PageLinks::PageLinks(text::PageArea* area, PageIndex* index)
    : QObject(area), m_area(area), m_index(index)
{
    area->viewport()->setMouseTracking(true);
    area->viewport()->installEventFilter(this);
    area->installEventFilter(this);
}

void PageLinks::setWebOpener(WebOpener opener)
{
    webOpener() = std::move(opener);
}

std::optional<PageLinks::Link> PageLinks::linkAt(const QPoint& point) const
{
    const int position = m_area->positionAt(point);
    const auto reference = referenceAt(*m_area, position);
    if (!reference)
        return std::nullopt;
    // The position is the nearest place between two characters: the point must be over the
    // reference's own characters, not beside the end of its line.
    for (const text::TextRange& range : reference->ranges) {
        if (range.start > position || position > range.end())
            continue;
        const QRect first = m_area->rectAt(range.start);
        const QRect last = m_area->rectAt(range.end());
        if (first.top() == last.top() && (point.x() < first.left() || point.x() > last.left()))
            return std::nullopt;
    }
    if (!reference->address.isEmpty())
        return Link{{}, reference->address, QUrl(reference->address)};
    if (!m_index->isLoaded()) {
        m_index->load();
        return std::nullopt;
    }
    for (const QString& name : reference->names)
        if (m_index->contains(name, reference->section))
            return Link{reference->section + QLatin1Char(' ') + name,
                        name + QLatin1Char('(') + reference->section + QLatin1Char(')'),
                        {}};
    return std::nullopt;
}

void PageLinks::follow(const Link& link)
{
    if (link.address.isEmpty())
        emit pageFollowed(link.words);
    else if (webOpener())
        webOpener()(link.address);
    else
        QDesktopServices::openUrl(link.address);
}

void PageLinks::showPointer(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    const bool overLink = (modifiers & Qt::ControlModifier) && linkAt(point);
    m_area->viewport()->setCursor(overLink ? Qt::PointingHandCursor : m_area->restingCursor());
}

bool PageLinks::offerInMenu(const QPoint& point, const QPoint& globalPoint)
{
    const auto link = linkAt(point);
    if (!link)
        return false;
    QMenu* menu = m_area->createStandardContextMenu(point);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* action = new QAction(link->address.isEmpty() ? tr("View %1").arg(link->caption)
                                                       : tr("Open %1").arg(link->caption),
                               menu);
    connect(action, &QAction::triggered, this, [this, link = *link] { follow(link); });
    menu->insertAction(menu->actions().value(0), action);
    menu->insertSeparator(menu->actions().value(1));
    menu->popup(globalPoint);
    return true;
}

bool PageLinks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_area) {
        const bool pressed = event->type() == QEvent::KeyPress;
        if ((pressed || event->type() == QEvent::KeyRelease) &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Control)
            showPointer(m_area->viewport()->mapFromGlobal(QCursor::pos()),
                        pressed ? Qt::ControlModifier : Qt::NoModifier);
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (move->buttons() == Qt::NoButton)
            showPointer(move->position().toPoint(), move->modifiers());
        return false;
    }
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton || press->modifiers() != Qt::ControlModifier)
            return false;
        const auto link = linkAt(press->position().toPoint());
        if (link)
            follow(*link);
        return bool(link);
    }
    case QEvent::ContextMenu: {
        const auto* request = static_cast<QContextMenuEvent*>(event);
        return offerInMenu(request->pos(), request->globalPos());
    }
    default:
        return false;
    }
}

} // namespace pages::navigation
