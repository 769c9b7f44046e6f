#include "linkclock.h"

#include "timer.h"

#include <wx/time.h>

long long CLinkClock::millis()
{
    return wxGetLocalTimeMillis().GetValue();
}

void CLinkClock::sleep(unsigned ms)
{
    sleepms(ms);
}
