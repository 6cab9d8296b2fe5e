#include "PageNotice.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPlainTextEdit>
#include <QPropertyAnimation>

namespace pages::text
{

namespace
{

int shownMs = 2000;
constexpr int cornerGap = 8;

// A notification, which screen readers speak as it appears, whatever has the focus.
QAccessibleInterface* accessibleNotice(const QString& className, QObject* object)
{
    if (className == QLatin1String(PageNotice::staticMetaObject.className()) &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

PageNotice::PageNotice(QPlainTextEdit* area) : QLabel(area), m_area(area)
{
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleNotice), true);
    Q_UNUSED(factoryInstalled);

    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(true);
    setMargin(6);
    setStyleSheet(QStringLiteral("pages--text--PageNotice { background: #202020; color: white; "
                                 "border: 1px solid #a0a0a0; border-radius: 4px; }"));
    auto* opacity = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(opacity);
    m_fading = new QPropertyAnimation(opacity, "opacity", this);
    // Fully there for most of the time, then gone gently.
    m_fading->setKeyValueAt(0, 1.0);
    m_fading->setKeyValueAt(0.7, 1.0);
    m_fading->setKeyValueAt(1, 0.0);
    connect(m_fading, &QPropertyAnimation::finished, this, &QWidget::hide);
    hide();
}

void PageNotice::setShownMs(int ms)
{
    shownMs = ms;
}

PageNotice* PageNotice::of(QPlainTextEdit* area)
{
    // Made when first told: the window's first paint need not wait for its style.
    if (auto* notice = area->findChild<PageNotice*>(QString(), Qt::FindDirectChildrenOnly))
        return notice;
    return new PageNotice(area);
}

void PageNotice::tell(const QString& text)
{
    show(text);
    m_fading->setDuration(shownMs);
    m_fading->start();
}

void PageNotice::hold(const QString& text)
{
    show(text);
    if (!std::exchange(m_held, true))
        qApp->installEventFilter(this);
}

void PageNotice::showUntilEnded(const QString& text)
{
    show(text);
    m_untilEnded = true;
}

void PageNotice::end()
{
    if (std::exchange(m_untilEnded, false))
        hide();
}

void PageNotice::show(const QString& text)
{
    if (std::exchange(m_held, false))
        qApp->removeEventFilter(this);
    m_untilEnded = false;
    // The new name is told to screen readers once; a label with a name of its own tells nothing
    // more when its text changes.
    setAccessibleName(text);
    setText(text);
    placeInCorner();
    QLabel::show();
    raise();
    m_fading->stop();
    if (auto* opacity = static_cast<QGraphicsOpacityEffect*>(graphicsEffect()))
        opacity->setOpacity(1.0);
}

bool PageNotice::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (m_held &&
        (type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::Wheel)) {
        m_held = false;
        qApp->removeEventFilter(this);
        hide();
    }
    return QLabel::eventFilter(watched, event);
}

void PageNotice::placeInCorner()
{
    adjustSize();
    // Over the page's top right corner: children of the viewport itself would scroll with the page.
    const QRect page = m_area->viewport()->geometry();
    move(page.right() - width() - cornerGap, page.top() + cornerGap);
}

} // namespace pages::text
