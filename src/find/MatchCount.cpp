/*
 * Writes match notices in the page's corner, with numbers formatted for the user's locale.
 */
#include "MatchCount.h"

#include "pages/text/PageArea.h"
#include "pages/text/PageNotice.h"

#include <QCoreApplication>
#include <QLocale>

namespace find
{

void tellMatchCount(pages::text::PageArea* area, int count)
{
    // %Ln with count lets the translation choose the plural and write the number the locale's way;
    // zero has its own words.
    pages::text::PageNotice::of(area)->tell(
        count == 0 ? QCoreApplication::translate("find", "No match")
                   : QCoreApplication::translate("find", "%Ln match(es)", nullptr, count));
}

void tellMatchPlace(pages::text::PageArea* area, int place, int count)
{
    pages::text::PageNotice::of(area)->tell(
        QCoreApplication::translate("find", "%1 of %2")
            .arg(QLocale().toString(place), QLocale().toString(count)));
}

} // namespace find
