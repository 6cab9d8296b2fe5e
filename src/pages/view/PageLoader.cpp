#include "PageLoader.h"

#include "pages/text/PageArea.h"
#include "pages/text/PageBlocks.h"

#include <QElapsedTimer>
#include <QTimer>

namespace pages::view
{

namespace
{

// The GUI thread puts text into the page for this long at most before it serves other events.
constexpr qint64 sliceNs = 12'000'000;
// Text goes in this many characters, or lines, at a time at most: the document's layout works
// per line and per block, which costs more than the characters.
constexpr qsizetype charactersAtOnce = 8 * 1024;
constexpr int linesAtOnce = 400;

// What man wrote is a page when man ended by itself: a complaint for an unknown page is one.
bool shownWhole(const commands::Result& result)
{
    using Ending = commands::Result::Ending;
    return result.ending == Ending::Finished || result.ending == Ending::Failed;
}

} // namespace

// Puts the next part of the first waiting piece into the page, `most` characters or linesAtOnce
// lines at most: whole lines where there are any, else a part of one very long line. The piece
// itself is not moved: a line of megabytes goes in by thousands of parts.
void PageLoader::putWaiting(qsizetype most)
{
    Waiting& waiting = m_waiting.front();
    const QString& text = waiting.page.text;
    const auto& runs = waiting.page.emphasis;
    const qsizetype from = waiting.from;
    qsizetype end = text.size();
    const qsizetype last = std::min(end, from + most);
    qsizetype lineEnd = -1;
    int lines = 0;
    for (qsizetype at = from; at < last && lines < linesAtOnce; ++at)
        if (text[at] == QLatin1Char('\n')) {
            lineEnd = at;
            ++lines;
        }
    if (lineEnd >= 0 && (last < end || lines == linesAtOnce))
        end = lineEnd + 1;
    else if (last < end) { // a part of a line, no longer than a block of the document
        const qsizetype cut = from + std::min(most, qsizetype(text::PageBlocks::blockLength));
        end = text[cut].isLowSurrogate() ? cut - 1 : cut;
    }
    std::vector<EmphasisRun> emphasis;
    for (; waiting.run < runs.size() && runs[waiting.run].start < end; ++waiting.run) {
        const EmphasisRun& run = runs[waiting.run];
        const int start = std::max(run.start, int(from));
        emphasis.push_back(
            {start - int(from), std::min(run.end(), int(end)) - start, run.emphasis});
        if (run.end() > end)
            break; // goes on in the next part
    }
    m_area->appendToPage(QStringView(text).sliced(from, end - from), emphasis);
    if (end > lineEnd) // every line end counted went in
        m_linesShown += lines;
    waiting.from = end;
    if (end == text.size())
        m_waiting.pop_front();
}

PageLoader::PageLoader(text::PageArea* area, const commands::Command& command, QObject* parent,
                       text::PageArea::Placement placement)
    : QObject(parent), m_area(area), m_placement(placement), m_job(new commands::CommandJob(this))
{
    m_job->setOutputSink([this](const QByteArray& bytes) { takeOutput(bytes); });
    m_job->setErrorSink([this](const QByteArray& bytes) { takeErrorOutput(bytes); });
    connect(m_job, &commands::CommandJob::finished, this, &PageLoader::conclude);
    m_job->start(command);
}

PageLoader::~PageLoader()
{
    // Stopped: what arrived stays, unless it was still behind the page shown.
    if (m_area)
        m_area->endPage(m_placement == text::PageArea::Placement::InFront);
}

void PageLoader::takeOutput(const QByteArray& bytes)
{
    m_arrived.push_back({bytes, false});
    putSoon();
}

// Warnings go in between two lines of the page, never into the middle of a letter.
void PageLoader::takeErrorOutput(const QByteArray& bytes)
{
    m_errorLine += bytes;
    const qsizetype lineEnd = m_errorLine.lastIndexOf('\n');
    if (lineEnd < 0)
        return;
    m_arrived.push_back({m_errorLine.first(lineEnd + 1), true});
    m_errorLine.remove(0, lineEnd + 1);
    putSoon();
}

void PageLoader::putSoon()
{
    if (!m_sliceDue)
        putSlice();
}

// man's output is decoded and put into the page in slices between events, so the window
// answers at any page size and the first screenful is painted as soon as it is there. What
// man writes faster than that waits as bytes, half the size of decoded text.
void PageLoader::putSlice()
{
    m_sliceDue = false;
    if (!m_area)
        return;
    QElapsedTimer slice;
    slice.start();
    while (slice.nsecsElapsed() < sliceNs && (!m_waiting.empty() || !m_arrived.empty())) {
        if (m_waiting.empty()) {
            decodeSome();
            continue;
        }
        if (!m_shown) {
            m_area->beginPage(m_placement);
            m_shown = true;
        }
        putWaiting(charactersAtOnce);
    }
    if (m_waiting.empty() && m_arrived.empty() && m_result && !m_decoderFinished) {
        if (!m_errorLine.isEmpty())
            m_decoder.insertLinesAtNextLineEnd(QString::fromLocal8Bit(m_errorLine));
        show(m_decoder.finish());
        m_decoderFinished = true;
        if (!m_shown) {
            m_area->beginPage(m_placement); // an empty page is a page too
            m_shown = true;
        }
    }
    if (!m_waiting.empty() || !m_arrived.empty()) {
        m_sliceDue = true;
        QTimer::singleShot(0, this, &PageLoader::putSlice);
    } else if (m_decoderFinished) {
        end();
    }
}

void PageLoader::decodeSome()
{
    Arrival& arrival = m_arrived.front();
    if (arrival.error) {
        m_decoder.insertLinesAtNextLineEnd(QString::fromLocal8Bit(arrival.bytes));
        m_arrived.pop_front();
    } else if (arrival.bytes.size() <= charactersAtOnce) {
        m_decoder.feed(arrival.bytes);
        m_arrived.pop_front();
    } else {
        m_decoder.feed(arrival.bytes.first(charactersAtOnce));
        arrival.bytes.remove(0, charactersAtOnce);
    }
    show(m_decoder.takeLines());
}

void PageLoader::show(Page piece)
{
    if (!piece.text.isEmpty())
        m_waiting.push_back({std::move(piece)});
}

void PageLoader::conclude(const commands::Result& result)
{
    m_result = result;
    // A crash makes what arrived no page: the earlier one comes back.
    if (!shownWhole(result)) {
        m_waiting.clear();
        m_arrived.clear();
        end();
        return;
    }
    putSoon();
}

void PageLoader::end()
{
    if (m_area)
        m_area->endPage(shownWhole(*m_result));
    emit finished(*m_result);
}

} // namespace pages::view
