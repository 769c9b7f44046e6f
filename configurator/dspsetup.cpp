/*
 * Resets, stores and loads one DSP setup slot; only the file name is written and read, never the
 * CRC values.
 */
#include "dspsetup.h"

#include <wx/config.h>

CDspSetup::CDspSetup() { reset(); }

void CDspSetup::reset()
{
    filename.clear();
    crcLower = 0;
    crcUpper = 0;
}

void CDspSetup::save(wxConfigBase& config) const { config.Write("filename", filename); }

void CDspSetup::load(wxConfigBase& config)
{
    // Resetting first means a loaded slot always has both CRC values at zero.
    reset();
    config.Read("filename", &filename);
}
