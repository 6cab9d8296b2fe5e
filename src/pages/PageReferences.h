#pragma once

#include "PageFormats.h"

#include <QStringList>
#include <optional>

class QTextDocument;

namespace pages
{

// A place in the shown page that leads elsewhere: another manual page, written name(section), or
// a web address.
struct Reference {
    // Page names it may mean, most likely first: a name broken at a line end may or may not keep
    // the hyphen that ends the first line. Empty for a web address.
    QStringList names;
    QString section;
    QString address;
    // Where it stands in the document, one range per line.
    std::vector<TextRange> ranges;
};

// The reference whose characters reach from before position to after it, if any. Only the line
// of position is read, and for a name broken by a hyphen at a line end its neighbouring line.
std::optional<Reference> referenceAt(const QTextDocument* document, int position);

} // namespace pages
