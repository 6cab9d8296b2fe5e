#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

class mainWindow;

namespace pages
{

// The pages viewed since the program started, by the words that viewed them, with Alt+Left and
// Alt+Right and the mouse's back and forward buttons to go through them. Going back views the
// page again and puts the text where it was scrolled to.
class PageHistory : public QObject
{
    Q_OBJECT
  public:
    explicit PageHistory(mainWindow* window);

    // Views a page as if its words were typed into the field and View pressed.
    void view(const QString& words);
    void back() { go(m_current - 1); }
    void forward() { go(m_current + 1); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Step {
        QString words;
        int scroll = 0;
    };

    void record(const QString& words);
    void keepScroll();
    void go(int step);
    void restoreScroll();

    mainWindow* m_window;
    std::vector<Step> m_steps;
    int m_current = -1;
    std::optional<int> m_scrollToRestore;
};

} // namespace pages
