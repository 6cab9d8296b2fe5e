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
    // A notice that stays until the reader acts: a key, a click or the wheel, anywhere.
    void hold(const QString& text);
    // A notice that stays until it is ended ("Opening printf(3)…"), or another is told.
    void showUntilEnded(const QString& text);
    void end();
    // How long a notice stays; the tests' own is shorter.
    static void setShownMs(int ms);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit PageNotice(QPlainTextEdit* area);
    void show(const QString& text);
    void placeInCorner();

    QPlainTextEdit* m_area;
    QPropertyAnimation* m_fading;
    bool m_held = false;
    bool m_untilEnded = false;
};

} // namespace pages::text
