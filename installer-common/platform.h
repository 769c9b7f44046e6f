// Questions to Windows that decide between the Windows 95/98/ME and the NT
// branches of subsystem 2, and the Windows folder.  Every such branch asks
// here, so a test can flip the family through one switch and run the other
// branch under Wine (which is always of the NT family).
#pragma once

#include <windows.h>

#include <stddef.h>

// 1 when GetVersionExA reports dwPlatformId equal to platformId, else 0.
int IsPlatform(DWORD platformId);

// IsPlatform(VER_PLATFORM_WIN32_WINDOWS): Windows 95, 98 or ME.
int IsWindows9x();

// 1 if the path names an existing folder.
int IsDirectory(const char* path);

// The Windows folder (GetWindowsDirectoryA unless a test set another);
// returns its length, 0 on failure or when it does not fit (out is then empty).
UINT GetWindowsFolder(char* out, UINT size);

// The form of WriteFile, for a write that a test can replace.
typedef BOOL (WINAPI* WriteFileProc)(HANDLE file, LPCVOID data, DWORD length, LPDWORD written,
                                     LPOVERLAPPED overlapped);

// Writes all of `data` through `write` (WriteFile when NULL): 1 when all of it
// was written, else 0 with the Windows error set.  A write that takes only a
// part is a full disk: Windows says so (ERROR_DISK_FULL), while Wine gives
// the short count with no error code, so the error is set here.
int WriteWhole(HANDLE file, const void* data, DWORD length, WriteFileProc write = NULL);

// Fills out with size - 1 random hexadecimal digits from the system's random
// source, for names that nobody can guess beforehand; 0 when there is none.
int RandomHexDigits(char* out, size_t size);

// Test switches.  platformId 0 and folder NULL return to asking Windows.
void OverridePlatformForTest(DWORD platformId);
void OverrideWindowsFolderForTest(const char* folder);
