#include "PageZoom.h"

#include "framework/Dialogs.h"
#include "pages/text/PageArea.h"

#include <QFontInfo>
#include <QPlainTextEdit>
#include <QSettings>
#include <QWheelEvent>
#include <cmath>
#include <optional>
#include <utility>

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

// A size kept by an earlier run, when it is one that run could have kept: a damaged or
// hand-edited file gives nothing.
std::optional<qreal> keptSize()
{
    bool number = false;
    const qreal size = settings().value(sizeKey).toString().toDouble(&number);
    if (!number || !std::isfinite(size) || size < smallestSize || size > largestSize)
        return std::nullopt;
    return size;
}

// The settings file is told to be unwritable once a run, not at every step of the zoom.
bool unwritableTold = false;

} // namespace

PageZoom::PageZoom(QPlainTextEdit* area)
    : QObject(area), m_area(area), m_defaultSize(pointSizeOf(area->font()))
{
    area->viewport()->installEventFilter(this);

    if (const auto kept = keptSize())
        setPointSize(*kept);
}

void PageZoom::zoom(int steps)
{
    const qreal size = steps == 0 ? m_defaultSize : pointSizeOf(m_area->font()) + steps;
    setPointSize(size);
    QSettings kept = settings();
    if (steps == 0)
        kept.remove(sizeKey);
    else
        kept.setValue(sizeKey, pointSizeOf(m_area->font()));
    kept.sync();
    if (kept.status() == QSettings::NoError || std::exchange(unwritableTold, true))
        return;
    // After the key or wheel event that zoomed, not inside it.
    QMetaObject::invokeMethod(
        this,
        [this, file = kept.fileName()] {
            framework::Dialogs::current().message(
                m_area->window(), framework::Dialogs::Kind::Warning,
                tr("The page's size cannot be kept for the next start: %1 cannot be written.")
                    .arg(file));
        },
        Qt::QueuedConnection);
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
