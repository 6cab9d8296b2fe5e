#pragma once

#include <functional>

class QObject;

namespace framework
{

// Runs work from the event loop once the events waiting now are handled, the paints asked for
// among them: work that would hold those paints up (starting a program, say) goes after them.
// A zero timer would not do: it comes before paints, which Qt sends at low priority. Nothing
// runs once context is deleted.
void afterPendingPaints(QObject* context, std::function<void()> work);

} // namespace framework
