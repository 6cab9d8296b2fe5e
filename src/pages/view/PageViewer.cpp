#include "PageViewer.h"

#include "PageLoader.h"
#include "commands/CommandLines.h"
#include "pages/contents/PageOutline.h"
#include "pages/text/PageNotice.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScrollBar>
#include <memory>

namespace pages::view
{

using text::PageArea;

namespace
{

// The man page's columns need at least this many; fewer and man is asked to lay it out narrower,
// but never narrower than the least width.
constexpr int manColumns = 80;
constexpr int leastColumns = 40;
constexpr int relayoutAfterMs = 300;
// A page on the screen sooner than this needs no notice that it is coming.
constexpr int openingNoticeAfterMs = 150;

// "3 printf" is printf(3); other words are shown as they are.
QString caption(const QString& words)
{
    static const QRegularExpression section(QStringLiteral("^[1-9n][A-Za-z0-9]*$"));
    const QStringList parts = commands::pageWords(words);
    if (parts.size() == 2 && section.match(parts[0]).hasMatch())
        return parts[1] + QLatin1Char('(') + parts[0] + QLatin1Char(')');
    return parts.join(QLatin1Char(' '));
}

} // namespace

PageViewer::PageViewer(PageArea* area, QObject* parent) : QObject(parent), m_area(area)
{
    m_relayoutSoon.setSingleShot(true);
    m_relayoutSoon.setInterval(relayoutAfterMs);
    connect(&m_relayoutSoon, &QTimer::timeout, this, &PageViewer::relayout);
}

void PageViewer::start(const QString& words, const QString& manWords, std::optional<int> scroll)
{
    stop();            // one View at a time: the newer one wins
    delete m_relayout; // the page it lays out again is going
    m_scrollToRestore = scroll;
    m_shownWords = words;
    m_shownManWords = manWords;
    m_shownWidth.reset();
    m_viewWidth = manWidth();
    auto* loader = new PageLoader(m_area, commands::pageCommand(manWords, m_viewWidth), this);
    m_view = loader;
    m_area->setArriving(true);
    connect(loader, &PageLoader::finished, this, &PageViewer::finished);
    emit started();

    // The earlier page stays until the new one's first text: meanwhile a notice tells what comes.
    auto* opening = new QTimer(loader);
    opening->setSingleShot(true);
    connect(opening, &QTimer::timeout, this, [this, words] {
        text::PageNotice::of(m_area)->showUntilEnded(
            QCoreApplication::translate("pages::mainWindow", "Opening %1\u2026")
                .arg(caption(words)));
    });
    connect(m_area, &PageArea::appended, opening, [this, opening] {
        opening->stop();
        opening->deleteLater();
        endOpening();
    });
    opening->start(openingNoticeAfterMs);
}

void PageViewer::endOpening()
{
    if (auto* notice = m_area->findChild<text::PageNotice*>(QString(), Qt::FindDirectChildrenOnly))
        notice->end();
}

int PageViewer::stop()
{
    if (m_view.isNull())
        return 0;
    const int lines = m_view->linesShown();
    delete m_view;
    m_area->setArriving(false);
    endOpening();
    emit ended();
    return lines;
}

void PageViewer::finished(const commands::Result& result)
{
    m_view->deleteLater();
    m_view.clear();
    m_area->setArriving(false);
    endOpening();
    // A page man does not know is no failure here: its complaint is shown as the page.
    using Ending = commands::Result::Ending;
    if (result.ending == Ending::NotStarted || result.ending == Ending::Crashed) {
        emit ended();
        emit failed(result);
        return;
    }
    if (m_scrollToRestore)
        m_area->verticalScrollBar()->setValue(*m_scrollToRestore);
    if (result.ending == Ending::Finished)
        m_shownWidth = m_viewWidth;
    emit pageShown();
    emit ended();
}

void PageViewer::whenComplete(const std::function<void()>& work)
{
    if (!viewing()) {
        work();
        return;
    }
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(this, &PageViewer::ended, this, [once, work] {
        disconnect(*once);
        work();
    });
}

// After a zoom or a change of the window's size, a page shown whole is laid out again by man at
// the columns that fit now, behind the page shown, and takes its place once whole. A page the
// user edited stays as it is.
void PageViewer::relayout()
{
    if (viewing() || m_relayout || !m_shownWidth || m_area->isEdited())
        return;
    const int width = manWidth();
    if (width == *m_shownWidth)
        return;
    auto* loader = new PageLoader(m_area, commands::pageCommand(m_shownManWords, width), this,
                                  PageArea::Placement::Behind);
    m_relayout = loader;
    connect(loader, &PageLoader::finished, this,
            [this, loader, width](const commands::Result& result) {
                loader->deleteLater();
                if (result.ending != commands::Result::Ending::Finished)
                    return; // the page shown stays; a later change tries again
                contents::PageOutline::of(m_area->document())->complete();
                m_shownWidth = width;
                m_relayoutSoon.start(); // the columns may have changed meanwhile
            });
}

int PageViewer::manWidth() const
{
    if (!qEnvironmentVariableIsEmpty("MANWIDTH") || !qEnvironmentVariableIsEmpty("COLUMNS"))
        return 0;
    const qreal width = m_area->viewport()->width() - 2 * m_area->document()->documentMargin();
    const int columns =
        int(width / QFontMetricsF(m_area->font()).horizontalAdvance(QLatin1Char('M')));
    return columns >= manColumns ? 0 : std::max(columns, leastColumns);
}

} // namespace pages::view
