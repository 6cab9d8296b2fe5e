#pragma once

#include "commands/CommandJob.h"
#include "pages/text/PageArea.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

namespace pages::view
{

class PageLoader;

// Runs each View of a text area from its start to its end: one at a time, the newer one
// winning; the earlier page kept until the new one's first text, with a notice when it is slow
// to come; the scroll position put back once a page viewed before is whole; and the page laid
// out again behind the one shown when other columns fit.
class PageViewer : public QObject
{
    Q_OBJECT
  public:
    // Its parent outlives the area, or is the area's window: a View ending as the area goes
    // would write into a text area half destroyed.
    PageViewer(text::PageArea* area, QObject* parent);

    // Views the page the words name; man is given manWords (a file for a page of the program's
    // own). Scrolls to `scroll` once the page is whole.
    void start(const QString& words, const QString& manWords, std::optional<int> scroll);
    // Whether a View is still putting its page into the text area.
    bool viewing() const { return !m_view.isNull(); }
    // Stops the running View; the text area keeps what had arrived. Returns its lines shown.
    int stop();
    // Runs work now, or once the page has arrived when a View is still running.
    void whenComplete(const std::function<void()>& work);
    // The words of the page viewed last, whole or on its way.
    const QString& words() const { return m_shownWords; }
    // Whether the page these words name is shown whole, from a View that was neither stopped
    // nor failed.
    bool shownWhole(const QString& words) const { return m_shownWidth && m_shownWords == words; }
    // The width man is asked to lay pages out for, when fewer columns than man's own fit in the
    // text area and the user has not chosen one; 0 otherwise.
    int manWidth() const;
    // Lays the page shown out again, behind it, when other columns fit than it was laid out for.
    void relayout();
    // The same a moment later: sizes and fonts change in runs.
    void relayoutSoon() { m_relayoutSoon.start(); }

  signals:
    void started();
    // A View has put the whole page into the text area (a page man does not know included).
    void pageShown();
    // man crashed or could not be started; the earlier page is back.
    void failed(const commands::Result& result);
    // A View has ended: done, failed or stopped.
    void ended();

  private:
    void finished(const commands::Result& result);
    // Takes back the notice that a page is coming.
    void endOpening();

    QPointer<text::PageArea> m_area;
    QPointer<PageLoader> m_view;
    std::optional<int> m_scrollToRestore;
    // The page viewed last and man's words for it; the width man laid it out for (0: man's
    // own) once it is shown whole, none after a View that was stopped or failed.
    QString m_shownWords;
    QString m_shownManWords;
    std::optional<int> m_shownWidth;
    int m_viewWidth = 0;
    QPointer<PageLoader> m_relayout;
    QTimer m_relayoutSoon;
};

} // namespace pages::view
