#pragma once

#include <QObject>
#include <QStringList>

class QMimeData;
class QWidget;

namespace pages
{

// The words for the page field that view what an address names: "man:ls(1)", "man:ls.1" and
// "ls(1)" give "1 ls"; "man:/ls" (KDE's form) gives "ls"; a file, given by a path holding a "/",
// a "file:" URL or "man:" and an absolute path, gives its absolute path. Any other text is
// taken as the words it is.
QString pageWordsFor(const QString& address);
// The words of several addresses in a row, as man takes several pages.
QString pageWordsFor(const QStringList& addresses);

// Dropping a page file or a "man:" address on the window views it. Other drops (text dragged
// into the page or the field) are left to the control under the pointer.
class PageDrops : public QObject
{
    Q_OBJECT
  public:
    // Takes the drops for window and for the controls that take text drops themselves.
    PageDrops(QWidget* window, const QList<QWidget*>& textControls);

    // The page words for what is dragged; empty when it names no page.
    static QString pageWordsIn(const QMimeData* data);

  signals:
    void dropped(const QString& words);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace pages
