#pragma once

namespace pages::text
{
class PageArea;
}

namespace find
{

// Tells in the page's corner how many matches the last search found ("340 matches").
void tellMatchCount(pages::text::PageArea* area, int count);
// Tells which match of how many is selected ("3 of 148").
void tellMatchPlace(pages::text::PageArea* area, int place, int count);

} // namespace find
