// Path and folder helpers of setup: file-name parts, relative paths, folder
// creation with logging, disk folders and the text of the last Windows error.
#pragma once

#include <stddef.h>
#include <windows.h>

// The part after the last '\', '/' or ':' (the whole text when there is none).
const char* GetFileNamePart(const char* path);

// Cuts the file name off in place, dropping the separator unless it follows a
// drive ("C:\file" leaves "C:\").
void StripFileName(char* path);

// Appends a relative path to folder (size bytes) in place: a drive prefix of
// rel is dropped, leading ".\" are skipped and each ".." removes the folder's
// last component (never the root).  1 when it fit, 0 when cut.
int AppendPath(char* folder, size_t size, const char* rel);

// The text after the first '.', or NULL.
const char* GetExtensionPart(const char* path);

// 1 if text (leading ".\" and "./" skipped) occurs in line, compared without
// case, up to the line's first CR, LF, NUL or 0x1A.
int LineContains(const char* line, const char* text);

// Copies the last-write time of one file to another; 1 on success.
int CopyFileTime(const char* from, const char* to);

// Called with each folder that CreateDirectoryPath creates, parents first.
typedef int (*DirectoryNotify)(const char* folder);

// Creates a folder and every missing parent.  0 when the folder was created,
// 1 when not; for a folder that exists already the last error is then
// ERROR_ALREADY_EXISTS.
int CreateDirectoryPath(const char* path, DirectoryNotify notify);

// Writes a LogDirectory entry for a created folder; returns 1.
int LogCreatedDirectory(const char* folder);

// CreateDirectoryPath that logs each folder it creates for removal.
int CreateDirectoryLogged(const char* path);

// The folder of a disk id ('0' is the target folder) from the script's disks
// section; a relative folder is taken from the source folder.  1 with the
// folder in out, 0 when the id is not in the section.
int GetDiskPath(char id, char* out, size_t size);

// The text of the last Windows error with its code, "%s (0x%x)"; empty when
// there is none or it does not fit.
char* FormatLastError(char* out, size_t size);
