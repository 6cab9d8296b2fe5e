#include "PageZoom.h"

#include "pages/text/PageArea.h"

#include <QFontInfo>
#include <QPlainTextEdit>
#include <QSettings>
#include <QWheelEvent>

namespace pages
{

namespace
{

constexpr qreal smallestSize = 6;
constexpr qreal largestSize = 48;
// One notch of a common mouse wheel.
constexpr int wheelStep = 120;
const QString sizeKey = QStringLiteral("page/fontPointSize");

// ~/.config/tarvelle/tarvelle.ini, where the desktop keeps a program's own settings.
QSettings settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tarvelle"),
                     QStringLiteral("tarvelle"));
}

qreal pointSizeOf(const QFont& font)
{
    return font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
}

} // namespace

PageZoom::PageZoom(QPlainTextEdit* area)
    : QObject(area), m_area(area), m_defaultSize(pointSizeOf(area->font()))
{
    area->viewport()->installEventFilter(this);

    const QVariant kept = settings().value(sizeKey);
    if (kept.isValid())
        setPointSize(kept.toReal());
}

void PageZoom::zoom(int steps)
{
    const qreal size = steps == 0 ? m_defaultSize : pointSizeOf(m_area->font()) + steps;
    setPointSize(size);
    if (steps == 0)
        settings().remove(sizeKey);
    else
        settings().setValue(sizeKey, pointSizeOf(m_area->font()));
}

void PageZoom::setPointSize(qreal size)
{
    QFont font = m_area->font();
    font.setPointSizeF(std::clamp(size, smallestSize, largestSize));
    m_area->setFont(text::PageArea::fixedPitch(font));
}

bool PageZoom::eventFilter(QObject* watched, QEvent* event)
{
    // The text area zooms by itself only when it is read-only.
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!(wheel->modifiers() & Qt::ControlModifier)) {
        m_wheelTurned = 0;
        return false;
    }
    m_wheelTurned += wheel->angleDelta().y();
    const int steps = m_wheelTurned / wheelStep;
    m_wheelTurned -= steps * wheelStep;
    if (steps != 0)
        zoom(steps);
    return true;
}

} // namespace pages
