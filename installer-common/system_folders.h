// Folders that setup and sweepout must never open to everyone or remove: the
// drive and share roots, the Windows folder, the system folders and the
// program-files roots.
#pragma once

// 1 for a full path: "X:\..." or "\\server\share\...".
int IsFullPath(const char* path);

// 1 when the path is not a full path, or names a drive or share root, the
// Windows folder or a system folder (after "." and ".." steps are resolved).
int IsProtectedFolder(const char* path);

// 1 when the path names one of the program-files roots of the machine
// ("ProgramFilesDir", "ProgramFilesDir (x86)", "ProgramW6432Dir").
int IsProgramFilesRoot(const char* path);
