#include "AfterPaints.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace framework
{

namespace
{

class Pending : public QObject
{
  public:
    Pending(QObject* context, std::function<void()> work)
        : QObject(context), m_work(std::move(work))
    {
        // Behind the paints: events of one priority are sent in the order they were posted.
        QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
    }

  protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        deleteLater();
        m_work();
        return true;
    }

  private:
    std::function<void()> m_work;
};

} // namespace

void afterPendingPaints(QObject* context, std::function<void()> work)
{
    new Pending(context, std::move(work));
}

} // namespace framework
