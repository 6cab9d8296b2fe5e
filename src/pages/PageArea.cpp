#include "PageArea.h"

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
    return withLineEnds(document()->toRawText());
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
    setDocument(page);
}

void PageArea::appendToPage(const pages::Page& piece)
{
    const int offset = document()->characterCount() - 1;
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(piece.text);
    pages::PageFormats::of(this)->addEmphasis(piece.emphasis, offset);
    if (offset == 0)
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
    data->setText(withLineEnds(textCursor().selectedText()));
    return data;
}
