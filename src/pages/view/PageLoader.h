#pragma once

#include "PageDecoder.h"
#include "commands/CommandJob.h"
#include "pages/text/PageArea.h"

#include <QObject>
#include <QPointer>
#include <deque>
#include <optional>

namespace pages::view
{

// One View on its way: man's page goes into the text area as man writes it, so the top of a
// long page is there to read long before the end. Deleting the loader stops man, and nothing
// more of its output appears: what arrived stays, but for a page laid out behind the one shown.
class PageLoader : public QObject
{
    Q_OBJECT
  public:
    PageLoader(text::PageArea* area, const commands::Command& command, QObject* parent,
               text::PageArea::Placement placement = text::PageArea::Placement::InFront);
    ~PageLoader() override;

    // Whole lines of the page in the text area so far.
    int linesShown() const { return m_linesShown; }

  signals:
    // man has ended; the page is whole when man finished or failed, not when it crashed.
    void finished(const commands::Result& result);

  private:
    void takeOutput(const QByteArray& bytes);
    void takeErrorOutput(const QByteArray& bytes);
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
    // man's output and error output as read, in the order read, not yet decoded.
    struct Arrival {
        QByteArray bytes;
        bool error = false;
    };
    std::deque<Arrival> m_arrived;
    // Decoded, not yet in the text area from `from` on.
    struct Waiting {
        Page page;
        qsizetype from = 0;
        std::size_t run = 0; // the first run not wholly in the text area
    };
    std::deque<Waiting> m_waiting;
    bool m_sliceDue = false;
    bool m_decoderFinished = false;
    int m_linesShown = 0;
    // man's end, known before the last of its page is in the text area.
    std::optional<commands::Result> m_result;
};

} // namespace pages::view
