#include "icoman.h"

#include <QApplication>
#include <QIcon>

namespace pages
{

QPixmap icoman()
{
    // A failed load leaves the picture null, so the next call tries again.
    static QPixmap picture;
    if (picture.isNull())
        picture.load(QStringLiteral(":/icoman.png"));
    return picture;
}

void setWindowIcons()
{
    QIcon icon;
    for (const char* file :
         {":/tarvelle-16.png", ":/tarvelle-22.png", ":/tarvelle-24.png", ":/tarvelle-32.png",
          ":/tarvelle-48.png", ":/icoman.png", ":/tarvelle-128.png", ":/tarvelle-256.png"})
        icon.addFile(QLatin1String(file));
    QApplication::setWindowIcon(icon);
}

} // namespace pages
