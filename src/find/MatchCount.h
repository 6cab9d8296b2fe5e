#pragma once

#include <QLabel>

class QPlainTextEdit;
class QPropertyAnimation;

namespace find
{

// Tells how many matches the last search found, in a corner of the page, for a moment: the page's
// layout stays as it is. Screen readers are told too.
class MatchCount : public QLabel
{
    Q_OBJECT
  public:
    // The area's count, made the first time it is needed.
    static MatchCount* of(QPlainTextEdit* area);

    void tell(int count);
    // Which match of how many is selected: "3 of 148".
    void tellPlace(int place, int count);
    // How long a count stays; the tests' own is shorter.
    static void setShownMs(int ms);

  private:
    explicit MatchCount(QPlainTextEdit* area);
    void showText(const QString& text);
    void placeInCorner();

    QPlainTextEdit* m_area;
    QPropertyAnimation* m_fading;
};

} // namespace find
