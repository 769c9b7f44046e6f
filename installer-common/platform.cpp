/*
 * Answers platform and Windows-folder questions through two test switches that replace the real
 * answer when set, and offers a whole-or-nothing file write and random hexadecimal names.
 * IsWindows9x goes through IsPlatform, so both follow the platform switch.
 */
#include "platform.h"

#include <ntsecapi.h>  // RtlGenRandom

#include "text.h"

// The test switches: the only state of this file.
static DWORD platformOverride = 0;
static char windowsFolderOverride[MAX_PATH + 1];

int IsPlatform(DWORD platformId)
{
    // A nonzero switch answers alone, and GetVersionExA is then not asked.
    if (platformOverride)
        return platformOverride == platformId ? 1 : 0;
    OSVERSIONINFOA info;
    ZeroMemory(&info, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        return 0;
    return info.dwPlatformId == platformId ? 1 : 0;
}

int IsWindows9x()
{
    return IsPlatform(VER_PLATFORM_WIN32_WINDOWS);
}

int IsDirectory(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

UINT GetWindowsFolder(char* out, UINT size)
{
    if (!out || size == 0)
        return 0;
    out[0] = 0;
    if (windowsFolderOverride[0])
        return CopyText(out, size, windowsFolderOverride) ? (UINT)lstrlenA(out) : (out[0] = 0, 0);
    UINT n = GetWindowsDirectoryA(out, size);
    // GetWindowsDirectoryA returns the size it needs when out is too small, so n >= size means the
    // folder did not fit.
    if (n == 0 || n >= size) {
        out[0] = 0;
        return 0;
    }
    return n;
}

void OverridePlatformForTest(DWORD platformId)
{
    platformOverride = platformId;
}

void OverrideWindowsFolderForTest(const char* folder)
{
    CopyText(windowsFolderOverride, sizeof windowsFolderOverride, folder ? folder : "");
}

int WriteWhole(HANDLE file, const void* data, DWORD length, WriteFileProc write)
{
    DWORD written = 0;
    if (!(write ? write : WriteFile)(file, data, length, &written, NULL))
        return 0;
    if (written == length)
        return 1;
    SetLastError(ERROR_DISK_FULL);
    return 0;
}

int RandomHexDigits(char* out, size_t size)
{
    if (!out || size == 0)
        return 0;
    out[0] = 0;
    static const char kDigits[] = "0123456789abcdef";
    unsigned char bytes[64];
    size_t count = size - 1;
    // Each random byte gives two digits, so count digits need (count + 1) / 2 bytes, at most 64: a
    // size of 17 reads 8 bytes.
    if (count > 2 * sizeof bytes || !RtlGenRandom(bytes, (ULONG)((count + 1) / 2)))
        return 0;
    for (size_t i = 0; i < count; ++i)
        out[i] = kDigits[(bytes[i / 2] >> (i % 2 ? 4 : 0)) & 15];
    out[count] = 0;
    return 1;
}
