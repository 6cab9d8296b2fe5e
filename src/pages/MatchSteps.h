#pragma once

#include <QObject>

class QPlainTextEdit;

namespace pages
{

// F3 and Shift+F3 anywhere in the page's window select the next and the previous coloured match
// of the last search, going round at the ends. Matches that touch are one coloured run, and are
// stepped over as one.
class MatchSteps : public QObject
{
    Q_OBJECT
  public:
    explicit MatchSteps(QPlainTextEdit* area);

    void step(bool forward);

  private:
    QPlainTextEdit* m_area;
};

} // namespace pages
