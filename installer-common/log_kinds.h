// Kinds of removal-log entries, shared by the writer in setup and the reader in
// sweepout.  An entry line is one type character ('A' + kind, plus the flag
// bits for file entries), the entry text and CR LF.
#pragma once

enum LogEntryKind {
    LogFileKept = 0,
    LogFileInstalled = 1,
    LogRegistryKey = 2,
    LogIniEntry = 4,
    LogRegistryValue = 5,
    LogDirectory = 6,
    LogGroupFolder = 7,
    LogShortcut = 8,
    LogAppName = 9,
    LogService = 10,
    // An installed file that is unregistered before it is deleted ('R').
    LogSelfRegisterFile = 17,
};

enum {
    LogFlagSelfRegister = 0x10,  // unregister the module before deleting it
    LogFlagShared = 0x20,        // the file's SharedDlls count was raised
};

// Longest entry text; a longer text is cut there.
enum { LOG_ENTRY_TEXT_MAX = 260 };
