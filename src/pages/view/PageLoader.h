#pragma once

#include "PageDecoder.h"
#include "commands/CommandJob.h"
#include "pages/text/PageArea.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <optional>

namespace pages::view
{

// One View on its way: man's page goes into the text area as man writes it, so the top of a
// long page is there to read long before the end. Deleting the loader stops man, and nothing
// more of its output appears: what arrived stays, but for a page laid out behind the one shown.
// Once the View has ended, nothing of it runs any more.
class PageLoader : public QObject
{
    Q_OBJECT
  public:
    // More of man's output than any real page (the largest installed ones are about 1 MB): the
    // View stops there, and the page says so at its end. Tests set a smaller bound.
    static qsizetype mostOutput() { return s_mostOutput; }
    static void setMostOutput(qsizetype bytes) { s_mostOutput = bytes; }

    PageLoader(text::PageArea* area, const commands::Command& command, QObject* parent,
               text::PageArea::Placement placement = text::PageArea::Placement::InFront);
    ~PageLoader() override;

    // Whole lines of the page in the text area so far.
    int linesShown() const { return m_linesShown; }

  signals:
    // The View has ended, once. The page is kept when man finished or failed, or when the View
    // stopped man at mostOutput() (the result then tells Stopped); when man crashed or could not
    // start, the earlier page is back.
    void finished(const commands::Result& result);

  private:
    // man's output or error output as read, in the order read, not yet decoded.
    struct Arrival {
        QByteArray bytes;
        bool error = false;
        // A warning that lines read soon after may still join: nothing after it is decoded yet.
        bool open = false;
        qint64 readAtMs = 0; // of a warning's first line
        qsizetype taken = 0; // bytes of it already decoded
    };
    // Decoded, not yet in the text area from `from` on.
    struct Waiting {
        Page page;
        qsizetype from = 0;
        std::size_t run = 0; // the first run not wholly in the text area
    };

    void takeOutput(const QByteArray& bytes);
    void takeErrorOutput(const QByteArray& bytes);
    void takeWarning(const QByteArray& lines);
    void closeWarning();
    void keepWithinBound(QByteArray& bytes);
    bool canDecode() const;
    void putSoon();
    void putSlice();
    void decodeSome();
    void show(Page piece);
    void putWaiting(qsizetype most);
    void conclude(const commands::Result& result);
    void end();

    QPointer<text::PageArea> m_area;
    text::PageArea::Placement m_placement;
    commands::CommandJob* m_job;
    PageDecoder m_decoder;
    // man's error output since its last line end.
    QByteArray m_errorLine;
    bool m_shown = false;
    std::deque<Arrival> m_arrived;
    // Where the last warning read stands in m_arrived, while it is there.
    std::optional<std::size_t> m_lastWarning;
    QElapsedTimer m_clock;
    QTimer m_warningGrace;
    std::deque<Waiting> m_waiting;
    qsizetype m_received = 0;
    bool m_cut = false;
    bool m_sliceDue = false;
    bool m_decoderFinished = false;
    int m_linesShown = 0;
    bool m_ended = false;
    // man's end, known before the last of its page is in the text area.
    std::optional<commands::Result> m_result;

    static inline qsizetype s_mostOutput = 100'000'000;
};

} // namespace pages::view
