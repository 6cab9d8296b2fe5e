#pragma once

#include "PageDecoder.h"

#include <QPlainTextEdit>

// The text area that shows a page. Its text is the page's characters exactly: QPlainTextEdit's
// own plain text turns no-break spaces into blanks, which would change what is printed, copied
// and searched.
class PageArea : public QPlainTextEdit
{
    Q_OBJECT
  public:
    explicit PageArea(QWidget* parent = nullptr);

    // The theme's fixed-pitch font, or a monospace family where the theme names a proportional
    // one: man's columns need letters of one width.
    static QFont fixedPitch(QFont themeFont);

    QString text() const;
    void showPage(const pages::Page& page);

  protected:
    QMimeData* createMimeDataFromSelection() const override;
};
