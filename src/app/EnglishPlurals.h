#pragma once

class QCoreApplication;

namespace app
{

// Counted texts ("%n match(es)") take their English forms, "1 match" and "2 matches", from the
// translation built into the program, whatever the locale: the program speaks English alone.
void installEnglishPlurals(QCoreApplication* application);

} // namespace app
