#pragma once

#include <QString>

class QWidget;

namespace framework
{

// Every modal dialog of the application goes through here, so tests can answer them in place.
class Dialogs
{
  public:
    struct FolderRequest {
        QString title;
        QString acceptLabel;
        QString prompt;
        QString startFolder;
    };

    virtual ~Dialogs() = default;

    // A modal message box with one text and an OK button.
    virtual void message(QWidget* parent, const QString& text);
    // A modal folder chooser; an empty result means the user cancelled.
    virtual QString chooseFolder(QWidget* parent, const FolderRequest& request);

    static Dialogs& current();
    // Replaces the dialogs in use; passing nullptr restores the real ones. Not owned.
    static void install(Dialogs* dialogs);
};

} // namespace framework
