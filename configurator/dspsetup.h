// One DSP setup slot: the setup container assigned to it (in the live document
// the name the amplifier reports) and the CRC-16 values of its two parts.
#pragma once

#include <wx/string.h>

class wxConfigBase;

class CDspSetup
{
public:
    CDspSetup();

    void reset();
    void save(wxConfigBase& config) const;
    void load(wxConfigBase& config);

    wxString filename;
    unsigned short crcLower;  // part whose tokens are written with a lower-case x
    unsigned short crcUpper;  // part whose tokens are written with an upper-case X
};
