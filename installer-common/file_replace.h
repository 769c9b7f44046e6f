// Replacement and deletion of files that may be in use: done at once where
// Windows allows it, otherwise left to the next restart (MoveFileExA with
// MOVEFILE_DELAY_UNTIL_REBOOT on the NT family, the [rename] section of
// WININIT.INI on Windows 95/98/ME).  Whatever is left to the restart sets
// RestartNeeded (common_state.h).  Platform tests: platform.h.
#pragma once

#include <windows.h>

// 1 if the path lies in the TEMP folder or its file name ends in ".tmp".
int IsTempFilePath(const char* path);

// The file's bytes from offset to its end followed by one NUL byte, in movable
// zero-filled global memory that the caller locks, unlocks and frees; NULL
// when the file can't be opened or read or the memory can't be had.
HGLOBAL ReadFileToGlobal(const char* path, LONG offset);

// Puts the line "destination=short source" (destination "NUL" when absent,
// meaning deletion) directly under the [rename] header of WININIT.INI in the
// Windows folder, keeping every other program's lines.  1 when written, 0
// when the file could not be read or written (it is then left as it was).
int AddWininitRename(const char* source, const char* destination);

// With a replacement: puts it in the place of target, now or at the next
// restart; the old copy, moved aside as "dll....tmp" when the swap works at
// once, is deleted at once or, while a process still holds it, at the next
// restart.  Without one: deletes target now or at the next restart.  Whatever
// is to be deleted loses its read-only attribute first.  Nonzero when the
// work was done or scheduled, or when the file to delete did not exist.
int ReplaceFileOrDefer(const char* target, const char* replacement);

// ReplaceFileOrDefer with no replacement.
int DeleteFileOrDefer(const char* path);
