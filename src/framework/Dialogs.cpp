/*
 * Sends modal dialogs through a replaceable object: current gives the installed one, or a built-in
 * default whose message box shows boxText's few short lines with the rest in its details, and
 * whose folder chooser is Qt's own dialog sized to fit the screen.
 */
#include "Dialogs.h"

#include "Window.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace framework
{

namespace
{

Dialogs realDialogs;
Dialogs* installed = nullptr;

// A text of at most this many lines goes in the box whole; a longer one shows this many and a
// count of all its lines.
constexpr qsizetype linesInBox = 8;
constexpr qsizetype charactersPerLine = 300;
// Details of more than twice this many lines keep this many at each end: a 1000-line text keeps
// 200 and 200, with 600 left out.
constexpr qsizetype detailLinesAtEachEnd = 200;

QString shortLine(const QString& line)
{
    return line.size() <= charactersPerLine ? line : line.left(charactersPerLine) + u'…';
}

} // namespace

Dialogs::BoxText Dialogs::boxText(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    BoxText box;
    if (lines.size() <= linesInBox) {
        QStringList shortened;
        for (const QString& line : lines)
            shortened.append(shortLine(line));
        box.text = shortened.join(QLatin1Char('\n'));
        // Details are set only when a line was cut, so a short plain text leaves them empty.
        if (box.text != text)
            box.details = text;
        return box;
    }
    QStringList first;
    for (const QString& line : lines.first(linesInBox))
        first.append(shortLine(line));
    box.text = first.join(QLatin1Char('\n')) +
               QApplication::translate("Dialogs", "\n… (%1 lines in all; see the details)")
                   .arg(lines.size());
    // Up to 400 lines, the details hold the whole text; beyond that, only its two ends.
    if (lines.size() <= 2 * detailLinesAtEachEnd) {
        box.details = text;
    } else {
        const int left = int(lines.size() - 2 * detailLinesAtEachEnd);
        box.details =
            lines.first(detailLinesAtEachEnd).join(QLatin1Char('\n')) +
            QApplication::translate("Dialogs", "\n… %n line(s) left out …\n", nullptr, left) +
            lines.last(detailLinesAtEachEnd).join(QLatin1Char('\n'));
    }
    return box;
}

void Dialogs::message(QWidget* parent, Kind kind, const QString& text)
{
    const BoxText shown = boxText(text);
    QMessageBox box(kind == Kind::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    QApplication::applicationName(), shown.text, QMessageBox::Ok, parent);
    box.setDetailedText(shown.details);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

QString Dialogs::chooseFolder(QWidget* parent, const FolderRequest& request)
{
    QFileDialog dialog(parent, request.title, request.startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Qt's own dialog, the same on every desktop, shows all of the labels below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
    dialog.setLabelText(QFileDialog::FileName, request.prompt);
    // The sizeHint is cut down to the room on the screen, so the whole dialog and its title bar
    // stay within reach.
    dialog.resize(dialog.sizeHint().boundedTo(roomOnScreen(&dialog)));
    // Cancelling and accepting with nothing selected both give an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

Dialogs& Dialogs::current()
{
    return installed ? *installed : realDialogs;
}

void Dialogs::install(Dialogs* dialogs)
{
    installed = dialogs;
}

} // namespace framework
