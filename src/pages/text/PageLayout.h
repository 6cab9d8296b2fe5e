#pragma once

#include <QPlainTextDocumentLayout>
#include <functional>

class QPlainTextEdit;

namespace pages::text
{

// The layout of a page in the text area. Text added below the screen changes nothing on it but
// the page's length: the area hears only of the new size, where it would otherwise paint the
// whole screen again for every piece of a page that arrives (a third of the window's work while
// a large page came in).
class PageLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT
  public:
    PageLayout(QTextDocument* document, QPlainTextEdit* area); // owned by document

    // Runs work, whose changes to the layout are all on their way to the screen in the paint
    // about to happen (formats set on the blocks it paints): the area is asked for no paint
    // after it, unless the page's height changed.
    void withoutRepaint(const std::function<void()>& work);

  protected:
    void documentChanged(int from, int removed, int added) override;

  private:
    QPlainTextEdit* m_area;
};

// How many lines of its page area shows, a line partly shown counted as shown.
int linesShown(const QPlainTextEdit* area);
// Whether a position of the page shown in area lies below the screen.
bool belowScreen(const QPlainTextEdit* area, int position);

} // namespace pages::text
