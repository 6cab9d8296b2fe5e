#include "PageLoader.h"

#include "EarlyStart.h"
#include "pages/text/PageArea.h"
#include "pages/text/PageBlocks.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>
#include <utility>

namespace pages::view
{

namespace
{

// The GUI thread puts text into the page for this long at most before it serves other events.
constexpr qint64 sliceNs = 12'000'000;
// Text goes in this many characters, or lines, at a time at most: the document's layout works
// per line and per block, which costs more than the characters. Each piece also has the text
// area lay out its last screen again for the scroll bar, so pieces are not made smaller.
constexpr qsizetype charactersAtOnce = 32 * 1024;
constexpr int linesAtOnce = 1600;
// Lines of man's error output read within this time of a warning's first line are that warning
// (tbl writes the two lines of its warnings a millisecond apart), and so are lines that continue
// it (indented ones, and the line after one that ends with a colon). The page after a warning
// waits this long at most, but for a line that a colon announces.
constexpr int warningGraceMs = 20;

// What man wrote is a page when man ended by itself: a complaint for an unknown page is one.
bool shownWhole(const commands::Result& result)
{
    using Ending = commands::Result::Ending;
    return result.ending == Ending::Finished || result.ending == Ending::Failed;
}

// Its last line ends with a colon: what it is about follows on the next line.
bool announcesMore(const QByteArray& lines)
{
    return lines.endsWith(":\n") || lines.endsWith(":\r\n");
}

bool continuesWarning(const QByteArray& lines)
{
    return lines.startsWith(' ') || lines.startsWith('\t');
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
    : QObject(parent), m_area(area), m_placement(placement), m_job(takeEarly(command, this))
{
    m_clock.start();
    m_warningGrace.setSingleShot(true);
    m_warningGrace.setInterval(warningGraceMs);
    connect(&m_warningGrace, &QTimer::timeout, this, [this] {
        if (m_lastWarning && !announcesMore(m_arrived[*m_lastWarning].bytes))
            closeWarning();
    });
    const bool started = m_job;
    if (!started)
        m_job = new commands::CommandJob(this);
    m_job->setOutputSink([this](const QByteArray& bytes) { takeOutput(bytes); });
    m_job->setErrorSink([this](const QByteArray& bytes) { takeErrorOutput(bytes); });
    connect(m_job, &commands::CommandJob::finished, this, &PageLoader::conclude);
    if (!started)
        m_job->start(command);
}

PageLoader::~PageLoader()
{
    // Stopped: what arrived stays, unless it was still behind the page shown.
    if (m_area && !m_ended)
        m_area->endPage(m_placement == text::PageArea::Placement::InFront);
}

// Past mostOutput(), the rest of bytes is dropped and man is stopped.
void PageLoader::keepWithinBound(QByteArray& bytes)
{
    m_received += bytes.size();
    if (m_received <= s_mostOutput)
        return;
    bytes.chop(m_received - s_mostOutput);
    m_received = s_mostOutput;
    m_cut = true;
    // Not from inside the job's own reading.
    QMetaObject::invokeMethod(m_job, &commands::CommandJob::stop, Qt::QueuedConnection);
}

void PageLoader::takeOutput(const QByteArray& bytes)
{
    if (m_ended || m_cut)
        return;
    QByteArray kept = bytes;
    keepWithinBound(kept);
    if (!kept.isEmpty())
        m_arrived.push_back({std::move(kept)});
    putSoon();
}

// Warnings go in between two lines of the page, never into the middle of a letter.
void PageLoader::takeErrorOutput(const QByteArray& bytes)
{
    if (m_ended || m_cut)
        return;
    QByteArray kept = bytes;
    keepWithinBound(kept);
    const qsizetype lineEnd = kept.lastIndexOf('\n'); // only the bytes not looked at yet
    if (lineEnd < 0) {
        m_errorLine += kept;
        return;
    }
    takeWarning(m_errorLine + kept.first(lineEnd + 1));
    m_errorLine = kept.sliced(lineEnd + 1);
}

// Lines of a warning stay together: the page after a warning waits until no line of it can
// follow any more, and a line that continues it joins it as long as it is not in the page yet.
void PageLoader::takeWarning(const QByteArray& lines)
{
    const qint64 now = m_clock.elapsed();
    if (m_lastWarning) {
        Arrival& last = m_arrived[*m_lastWarning];
        const bool young = now - last.readAtMs < warningGraceMs;
        if ((last.open && (young || announcesMore(last.bytes))) || continuesWarning(lines)) {
            last.bytes += lines;
            if (!young && !announcesMore(last.bytes))
                closeWarning();
            return;
        }
        closeWarning();
    }
    m_arrived.push_back({lines, true, true, now});
    m_lastWarning = m_arrived.size() - 1;
    m_warningGrace.start();
}

void PageLoader::closeWarning()
{
    if (!m_lastWarning || !m_arrived[*m_lastWarning].open)
        return;
    m_arrived[*m_lastWarning].open = false;
    m_warningGrace.stop();
    putSoon();
}

bool PageLoader::canDecode() const
{
    return !m_arrived.empty() && !m_arrived.front().open;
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
    if (!m_area || m_ended)
        return;
    QElapsedTimer slice;
    slice.start();
    while (slice.nsecsElapsed() < sliceNs && (!m_waiting.empty() || canDecode())) {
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
        show(m_decoder.finish());
        m_decoderFinished = true;
        if (!m_shown) {
            m_area->beginPage(m_placement); // an empty page is a page too
            m_shown = true;
        }
    }
    if (!m_waiting.empty() || canDecode()) {
        m_sliceDue = true;
        QTimer::singleShot(0, this, &PageLoader::putSlice);
    } else if (m_decoderFinished) {
        end();
    }
}

void PageLoader::decodeSome()
{
    Arrival& arrival = m_arrived.front();
    const QByteArrayView rest = QByteArrayView(arrival.bytes).sliced(arrival.taken);
    if (arrival.error) {
        m_decoder.insertLinesAtNextLineEnd(QString::fromLocal8Bit(rest));
    } else {
        // A large read goes in by parts, each looked at once.
        const QByteArrayView part = rest.first(std::min(rest.size(), charactersAtOnce));
        m_decoder.feed(part);
        arrival.taken += part.size();
    }
    if (arrival.error || arrival.taken == arrival.bytes.size()) {
        m_arrived.pop_front();
        if (m_lastWarning && (*m_lastWarning)-- == 0)
            m_lastWarning.reset(); // in the page now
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
    if (m_ended)
        return;
    m_result = result;
    closeWarning();
    // The last of man's error output goes in after the page, a line of its own before a note.
    if (!m_errorLine.isEmpty())
        m_arrived.push_back({std::exchange(m_errorLine, {}) + (m_cut ? "\n" : ""), true});
    if (m_cut) {
        m_arrived.push_back({tr("Tarvelle: the page is larger than %1; it is shown up to here.\n")
                                 .arg(QLocale::system().formattedDataSize(
                                     s_mostOutput, 0, QLocale::DataSizeSIFormat))
                                 .toLocal8Bit(),
                             true});
    } else if (!shownWhole(result)) {
        // A crash makes what arrived no page: the earlier one comes back.
        m_waiting.clear();
        m_arrived.clear();
        m_lastWarning.reset();
        end();
        return;
    }
    putSoon();
}

void PageLoader::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_warningGrace.stop();
    if (m_area)
        m_area->endPage(m_cut || shownWhole(*m_result));
    emit finished(*m_result);
}

} // namespace pages::view
