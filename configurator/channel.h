// One amplifier channel: its input (XLR) and output (DAC) delay and its mute flag.
#pragma once

class wxConfigBase;

class CChannel
{
public:
    CChannel();

    void reset();

    // The three keys of the configuration's current group.
    void save(wxConfigBase& config) const;
    void load(wxConfigBase& config);

    // Amplifier ticks (1/96000 s) to metres at `metresPerSecond`, the speed
    // of sound.  The delays of both documents convert at the draft's air
    // temperature (CApp::speedOfSound).
    static double tick2meter(int ticks, double metresPerSecond);
    // Metres to ticks at `metresPerSecond`, truncated toward zero.  False for
    // a negative or non-finite length, for one beyond the amplifier's largest
    // delay, and for a speed of sound that is not finite and positive (what
    // an impossible temperature gives); `ticks` may be null and is left
    // untouched on failure.
    static bool meter2tick(double metres, double metresPerSecond, int* ticks);

    // The largest delay the amplifier takes: 0x7FEF ticks, not 0x7FFF.
    static const int maxTicks = 32751;
    static const int ticksPerSecond = 96000;

    double delayXLR;  // input delay in metres
    double delayDAY;  // output delay in metres
    bool muted;
};
