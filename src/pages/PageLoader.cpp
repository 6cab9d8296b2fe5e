#include "PageLoader.h"

#include "PageArea.h"

namespace pages
{

PageLoader::PageLoader(PageArea* area, const commands::Command& command, QObject* parent)
    : QObject(parent), m_area(area), m_job(new commands::CommandJob(this))
{
    m_job->setOutputSink([this](const QByteArray& bytes) { takeOutput(bytes); });
    m_job->setErrorSink([this](const QByteArray& bytes) { takeErrorOutput(bytes); });
    connect(m_job, &commands::CommandJob::finished, this, &PageLoader::conclude);
    m_job->start(command);
}

PageLoader::~PageLoader()
{
    // Stopped: what arrived stays.
    if (m_area)
        m_area->endPage(true);
}

void PageLoader::takeOutput(const QByteArray& bytes)
{
    m_decoder.feed(bytes);
    show(m_decoder.takeLines());
}

// Warnings go in between two lines of the page, never into the middle of a letter.
void PageLoader::takeErrorOutput(const QByteArray& bytes)
{
    m_errorLine += bytes;
    const qsizetype lineEnd = m_errorLine.lastIndexOf('\n');
    if (lineEnd < 0)
        return;
    m_decoder.insertLinesAtNextLineEnd(QString::fromLocal8Bit(m_errorLine.first(lineEnd + 1)));
    m_errorLine.remove(0, lineEnd + 1);
    show(m_decoder.takeLines());
}

void PageLoader::show(Page piece)
{
    if (piece.text.isEmpty() || !m_area)
        return;
    if (!m_shown) {
        m_area->beginPage();
        m_shown = true;
    }
    m_area->appendToPage(piece);
}

void PageLoader::conclude(const commands::Outcome& outcome)
{
    if (outcome.started && !outcome.crashed) {
        if (!m_errorLine.isEmpty())
            m_decoder.insertLinesAtNextLineEnd(QString::fromLocal8Bit(m_errorLine));
        Page rest = m_decoder.finish();
        if (!m_shown && m_area) {
            m_area->beginPage(); // an empty page is a page too
            m_shown = true;
        }
        show(std::move(rest));
    }
    // A crash makes what arrived no page: the earlier one comes back.
    if (m_area)
        m_area->endPage(outcome.started && !outcome.crashed);
    emit finished(outcome);
}

} // namespace pages
