#include "removal_log.h"

#include "log_kinds.h"
#include "setup_state.h"
#include "text.h"

void WriteLogEntry(int kind, const char* text)
{
    if (!LogBuffer)
        LogBuffer = (char*)LocalAlloc(LPTR, LOG_BUFFER_SIZE);
    if (!LogBuffer)
        return;
    char entry[LOG_ENTRY_TEXT_MAX + 1];
    CopyText(entry, sizeof entry, text ? text : "");
    char line[LOG_ENTRY_TEXT_MAX + 4];
    FormatText(line, sizeof line, "%c%s\r\n", 'A' + kind, entry);
    // An entry that does not fit whole stays out: no half line in the log.
    if (lstrlenA(LogBuffer) + lstrlenA(line) < LOG_BUFFER_SIZE)
        AppendText(LogBuffer, LOG_BUFFER_SIZE, line);
}
