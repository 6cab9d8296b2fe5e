#pragma once

#include <QObject>

namespace pages::text
{
class PageArea;
}

namespace find
{

// F3 and Shift+F3 anywhere in the page's window select the next and the previous coloured match
// of the last search, going round at the ends. Matches that touch are one coloured run, and are
// stepped over as one.
class MatchSteps : public QObject
{
    Q_OBJECT
  public:
    // The area's steps, made with its first search.
    static MatchSteps* of(pages::text::PageArea* area);

    void step(bool forward);

  private:
    explicit MatchSteps(pages::text::PageArea* area);

    pages::text::PageArea* m_area;
};

} // namespace find
