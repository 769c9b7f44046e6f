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

// Fills out with size - 1 random hexadecimal digits from the system's random
// source, for names that nobody can guess beforehand; 0 when there is none.
int RandomHexDigits(char* out, size_t size);

// Test switches.  platformId 0 and folder NULL return to asking Windows.
void OverridePlatformForTest(DWORD platformId);
void OverrideWindowsFolderForTest(const char* folder);
