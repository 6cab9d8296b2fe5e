#pragma once

#include "PageArea.h"
#include "framework/Window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The main window: a page name is typed at the top and the page is shown in the text area below.
class mainWindow : public framework::Window
{
    Q_OBJECT
  public:
    // The open main window, or a new one when none is open.
    static mainWindow* instance();

    QLineEdit* ManPageField() const;
    QLabel* Label1(int index) const;
    PageArea* editarea() const;
    QPushButton* PushButton1() const;
    QLabel* Canvas1() const;

    // View: shows the page named in ManPageField.
    void PushButton1_Action();
    // Puts words into ManPageField and views them, a step in the history of pages viewed.
    void viewPageNamed(const QString& words);
    // The width man is asked to lay pages out for, when fewer columns than man's own fit in the
    // text area and the user has not chosen one; 0 otherwise.
    int manWidth() const;

    // Menu handlers, defined with their features: output/ and find/.
    bool FileSavePdf_Action();
    bool FilePrint_Action();
    bool FindFind_Action();

  signals:
    // A View has put the whole page into the text area (a page man does not know included).
    void pageShown();

  protected:
    void Layout() override;
    void CreateControls() override;
    void AddMenuHandlers() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateControls0();
    void addNavigation();
    void followWindowSize();
};
