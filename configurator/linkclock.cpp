#include "linkclock.h"

#include "timer.h"

#include <wx/stopwatch.h>

#include <windows.h>

#include <algorithm>

namespace {

// How often a wait that keeps the windows painted looks for paint work.
const long long kPaintSliceMs = 20;

// Paints every window of this thread that waits for it.  Only WM_PAINT is
// taken from the queue.  The toolkit's own yield paints one window per call,
// so with only a yield now and then the controls of a dialog stayed unpainted
// for seconds; under Wine a window is also shown on the X display only once
// its thread looks at its queue.  The count bounds a window that never
// validates itself.
void paintPendingWindows()
{
    MSG msg;
    for (int i = 0; i < 256 && PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE | PM_QS_PAINT); ++i)
        DispatchMessageW(&msg);
}

} // namespace

long long CLinkClock::millis()
{
    // The performance counter, not the time of day: a system clock that is set
    // back (by the user or a time service) during a wait must not stretch the
    // wait, nor one set forward cut it short.
    static const wxStopWatch watch;
    return watch.TimeInMicro().GetValue() / 1000;
}

void CLinkClock::sleep(unsigned ms)
{
    if (!keepPainted) {
        sleepms(ms);
        return;
    }
    const long long end = millis() + ms;
    for (long long left = ms; left > 0; left = end - millis()) {
        paintPendingWindows();
        sleepms(static_cast<unsigned>(std::min(left, kPaintSliceMs)));
    }
    paintPendingWindows();
}
