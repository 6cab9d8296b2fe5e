/*
 * Runs man twice beside the window: first for the names of the page's source files, then for their
 * text, which m_terms reads as the bytes arrive. readFiles follows the first job and conclude the
 * second. read carries the terms; fail sends unread only once.
 */
#include "PageSource.h"

#include "commands/CommandJob.h"
#include "commands/CommandLines.h"

namespace pages::contents
{

PageSource::PageSource(const QString& pageWords, QObject* parent) : QObject(parent)
{
    m_job = new commands::CommandJob(this);
    connect(m_job, &commands::CommandJob::finished, this, &PageSource::readFiles);
    m_job->start(commands::sourceFilesCommand(pageWords));
}

void PageSource::readFiles(const commands::Result& result)
{
    // Deleted later, because the job is still emitting finished while this runs.
    m_job->deleteLater();
    QStringList files;
    for (const QByteArray& line : result.output.split('\n'))
        if (!line.isEmpty())
            files.append(QString::fromLocal8Bit(line));
    if (!result.succeeded() || files.isEmpty()) {
        fail();
        return;
    }
    m_job = new commands::CommandJob(this);
    m_job->setOutputSink([this](const QByteArray& bytes) {
        if (m_ended)
            return;
        m_bytes += bytes.size();
        // Once past mostBytes the job is stopped, and every later chunk is dropped the same way,
        // since m_bytes only grows.
        if (m_bytes > mostBytes) {
            m_job->stop();
            return;
        }
        m_terms.take(bytes);
    });
    connect(m_job, &commands::CommandJob::finished, this, &PageSource::conclude);
    m_job->start(commands::sourceCommand(files));
}

void PageSource::conclude(const commands::Result& result)
{
    m_job->deleteLater();
    if (!result.succeeded()) {
        fail();
        return;
    }
    m_terms.finish();
    m_ended = true;
    emit read(m_terms.terms());
}

void PageSource::fail()
{
    // A second failure, or one after the end, emits nothing.
    if (std::exchange(m_ended, true))
        return;
    emit unread();
}

} // namespace pages::contents
