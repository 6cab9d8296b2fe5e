#pragma once

namespace app
{

// Brings an index of every page's text up to date with no window and no display, as a system
// service runs it: the user's, or with system the one for every user. At idle priority, the
// program and the formatters it starts; SIGTERM, SIGINT and SIGHUP stop it, keeping what is
// stored. Gives the exit status: 0 when the index is whole, 1 with the reason on standard error
// otherwise.
int updateIndex(const char* program, bool system);

} // namespace app
