// The maker's web address: a setting of the program ("makerWebAddress"), with
// our own address when none is stored.  The About dialog links to it, and the
// warning about too new amplifier firmware names it for the download.
#pragma once

#include <wx/string.h>

// The stored address when it is a web address (http or https), else ours:
// it is opened in the web browser, so never a file or a program.
wxString makerWebAddress();
