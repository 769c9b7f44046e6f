// Stand-ins for setup's windows in the ZIP tests: the one text the extraction
// shows, a status line and a module registration that only record.
#include <stdarg.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "pending_parts.h"
#include "ui.h"
#include "zip_test_support.h"

ZipUiRecord ZipUi;

char* LoadText(UINT id, char* buffer)
{
    static char shared[256];
    char* out = buffer ? buffer : shared;
    lstrcpynA(out, id == 454 ? "nach: %s" : "", 256);
    return out;
}

int SetProgressStatus(int controlId, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ZipUi.status.push_back(std::to_string(controlId) + ":" + text);
    return 0;
}

void SelfRegisterDll(const char* path)
{
    ZipUi.registered.push_back(path);
}
