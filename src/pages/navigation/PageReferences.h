#pragma once

#include "pages/text/Page.h"

#include <QStringList>
#include <optional>

namespace pages::text
{
class PageArea;
}

namespace pages::navigation
{

// A place in the shown page that leads elsewhere: another manual page, written name(section), or
// a web address.
struct Reference {
    // Page names it may mean, most likely first: a name broken at a line end may or may not keep
    // the hyphen that ends the first line. Empty for a web address.
    QStringList names;
    QString section;
    QString address;
    // Where it stands in the page, one range per line.
    std::vector<text::TextRange> ranges;
};

// The reference whose characters reach from before position to after it, if any. Only the line
// of position is read, and for a name broken by a hyphen at a line end its neighbouring line.
std::optional<Reference> referenceAt(const text::PageArea& area, int position);
// The first reference that starts after position, or the last one that starts before it, in
// the whole page.
std::optional<Reference> referenceAfter(const text::PageArea& area, int position);
std::optional<Reference> referenceBefore(const text::PageArea& area, int position);
// Where the references of the lines from first to last stand, a name broken at a line end
// included.
std::vector<text::TextRange> referencesIn(const text::PageArea& area, int first, int last);

} // namespace pages::navigation
