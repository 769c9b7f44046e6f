// The serial ports that Windows lists for this machine.
#pragma once

#include <wx/arrstr.h>

#include <windows.h>

// The string values of the key `path` below `root`, in value order: each
// value's data up to its first zero character or the end of the data read.
// Values of other types are skipped; reading stops at the first value that
// cannot be read.  Empty when the key cannot be opened.
wxArrayString readSerialPortNames(HKEY root, const wchar_t* path);

// The ports of HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM.
wxArrayString serialPortNames();
