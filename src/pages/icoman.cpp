#include "icoman.h"

QPixmap icoman()
{
    // A failed load leaves the picture null, so the next call tries again.
    static QPixmap picture;
    if (picture.isNull())
        picture.load(QStringLiteral(":/icoman.png"));
    return picture;
}
