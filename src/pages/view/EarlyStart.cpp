#include "EarlyStart.h"

#include <QCoreApplication>
#include <QPointer>

namespace pages::view
{

namespace
{

struct Early {
    commands::Command command;
    QPointer<commands::CommandJob> job;
};

Early& early()
{
    static Early started;
    return started;
}

} // namespace

void startEarly(const commands::Command& command)
{
    // Owned by the application until taken, so that a job never taken is still stopped.
    auto* job = new commands::CommandJob(QCoreApplication::instance());
    job->start(command);
    early() = {command, job};
}

commands::CommandJob* takeEarly(const commands::Command& command, QObject* owner)
{
    commands::CommandJob* job = std::exchange(early().job, nullptr);
    if (!job)
        return nullptr;
    if (early().command != command) {
        delete job;
        return nullptr;
    }
    job->setParent(owner);
    return job;
}

} // namespace pages::view
