// Placeholder until ZIP extraction is part of setup: a ZIP source is reported
// as the write error that a missing ZIP library gives.
#include "pending_parts.h"

int UnzipArchive(const char*, const char*, CopyCallbackProc)
{
    SetLastError(ERROR_MOD_NOT_FOUND);
    return CopyWriteFault;
}
