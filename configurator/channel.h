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

    // Amplifier ticks (1/96000 s) to metres at the speed of sound for the
    // draft's air temperature, whichever document the delay belongs to.
    static double tick2meter(int ticks);
    // Metres to ticks, truncated toward zero.  False for a negative or
    // non-finite length, for one beyond the amplifier's largest delay, and
    // when the draft's temperature gives no finite, positive speed of sound;
    // `ticks` may be null and is left untouched on failure.
    static bool meter2tick(double metres, int* ticks);

    // The largest delay the amplifier takes: 0x7FEF ticks, not 0x7FFF.
    static const int maxTicks = 32751;
    static const int ticksPerSecond = 96000;

    double delayXLR;  // input delay in metres
    double delayDAY;  // output delay in metres
    bool muted;
};
