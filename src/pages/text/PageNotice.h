#pragma once

#include <QLabel>

class QPlainTextEdit;
class QPropertyAnimation;

namespace pages::text
{

// A short notice in the page's top right corner, for a moment ("340 matches", "Stopped: 16,519
// lines shown"): the page's layout stays as it is. Screen readers are told it once, whatever has
// the focus.
class PageNotice : public QLabel
{
    Q_OBJECT
  public:
    // The area's notice, made the first time it is needed.
    static PageNotice* of(QPlainTextEdit* area);

    void tell(const QString& text);
    // A notice that stays until it is released ("Opening printf(3)…"), or another is told.
    void hold(const QString& text);
    void release();
    bool holding() const { return m_holding; }
    // How long a notice stays; the tests' own is shorter.
    static void setShownMs(int ms);

  private:
    explicit PageNotice(QPlainTextEdit* area);
    void placeInCorner();

    QPlainTextEdit* m_area;
    QPropertyAnimation* m_fading;
    bool m_holding = false;
};

} // namespace pages::text
