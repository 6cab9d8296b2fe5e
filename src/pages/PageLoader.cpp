#include "PageLoader.h"

#include "PageArea.h"

#include <QElapsedTimer>
#include <QTimer>

namespace pages
{

namespace
{

// The GUI thread puts text into the page for this long at most before it serves other events.
constexpr qint64 sliceNs = 12'000'000;
// Text goes in by whole lines, this many characters at a time at most where lines allow.
constexpr qsizetype charactersAtOnce = 32 * 1024;

// The first lines of piece, about `most` characters, taken out of it.
Page takeFirstLines(Page& piece, qsizetype most)
{
    const qsizetype end = piece.text.lastIndexOf(QLatin1Char('\n'), most - 1) + 1;
    if (end == 0 || end == piece.text.size())
        return std::exchange(piece, {});
    Page first{piece.text.first(end), {}};
    piece.text.remove(0, end);
    // Runs never cross a line end.
    auto rest = std::find_if(piece.emphasis.begin(), piece.emphasis.end(),
                             [end](const EmphasisRun& run) { return run.start >= end; });
    first.emphasis.assign(piece.emphasis.begin(), rest);
    piece.emphasis.erase(piece.emphasis.begin(), rest);
    for (EmphasisRun& run : piece.emphasis)
        run.start -= int(end);
    return first;
}

} // namespace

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
    if (piece.text.isEmpty())
        return;
    m_waiting.push_back(std::move(piece));
    if (m_waiting.size() == 1)
        putSlice();
}

// Text goes into the page in slices between events, so the window answers at any page size
// and the first screenful is painted as soon as it is there.
void PageLoader::putSlice()
{
    if (!m_area)
        return;
    QElapsedTimer slice;
    slice.start();
    while (!m_waiting.empty() && slice.nsecsElapsed() < sliceNs) {
        if (!m_shown) {
            m_area->beginPage();
            m_shown = true;
        }
        const Page lines = takeFirstLines(m_waiting.front(), charactersAtOnce);
        if (m_waiting.front().text.isEmpty())
            m_waiting.pop_front();
        m_area->appendToPage(lines);
    }
    if (!m_waiting.empty())
        QTimer::singleShot(0, this, &PageLoader::putSlice);
    else if (m_outcome)
        end();
}

void PageLoader::conclude(const commands::Outcome& outcome)
{
    m_outcome = outcome;
    // A crash makes what arrived no page: the earlier one comes back.
    if (!outcome.started || outcome.crashed) {
        m_waiting.clear();
        end();
        return;
    }
    if (!m_errorLine.isEmpty())
        m_decoder.insertLinesAtNextLineEnd(QString::fromLocal8Bit(m_errorLine));
    if (!m_shown && m_area) {
        m_area->beginPage(); // an empty page is a page too
        m_shown = true;
    }
    const bool idle = m_waiting.empty();
    show(m_decoder.finish());
    if (idle && m_waiting.empty())
        end();
}

void PageLoader::end()
{
    if (m_area)
        m_area->endPage(m_outcome->started && !m_outcome->crashed);
    emit finished(*m_outcome);
}

} // namespace pages
