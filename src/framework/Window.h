#pragma once

#include "MenuHandlers.h"

#include <QApplication>
#include <QMainWindow>

namespace framework
{

class MenuBar;

// A top-level window built in three construction steps, whose controls are found by name.
class Window : public QMainWindow
{
    Q_OBJECT
  public:
    explicit Window(QWidget* parent = nullptr);

    // Builds the window (Layout, CreateControls, AddMenuHandlers) and shows it.
    void construct();

    bool isOpen() const { return m_open; }
    MenuHandlers& menuHandlers() { return m_menuHandlers; }

  protected:
    virtual void Layout() {}
    virtual void CreateControls() {}
    virtual void AddMenuHandlers() {}

    // The area below the menu bar; controls are placed on it in its own coordinates.
    QWidget* content() const { return centralWidget(); }
    void setMenuBar(MenuBar* bar);
    void setFixedContentSize(const QSize& size);

    // Adds a control under its name, and an element of a control array with its index.
    template <class T> T* addControl(const QString& name, T* control)
    {
        control->setParent(content());
        control->setObjectName(name);
        return control;
    }
    template <class T> T* addControl(const QString& name, int index, T* control)
    {
        control->setProperty(indexProperty, index);
        return addControl(name, control);
    }
    template <class T> T* control(const QString& name) const
    {
        return content()->findChild<T*>(name, Qt::FindDirectChildrenOnly);
    }
    template <class T> T* control(const QString& name, int index) const
    {
        for (T* candidate : content()->findChildren<T*>(name, Qt::FindDirectChildrenOnly))
            if (candidate->property(indexProperty).toInt() == index)
                return candidate;
        return nullptr;
    }

    void closeEvent(QCloseEvent* event) override;

  private:
    void placeOnScreen();
    void fitOnScreen();
    void centreOnScreen();

    static constexpr const char* indexProperty = "controlIndex";

    MenuHandlers m_menuHandlers;
    MenuBar* m_menuBar = nullptr;
    bool m_open = true;
};

// The size a top-level widget can take on its screen with its frame, so far as it is known, and
// its title bar still on the screen's available area.
QSize roomOnScreen(const QWidget* widget);

// The open window of class W, or a new one, built and shown, when none is open.
template <class W> W* implicitInstance()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<W*>(widget); window && window->isOpen())
            return window;
    auto* window = new W;
    window->construct();
    return window;
}

} // namespace framework
