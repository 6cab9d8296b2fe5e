#pragma once

#include "PageSearch.h"
#include "framework/Window.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace find
{

// The small "Search" window: a regular expression and a Find button.
class findwindow : public framework::Window
{
    Q_OBJECT
  public:
    // The open find window, or a new, empty one when none is open.
    static findwindow* instance();

    QPushButton* PushButton1() const;
    QLineEdit* Search() const;

    // Find: colours every match in the main window's page, then closes this window. The search
    // runs beside the event loop; a new press, an edit of the page or closing this window
    // abandons it.
    void PushButton1_Action();

    // Whether a search started by Find is still running, or waiting for the page.
    bool searching() const { return !m_search.isNull() || m_waitingForPage; }

  signals:
    // A search has ended and its result is shown.
    void searchEnded();

  protected:
    void Layout() override;
    void CreateControls() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateControls0();
    void search(const Pattern& pattern);
    // A search's end: the window closes, or says why the search stopped.
    void showResult(const QString& problem);
    // A modal warning; closing the window waits until the box is gone.
    void warn(const QString& text);

    QPointer<PageSearch> m_search;
    // Presses of Find so far; a press waits for the page while a View puts it in.
    int m_presses = 0;
    bool m_waitingForPage = false;
    bool m_boxOpen = false;
    bool m_closeAfterBox = false;
};

} // namespace find
