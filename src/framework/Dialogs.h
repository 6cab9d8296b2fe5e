#pragma once

#include <QString>

class QWidget;

namespace framework
{

// Every modal dialog of the application goes through here, so tests can answer them in place.
class Dialogs
{
  public:
    enum class Kind { Information, Warning };

    struct FolderRequest {
        QString title;
        QString acceptLabel;
        QString prompt;
        QString startFolder;
    };

    // What a message box shows: a few lines, and anything longer in its details.
    struct BoxText {
        QString text;
        QString details;
    };

    virtual ~Dialogs() = default;

    // A modal message box with one text and an OK button.
    virtual void message(QWidget* parent, Kind kind, const QString& text);
    // A modal folder chooser; an empty result means the user cancelled.
    virtual QString chooseFolder(QWidget* parent, const FolderRequest& request);

    // A text of any length made fit for a box on the screen: the first lines in the box, the
    // whole (its start and end, when it is huge) in the details.
    static BoxText boxText(const QString& text);

    static Dialogs& current();
    // Replaces the dialogs in use; passing nullptr restores the real ones. Not owned.
    static void install(Dialogs* dialogs);
};

} // namespace framework
