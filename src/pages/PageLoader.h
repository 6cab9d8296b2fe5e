#pragma once

#include "PageDecoder.h"
#include "commands/CommandJob.h"

#include <QObject>
#include <QPointer>
#include <deque>
#include <optional>

class PageArea;

namespace pages
{

// One View on its way: man's page goes into the text area as man writes it, so the top of a
// long page is there to read long before the end. Deleting the loader stops man, and nothing
// more of its output appears.
class PageLoader : public QObject
{
    Q_OBJECT
  public:
    PageLoader(PageArea* area, const commands::Command& command, QObject* parent);
    ~PageLoader() override;

    // Whether any of man's output has been shown yet.
    bool hasShownOutput() const { return m_shown; }

  signals:
    // man has ended; the page is whole when the outcome tells that man ended normally.
    void finished(const commands::Outcome& outcome);

  private:
    void takeOutput(const QByteArray& bytes);
    void takeErrorOutput(const QByteArray& bytes);
    void putSoon();
    void putSlice();
    void decodeSome();
    void show(Page piece);
    Page takeWaiting(qsizetype most);
    void conclude(const commands::Outcome& outcome);
    void end();

    QPointer<PageArea> m_area;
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
    // man's end, known before the last of its page is in the text area.
    std::optional<commands::Outcome> m_outcome;
};

} // namespace pages
