#pragma once

#include "TextSearch.h"

#include <QObject>

namespace find::fulltext
{

// Views a page found in the main window and, once the page is there, colours the matches in
// it as Find does and selects the one found; F3 and Shift+F3 step through the others. The page
// is searched as shown, so the match is where the reader sees it, whatever width man laid it
// out for. A page that defines the words opens at the definition.
class HitView : public QObject
{
    Q_OBJECT
  public:
    // The newest replaces any earlier one still waiting for its page.
    static HitView* show(const Hit& hit, const Pattern& pattern);

  signals:
    // The page is shown and its matches coloured; found tells whether it still holds one.
    void selected(bool found);

  private:
    HitView(QObject* window, const Pattern& pattern, int match);
    void pageComplete();

    Pattern m_pattern;
    int m_match;
    bool m_shown = false;
};

} // namespace find::fulltext
