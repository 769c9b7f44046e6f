// The removal pass: acts on each line of a removal log by its kind, removes
// registry values and keys, INI entries, services and module registrations
// while reading, then deletes the collected files in log order and the
// collected folders newest first, and counts what it acted on.
#pragma once

#include <windows.h>

#include "system_folders.h"  // IsFullPath, IsProtectedFolder

// Longest log line the pass acts on (a longer one is skipped whole: cut, it
// could name another file, key or value).
enum { REMOVAL_LINE_MAX = 519 };

// Calls action for each line of a log text: lines end at LF, CR characters
// are dropped, empty lines are skipped.  A line longer than REMOVAL_LINE_MAX
// is not acted on: overlong (when given) gets its first REMOVAL_LINE_MAX
// characters.  The pre-scan and the removal pass read the log alike through it.
void ForEachLogLine(const char* text, void (*action)(const char* line),
                    void (*overlong)(const char* start) = NULL);

// The whole removal pass over the log text.  The lists of files and folders
// grow with the log; a line the pass cannot act on (too long, or no memory
// left to collect it) is reported in one message at the end, with their
// number and the first of them.
void ProcessRemovalLog(const char* logText);

// Acts on one line now or collects it for RemoveCollectedItems.  Only within a
// pass (the lists exist from ProcessRemovalLog's start to its end).
void DispatchLogLine(const char* line);

// Deletes the collected files, then removes the collected folders.
void RemoveCollectedItems();

// Kind of a log line's type character (bits 0x10 and 0x20 cleared); negative
// or above 10 for characters that name no kind.
int LogLineKind(char typeChar);

// 1 when the shared file may be deleted: its SharedDLLs count exists and holds
// 0 or 1.  With apply, such a count is deleted and a larger one lowered by 1.
// A missing count gives 0 and changes nothing.
int ReleaseSharedDll(const char* path, int apply);

// Calls the module's unregistration (DllUnregisterServer, or regsvr32 of the
// other bitness for a module this process cannot load).
void UnregisterServerDll(const char* path);

void DeleteLoggedRegValue(const char* text);
void DeleteLoggedRegKey(const char* text);
// 0 when the entry names a file, section or key too long for the INI
// functions (107, 99 and 149 characters): it is left alone, to be reported.
// A line without all three fields acts on nothing (1).
int DeleteLoggedIniEntry(const char* text);

// Stops the service and waits while it reports stop-pending (at most
// SERVICE_STOP_WAIT_LIMIT seconds); with del, deletes it and its EventLog
// source.  1 when deleted, or (without del) when last seen stopped.
int RemoveLoggedService(const char* name, int del);
enum { SERVICE_STOP_WAIT_LIMIT = 30 };

// 1 when the service exists and is not stopped.
int IsServiceRunning(const char* name);

// Starts the service again; 1 when the start was accepted.
int StartLoggedService(const char* name);

// Tests: the SharedDLLs counts are kept under root\key instead of
// HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\SharedDLLs;
// NULL returns to the real key.
void OverrideSharedDllsKeyForTest(HKEY root, const char* key);
