#include "PageArea.h"

#include "LongLines.h"
#include "MatchSteps.h"
#include "PageFormats.h"

#include <QMimeData>
#include <QTextBlock>

namespace
{

// Blocks are joined by paragraph separators in the document's raw text.
QString withLineEnds(QString text)
{
    return text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

} // namespace

PageArea::PageArea(QWidget* parent) : QPlainTextEdit(parent)
{
    new pages::PageFormats(this, document());
    new pages::LongLines(document());
    new pages::MatchSteps(this);
}

QFont PageArea::fixedPitch(QFont themeFont)
{
    if (!QFontInfo(themeFont).fixedPitch()) {
        themeFont.setFamilies({QStringLiteral("monospace"), QStringLiteral("DejaVu Sans Mono"),
                               QStringLiteral("Liberation Mono")});
        themeFont.setStyleHint(QFont::TypeWriter);
        themeFont.setFixedPitch(true);
    }
    return themeFont;
}

QString PageArea::text() const
{
    return pages::LongLines::of(document())->pageText(withLineEnds(document()->toRawText()), 0);
}

void PageArea::showPage(const pages::Page& page)
{
    beginPage();
    appendToPage(page);
    endPage(true);
}

void PageArea::beginPage()
{
    endPage(true);
    emit pageReplaced();
    // The earlier page stays aside until the new one is known to be good.
    m_earlier = document();
    m_earlier->setParent(this);
    auto* page = new QTextDocument(this);
    page->setDocumentLayout(new QPlainTextDocumentLayout(page));
    page->setDefaultFont(font());
    page->setUndoRedoEnabled(false);
    new pages::PageFormats(this, page);
    new pages::LongLines(page);
    setDocument(page);
}

void PageArea::appendToPage(const pages::Page& piece)
{
    auto* lines = pages::LongLines::of(document());
    const int start = lines->pageLength();
    lines->append(piece.text);
    auto* formats = pages::PageFormats::of(this);
    if (lines->anyBroken()) {
        std::vector<pages::EmphasisRun> runs;
        runs.reserve(piece.emphasis.size());
        for (const pages::EmphasisRun& run : piece.emphasis) {
            const int from = lines->toDocument(start + run.start);
            runs.push_back({from, lines->toDocument(start + run.end()) - from, run.emphasis});
        }
        formats->addEmphasis(runs, 0);
    } else {
        formats->addEmphasis(piece.emphasis, start);
    }
    if (start == 0)
        moveCursor(QTextCursor::Start); // the text went in where the cursor was: the end
}

void PageArea::endPage(bool keep)
{
    if (!m_earlier)
        return;
    QTextDocument* dropped = document();
    if (keep) {
        dropped = m_earlier;
        document()->setUndoRedoEnabled(true);
    } else {
        emit pageReplaced();
        setDocument(m_earlier);
    }
    m_earlier.clear();
    delete dropped;
}

QMimeData* PageArea::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(
        pages::LongLines::of(document())
            ->pageText(withLineEnds(textCursor().selectedText()), textCursor().selectionStart()));
    return data;
}
