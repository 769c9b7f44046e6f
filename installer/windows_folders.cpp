/*
 * Reads the file names of the Windows and system folders once, in long and short form and in lower
 * case, into one growing block of NUL-ended names. Pointers to these names are then sorted, so
 * that each question is a binary search. IsInWindowsFolders lists the folders on first use, and
 * ForgetWindowsFolders drops everything so that the next question lists them again. When a listing
 * fails, all state is freed and the answer is 1.
 */
#include "windows_folders.h"

#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include "paths.h"
#include "text.h"

// The names, lower-cased, each ended by a NUL, one after the other in one
// block; and, once both folders are read, a sorted index into it.
static char* NameText = NULL;
// Bytes taken including each NUL, and bytes allocated.
static size_t NameTextUsed = 0, NameTextSize = 0;
static char** Names = NULL;
static size_t NameCount = 0;

// Also works on an already empty state.
void ForgetWindowsFolders()
{
    if (NameText)
        LocalFree(NameText);
    if (Names)
        LocalFree(Names);
    NameText = NULL;
    Names = NULL;
    NameTextUsed = NameTextSize = NameCount = 0;
}

static int AddName(const char* name)
{
    size_t size = strlen(name) + 1;
    if (NameTextUsed + size > NameTextSize) {
        // Doubling plus the name plus 64 KiB; a first name of 12 bytes allocates 65548 bytes.
        size_t grown = 2 * NameTextSize + size + 65536;
        // The block may move; Names is built only after every name is added, so no pointer into
        // the old block is kept.
        char* text = (char*)(NameText ? LocalReAlloc(NameText, grown, LMEM_MOVEABLE) : LocalAlloc(LMEM_FIXED, grown));
        if (!text)
            return 0;
        NameText = text;
        NameTextSize = grown;
    }
    char* copy = NameText + NameTextUsed;
    memcpy(copy, name, size);
    // Lowered in place, so a lookup has to lower its key the same way.
    CharLowerBuffA(copy, (DWORD)(size - 1));
    NameTextUsed += size;
    ++NameCount;
    return 1;
}

// Adds every name of the folder that folderOf gives (GetWindowsDirectoryA or
// GetSystemDirectoryA), in its long and its short form.
static int AddFolder(UINT (WINAPI* folderOf)(LPSTR, UINT))
{
    char folder[MAX_PATH + 1], pattern[MAX_PATH + 1];
    UINT length = folderOf(folder, sizeof folder);
    // A folder that cannot be read, or whose path fills the buffer, fails the whole listing.
    if (!length || length >= sizeof folder || !JoinPath(pattern, sizeof pattern, folder, "*"))
        return 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    int listed = 1;
    do {
        // The first failed add stops the search and makes the listing fail.
        listed = AddName(found.cFileName) && (!found.cAlternateFileName[0] || AddName(found.cAlternateFileName));
    } while (listed && FindNextFileA(search, &found));
    FindClose(search);
    return listed;
}

static int CompareNames(const void* a, const void* b)
{
    return strcmp(*(char* const*)a, *(char* const*)b);
}

static int ListFolders()
{
    if (!AddFolder(GetWindowsDirectoryA) || !AddFolder(GetSystemDirectoryA))
        return 0;
    Names = (char**)LocalAlloc(LMEM_FIXED, (NameCount + 1) * sizeof(char*));
    if (!Names)
        return 0;
    char* name = NameText;
    // Walks the NUL-ended names in the order they were added; NameCount counts each one.
    for (size_t i = 0; i < NameCount; ++i, name += strlen(name) + 1)
        Names[i] = name;
    qsort(Names, NameCount, sizeof(char*), CompareNames);
    return 1;
}

int IsInWindowsFolders(const char* name)
{
    // The freed state makes the next call try the listing again.
    if (!Names && !ListFolders()) {
        ForgetWindowsFolders();
        return 1;
    }
    char lower[MAX_PATH + 1];
    // A name too long for the buffer is answered 1.
    if (!CopyText(lower, sizeof lower, name))
        return 1;
    CharLowerBuffA(lower, (DWORD)strlen(lower));
    const char* key = lower;
    // The array holds pointers, so the key is passed as the address of a pointer.
    return bsearch(&key, Names, NameCount, sizeof(char*), CompareNames) != NULL;
}
