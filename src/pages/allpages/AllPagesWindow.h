#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;

namespace pages
{
class mainWindow;
}

namespace pages::navigation
{
class InstalledPages;
}

namespace pages::allpages
{

class SectionRows;

// Every installed page by section, from man-db's index as the offers have it, filtered as the
// user types; the chosen page is viewed in the main window. The keyboard does it all: type, Up
// and Down (Page Up, Page Down) choose, Ctrl+Down and Ctrl+Up go to the next and the previous
// section, Alt+S takes one section whole (the filter then works within it), Return views the
// page and closes the window, Esc closes it.
class AllPagesWindow : public QWidget
{
    Q_OBJECT
  public:
    // Shows the window of every page for a main window, from that window's installed pages: made
    // the first time, brought forward after.
    static AllPagesWindow* open(mainWindow* window);

    AllPagesWindow(navigation::InstalledPages* installed, QWidget* parent);

    QLineEdit* filterField() const { return m_filter; }
    QListView* list() const { return m_list; }
    QComboBox* sectionChoice() const { return m_section; }
    const SectionRows* rows() const { return m_rows; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void filter(const QString& typed);
    // The sections to take, with their counts, after the installed pages have loaded.
    void listSections();
    void takeSection();
    // Puts the window over its main window, wholly within the screen's free area.
    void placeOnScreen(QWidget* parent);
    // Ctrl+Down, Ctrl+Up; Ctrl+Home and Ctrl+End from the filter.
    bool moveInList(const QKeyEvent* key);
    void showFirst();
    void tell();
    void view(const QModelIndex& index);

    navigation::InstalledPages* m_installed;
    SectionRows* m_rows;
    QLineEdit* m_filter;
    QComboBox* m_section;
    QListView* m_list;
    QLabel* m_count;
};

} // namespace pages::allpages
