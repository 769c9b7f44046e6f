#include "channel.h"

#include "numbers.h"

#include <wx/config.h>

#include <cmath>

CChannel::CChannel() { reset(); }

void CChannel::reset()
{
    delayXLR = 0.0;
    delayDAY = 0.0;
    muted = false;
}

void CChannel::save(wxConfigBase& config) const
{
    config.Write("delayXLR", formatDouble(delayXLR));
    config.Write("delayDAY", formatDouble(delayDAY));
    config.Write("muted", muted ? "1" : "0");
}

void CChannel::load(wxConfigBase& config)
{
    reset();
    wxString value;
    double d;
    if (config.Read("delayXLR", &value))
        delayXLR = parseLeadingDouble(value, &d) ? d : 0.0;
    if (config.Read("delayDAY", &value))
        delayDAY = parseLeadingDouble(value, &d) ? d : 0.0;
    long l;
    if (config.Read("muted", &value))
        muted = parseWholeInteger(value, &l) && l != 0;
}

double CChannel::tick2meter(int ticks, double metresPerSecond)
{
    return metresPerSecond * ticks / ticksPerSecond;
}

bool CChannel::meter2tick(double metres, double metresPerSecond, int* ticks)
{
    if (!(metres >= 0.0) || !std::isfinite(metres))
        return false;
    // At an impossible temperature (infinite, or colder than absolute zero)
    // there is no speed of sound to convert with.
    if (!std::isfinite(metresPerSecond) || !(metresPerSecond > 0.0))
        return false;
    double x = metres / metresPerSecond * ticksPerSecond;
    // A length made from whole ticks (a delay read from the amplifier) comes
    // back a hair off its tick count; it must stay that count, not lose one to
    // truncation.  Genuinely fractional values are still truncated.
    const double whole = std::round(x);
    if (std::fabs(x - whole) < 1e-6)
        x = whole;
    if (!(x >= 0.0) || x > maxTicks)
        return false;
    if (ticks != nullptr)
        *ticks = static_cast<int>(x);
    return true;
}
