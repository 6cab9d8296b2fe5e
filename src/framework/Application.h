#pragma once

#include "MenuHandlers.h"
#include "PrivateFolder.h"

#include <QApplication>
#include <memory>

namespace framework
{

class MenuBar;

// The application object: its menu handlers, its menu bar, which every main window shows too,
// and its private folder for temporary files.
class Application : public QApplication
{
    Q_OBJECT
  public:
    Application(int& argc, char** argv);
    ~Application() override;

    static Application* instance() { return qobject_cast<Application*>(qApp); }

    MenuHandlers& menuHandlers() { return m_menuHandlers; }

    MenuBar* menuBar() const { return m_menuBar.get(); }
    void setMenuBar(std::unique_ptr<MenuBar> bar);

    // Path of a file in the private temporary folder, which lives as long as the application
    // and is readable by its owner only.
    QString temporaryFile(const QString& name) const { return m_temporaryFolder.filePath(name); }
    QString temporaryFolder() const { return m_temporaryFolder.path(); }
    // Why the private temporary folder could not be made; empty when it exists.
    QString temporaryFolderProblem() const { return m_temporaryFolder.problem(); }

  private:
    MenuHandlers m_menuHandlers;
    std::unique_ptr<MenuBar> m_menuBar;
    PrivateFolder m_temporaryFolder;
};

} // namespace framework
