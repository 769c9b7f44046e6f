// The removal log that setup writes for sweepout: one entry a line, a type
// character ('A' + LogEntryKind, log_kinds.h), the entry text, CR LF.
#pragma once

// Writes one entry; the text is cut to 260 characters.  While no log file is
// open the entries are collected in LogBuffer (setup_state.h).
void WriteLogEntry(int kind, const char* text);
