#include "conditions.h"

#include "line_field.h"
#include "modules.h"
#include "platform.h"
#include "text.h"

#include <shlobj.h>
#include <stdlib.h>
#include <string.h>

// Text between an opening prefix and the first ")" of the line into out; the
// position after the ")" or NULL when the line has none.  *fits tells whether
// the whole text fit into out.
static const char* ReadArgument(const char* start, char* out, size_t size, int* fits)
{
    const char* close = strchr(start, ')');
    if (!close)
        return NULL;
    *fits = CopyTextN(out, size, start, (size_t)(close - start));
    return close + 1;
}

// A date written as digits, read as one number: year minus 1900, month, day
// (so 1999-02-21 is 990221 and 2012-02-21 is 1120221).  -1 when not digits.
static long ParseConditionDate(const char* text)
{
    if (!*text)
        return -1;
    long value = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9' || value > 100000000)
            return -1;
        value = value * 10 + (*text - '0');
    }
    return value;
}

static int EvaluateIniCondition(const char* args)
{
    char file[261], section[80], key[120], suffix[200], date[30];
    GetLineField(args, 1, file, sizeof file);
    GetLineField(args, 2, section, sizeof section);
    GetLineField(args, 3, key, sizeof key);
    if (!GetLineField(args, 4, suffix, sizeof suffix))
        suffix[0] = 0;
    if (!GetLineField(args, 5, date, sizeof date))
        date[0] = 0;

    char value[150 + 200];
    GetPrivateProfileStringA(section, key, "", value, 150, file);
    if (!value[0])
        return 0;
    AppendText(value, sizeof value, suffix);
    if (!date[0])
        return 1;

    long wanted = ParseConditionDate(date);
    if (wanted < 0)
        return 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(value, &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(search);
    // The file's UTC date, compared as a number, so a file of 2012 is newer
    // than a script date of 1999.
    SYSTEMTIME time;
    if (!FileTimeToSystemTime(&found.ftLastWriteTime, &time))
        return 0;
    long fileDate = (long)(time.wYear - 1900) * 10000 + time.wMonth * 100 + time.wDay;
    return fileDate >= wanted ? 1 : 0;
}

// Evaluates the condition prefix at *text: 1 or 0, with *text moved past it;
// -1 when the text begins with no condition; -2 for an unknown or unclosed
// "$IF" condition.
static int EvaluatePrefix(const char** text)
{
    const char* p = *text;
    // Room for the five "$IFINI(" fields at their full sizes, with their
    // separators and quotes.
    char arg[TEXT_BUFFER_SIZE * 4];
    int fits = 1;
    const char* after;
    int result;
    if (StartsWithNoCase(p, "$IFINI(")) {
        if (!(after = ReadArgument(p + 7, arg, sizeof arg, &fits)))
            return -2;
        // An argument cut short could lose its date and hold where it should
        // not: it fails instead.
        result = fits && EvaluateIniCondition(arg);
    } else if (StartsWithNoCase(p, "$IFMODULE(")) {
        if (!(after = ReadArgument(p + 10, arg, sizeof arg, &fits)))
            return -2;
        result = IsModuleSelected(arg);
    } else if (StartsWithNoCase(p, "$IFNOTMODULE(")) {
        if (!(after = ReadArgument(p + 13, arg, sizeof arg, &fits)))
            return -2;
        result = !IsModuleSelected(arg);
    } else if (StartsWithNoCase(p, "$IFOS(WINNT)")) {
        after = p + 12;
        result = IsPlatform(VER_PLATFORM_WIN32_NT);
    } else if (StartsWithNoCase(p, "$IFOS(WIN95)")) {
        after = p + 12;
        result = IsWindows9x();
    } else if (StartsWithNoCase(p, "$IFOS(WIN64)")) {
        after = p + 12;
        result = IsWindows64();
    } else if (StartsWithNoCase(p, "$IFADMIN")) {
        after = p + 8;
        result = IsAdministrator();
    } else if (StartsWithNoCase(p, "$IFVIEWER(")) {
        // At most 8 characters up to ")" or the end of the line; a ")" that
        // ends them is skipped, characters beyond the eighth stay text.
        after = p + 10;
        char extension[9];
        size_t n = 0;
        while (n < 8 && after[n] && after[n] != ')')
            ++n;
        CopyTextN(extension, sizeof extension, after, n);
        after += n;
        if (*after == ')')
            ++after;
        result = IsViewerRegistered(extension);
    } else if (StartsWithNoCase(p, "$IF")) {
        return -2;
    } else {
        return -1;
    }
    *text = after;
    return result ? 1 : 0;
}

InfLine EvaluateConditions(InfLine line)
{
    while (line && *line) {
        const char* p = line;
        const int negate = StartsWithNoCase(p, "$NOT");
        if (negate)
            p += 4;
        int holds = 1;
        int known = 1;
        for (;;) {
            int r = EvaluatePrefix(&p);
            if (r == -2) {
                known = 0;
                break;
            }
            holds = (r == -1) ? 1 : r;
            if (negate)
                holds = !holds;
            while (*p == ' ')
                ++p;
            if (!StartsWithNoCase(p, "$IF") || !holds)
                break;
        }
        if (known && holds && !StartsWithNoCase(p, "$IF"))
            return *p ? (InfLine)p : NULL;
        // Dropped: on to the next line of the section.
        line += strlen(line) + 1;
    }
    return NULL;
}

LONG ReadRegistryString(HKEY root, const char* subkey, const char* valueName,
                        char* output, size_t outputSize, const char* def)
{
    if (!output || outputSize == 0)
        return ERROR_INVALID_PARAMETER;
    output[0] = 0;
    HKEY key;
    LONG error = RegOpenKeyExA(root, subkey, 0, KEY_READ, &key);
    if (error != ERROR_SUCCESS)
        return error;
    DWORD type = 0;
    // One byte is kept back for the terminator: a value the registry stores
    // without one still ends inside the buffer.
    DWORD size = (DWORD)(outputSize - 1);
    error = RegQueryValueExA(key, valueName, NULL, &type, (BYTE*)output, &size);
    RegCloseKey(key);
    if (error != ERROR_SUCCESS || type != REG_SZ) {
        CopyText(output, outputSize, def ? def : "");
        return 0;
    }
    output[size < outputSize ? size : outputSize - 1] = 0;
    return 0;
}

int IsWindows64()
{
    char windows[MAX_PATH];
    char path[MAX_PATH + 32];
    if (!GetWindowsFolder(windows, sizeof windows)
        || !FormatText(path, sizeof path, "%s\\SysWOW64\\regsvr32.exe", windows))
        return 0;
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

int IsDirectoryWritable(const char* folder)
{
    // The probe takes a name that does not exist yet: a file or link of the
    // probe's name planted beforehand is neither truncated nor deleted.
    for (int attempt = 0; attempt < 4; ++attempt) {
        char unique[17], probe[MAX_PATH + 48];
        if (!RandomHexDigits(unique, sizeof unique)
            || !FormatText(probe, sizeof probe, "%s\\WindowsIsSilly%s.tmp", folder, unique))
            return 0;
        HANDLE file = CreateFileA(probe, GENERIC_WRITE, 0, NULL, CREATE_NEW,
                                  FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return 1;
        }
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return 0;
    }
    return 0;
}

int IsAdministrator()
{
    if (IsWindows9x())
        return 1;
    SC_HANDLE manager = OpenSCManagerA(NULL, NULL, GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE);
    if (!manager)
        return 0;
    CloseServiceHandle(manager);
    return 1;
}

int IsViewerRegistered(const char* extension)
{
    char type[400 + 24];
    LONG size = 400;
    if (!extension || RegQueryValueA(HKEY_CLASSES_ROOT, extension, type, &size) != ERROR_SUCCESS)
        return 0;
    type[size < 400 ? size : 399] = 0;
    if (!AppendText(type, sizeof type, "\\shell\\open\\command"))
        return 0;
    char command[MAX_PATH];
    size = MAX_PATH - 1;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, type, command, &size) != ERROR_SUCCESS)
        return 0;
    command[size < MAX_PATH ? size : MAX_PATH - 1] = 0;

    const char* p = command;
    while (*p == ' ')
        ++p;
    char program[MAX_PATH];
    if (*p == '"') {
        const char* end = strchr(p + 1, '"');
        CopyTextN(program, sizeof program, p + 1, end ? (size_t)(end - p - 1) : strlen(p + 1));
    } else {
        const char* end = strchr(p, ' ');
        CopyTextN(program, sizeof program, p, end ? (size_t)(end - p) : strlen(p));
    }
    return program[0] && GetFileAttributesA(program) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

int GetCommonFiles64Folder(char* output, size_t size)
{
    typedef BOOL(WINAPI * SpecialFolderPath)(HWND, LPSTR, int, BOOL);
    HMODULE shell = LoadLibraryA("shell32.dll");
    if (!shell)
        return 0;
    SpecialFolderPath getPath = (SpecialFolderPath)(void*)GetProcAddress(shell, "SHGetSpecialFolderPathA");
    int result = 0;
    if (getPath) {
        char path[MAX_PATH];
        CoInitialize(NULL);
        if (getPath(NULL, path, CSIDL_PROGRAM_FILES_COMMONX86, TRUE)) {
            char* x86 = strstr(path, " (x86)");
            if (x86) {
                memmove(x86, x86 + 6, strlen(x86 + 6) + 1);
                result = CopyText(output, size, path);
            }
        }
        CoUninitialize();
    }
    FreeLibrary(shell);
    return result;
}
