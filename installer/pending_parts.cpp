// Placeholders until module registration and ZIP extraction are part of
// setup: a module stays unregistered, and a ZIP source is reported as the
// write error that a missing ZIP library gives.
#include "pending_parts.h"

void SelfRegisterDll(const char*)
{
}

int UnzipArchive(const char*, const char*, CopyCallbackProc)
{
    SetLastError(ERROR_MOD_NOT_FOUND);
    return CopyWriteFault;
}
