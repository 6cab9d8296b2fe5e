#include "PageArea.h"

#include "MatchCount.h"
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
    new pages::PageFormats(this);
    new pages::MatchSteps(this);
    new pages::MatchCount(this);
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
    setPlainText(page.text);
    pages::PageFormats::of(this)->setEmphasis(page.emphasis);
}

QMimeData* PageArea::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(withLineEnds(textCursor().selectedText()));
    return data;
}
