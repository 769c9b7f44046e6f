#include "webaddress.h"

#include <wx/config.h>

namespace {
const wxString kDefaultWebAddress = "https://www.quorvantis.example/";
}

wxString makerWebAddress()
{
    wxString address;
    if (!wxConfigBase::Get()->Read("makerWebAddress", &address))
        return kDefaultWebAddress;
    const wxString lower = address.Lower();
    if (!lower.StartsWith("http://") && !lower.StartsWith("https://"))
        return kDefaultWebAddress;
    return address;
}
