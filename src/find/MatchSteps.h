#pragma once

namespace pages::text
{
class PageArea;
}

namespace find
{

// Selects the next or the previous coloured match of the last search, from the selection (the
// match selected last) or the cursor, going round at the ends, and tells which of how many it
// is. Matches that touch are one coloured run, and are stepped over as one.
void stepToMatch(pages::text::PageArea* area, bool forward);

} // namespace find
