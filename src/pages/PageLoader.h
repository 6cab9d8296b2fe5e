#pragma once

#include "PageDecoder.h"
#include "commands/CommandJob.h"

#include <QObject>
#include <QPointer>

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
    void show(Page piece);
    void conclude(const commands::Outcome& outcome);

    QPointer<PageArea> m_area;
    commands::CommandJob* m_job;
    PageDecoder m_decoder;
    // man's error output since its last line end.
    QByteArray m_errorLine;
    bool m_shown = false;
};

} // namespace pages
