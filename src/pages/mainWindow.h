#pragma once

#include "commands/CommandJob.h"
#include "framework/Window.h"
#include "pages/navigation/PageHistory.h"
#include "pages/text/PageArea.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <optional>

namespace pages
{

namespace view
{
class PageViewer;
}

// The main window: a page name is typed at the top and the page is shown in the text area below.
class mainWindow : public framework::Window
{
    Q_OBJECT
  public:
    // The open main window, or a new one when none is open.
    static mainWindow* instance();

    QLineEdit* ManPageField() const;
    QLabel* Label1(int index) const;
    text::PageArea* editarea() const;
    QPushButton* PushButton1() const;
    QLabel* Canvas1() const;

    // View: shows the page named in ManPageField; the focus stays where it was. Return in the
    // field does the same.
    void PushButton1_Action();
    // Shows a page as man writes it, a new step in the history of pages viewed; the field shows
    // the words that view it ("man:printf(3)" gives "3 printf"). Every way to a page comes here:
    // the button with the field's text, links, drops, the command line. A View still running is
    // stopped first; Esc stops it too. The page takes the focus, so that the keys scroll it.
    void viewPage(const QString& typed);
    // The pages viewed before and after the current one, each put where it was scrolled to.
    void goBack();
    void goForward();
    // The page field, its text selected to be typed over.
    void goToField();
    // Whether a View is still putting its page into the text area.
    bool viewing() const;
    // Stops the running View; the text area keeps what had arrived.
    void stopView();
    // Stops it as the user asked (Esc, View > Stop), and tells how much of the page is there.
    void stopViewAndTell();
    // Runs work now, or once the page has arrived when a View is still running.
    void whenPageComplete(const std::function<void()>& work);
    // Gives the text area its page font and zoom. Runs once, after the window's first paint or
    // before the first View, whichever comes first: the window is on the screen sooner without
    // them, and an empty page shows no font.
    void preparePage();
    // Prepares the page, and gives the application its icon, which is never needed before the
    // first paint, not even by a View.
    void completeAfterFirstPaint();
    bool completed() const { return m_completed; }
    // The width man is asked to lay pages out for, when fewer columns than man's own fit in the
    // text area and the user has not chosen one; 0 otherwise.
    int manWidth() const;
    // The words man is given for the words shown: this program's own manual is a file.
    QString manWords(const QString& words) const;

    // What the window's menus open in the folders above this one (output/, find/, the windows
    // of every page), which the window knows only through these; the application gives them
    // once, before the first window.
    struct Features {
        std::function<bool(mainWindow*)> savePdf;
        std::function<bool(mainWindow*)> print;
        std::function<bool(mainWindow*)> find;
        std::function<bool(mainWindow*, bool forward)> stepToMatch;
        std::function<void(mainWindow*)> allPages;
        std::function<void(mainWindow*)> searchAllPages;
    };
    static void setFeatures(Features features);

    // Menu handlers: each runs its feature.
    bool FileSavePdf_Action();
    bool FilePrint_Action();
    bool FindFind_Action();
    // F3 and Shift+F3: the next and the previous match of the last Find.
    bool FindNext_Action();
    bool FindPrevious_Action();
    // The window that searches the text of every installed page.
    void showSearchAllPages();

    // The page's font a point larger or smaller; 0 for the theme's size.
    void zoom(int steps);
    // Lays the page shown out again, behind it, when other columns fit than it was laid out for
    // (done by itself a moment after a zoom or a change of size).
    void relayout();
    // The contents of the page shown, to go to one of its sections or definitions.
    void showContents();

  signals:
    // A View has put the whole page into the text area (a page man does not know included).
    void pageShown();
    // A View has ended: done, failed or stopped.
    void viewEnded();

  protected:
    void Layout() override;
    void CreateControls() override;
    void AddMenuHandlers() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateControls0();
    void placeLabel();
    void addNavigation();
    // Gives the page the keys after a page shown from elsewhere.
    void focusPage();
    void addWindowMenus();
    void showManual();
    void showAbout();
    void completeUnlessClosed();
    void followWindowSize();
    // Starts the View of what was typed; false when it names nothing to view.
    bool openPage(const QString& typed);
    void startView(const QString& words, std::optional<int> scroll);
    // The words for this program's own manual, in the field and the history.
    static QString ownManual() { return QStringLiteral("tarvelle(1)"); }
    // Shows the entry of the page's contents that an address named after "#".
    void goToEntry(const QString& entry);
    int scroll() const;

    // Held, not looked up by name: the window's event filter sees every event of the application.
    text::PageArea* m_editarea = nullptr;
    view::PageViewer* m_viewer = nullptr;
    navigation::PageHistory m_history;
    // The copy of this program's manual that F1 shows, once written.
    QString m_manualFile;
    bool m_painted = false;
    bool m_prepared = false;
    bool m_completed = false;
};

} // namespace pages
