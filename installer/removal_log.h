// The removal log: one line per folder, file, shortcut, registry key or value,
// INI entry and service that sweepout is to remove, the application's name
// first.  Entries wait in a buffer until the target folder exists and the log
// file can be opened; from then on each entry goes to the file at once.
#pragma once

#include <windows.h>

#include "log_kinds.h"  // LogEntryKind, LogFlagShared, LogFlagSelfRegister
#include "platform.h"   // WriteFileProc

// Starts a new log: a fresh, empty buffer in place of any earlier one.
// Entries written before the first call are kept; they follow the
// application-name line.
void AllocLogBuffer();

// Opens the log file and moves the buffered entries into it.  A log that
// an earlier installation left there is kept: the new entries follow its
// own (its application-name line stays first and once, a line it holds
// already is not written again, and a shared file it counted is not counted
// a second time).  Returns 1 when the file is open.  A file that cannot be
// opened is reported once; the entries then stay in the buffer.  The file
// gets the access list of BuildLogFileAccessList.
int OpenLogFile(const char* path);

// The access list the log file gets when it is opened: full control for the
// administrators and the system, reading for the users, nothing inherited;
// LocalAlloc memory, NULL on failure.
PACL BuildLogFileAccessList();

// Writes one entry.  For kinds 0 and 1 the flags of the copy entry being
// installed (CurrentFileFlags) add LogFlagShared, after raising the file's
// SharedDlls count, and LogFlagSelfRegister.
void WriteLogEntry(int kind, const char* text);

// Logs the replacement of an installed file that waits for the next restart
// (its temporary copy beside it, queued to be renamed onto the file) as an
// installed file, uncounted and unflagged: sweepout deletes it with the
// product, and the queued rename then finds nothing to bring back.
void LogQueuedReplacement(const char* path);

// Closes the log file, or drops a buffer whose file was never created.
void CloseLog();

// Writes the entries of the script's removal sections (app.unsetup.files,
// .directories, .regkey, .selfregister, .services), uncounted and unflagged.
void LogUninstallEntries();

// The registered message "LOGACTION": wParam the kind, lParam the address of
// the text in this process.  Returns 1 when the entry was written, 0 when it
// was refused (unknown kind, unreadable or overlong text, CR or LF inside).
LRESULT HandleLogAction(WPARAM kind, LPARAM text);

// The SharedDlls key under HKEY_LOCAL_MACHINE that holds the reference counts.
extern const char SharedDllsKey[];

// Tests: where the writer reports a log file it cannot create or write (once
// per log); the default shows a warning message box.
typedef void (*LogFailureReporter)(const char* message);
LogFailureReporter SetLogFailureReporter(LogFailureReporter reporter);

// Tests: the call through which every write of the log file goes (NULL:
// WriteFile), so that a test can make a write fail part-way, as a full disk
// does.
typedef WriteFileProc LogWriteProc;
LogWriteProc SetLogWriteProc(LogWriteProc write);
