// The target folder of the installation as Windows makes it, and whether the
// paths that the script forms under it stay within the path limit.  The
// target page settles both before anything is created.
#pragma once

#include <windows.h>

#include <stddef.h>

// Removes the trailing blanks and dots of every name of the path, in place
// ("." and ".." stay as they are).  Windows drops them from the last name of
// a path it creates, but keeps them in the names before it, so that
// "C:\Programme\Vanto. " is created as "C:\Programme\Vanto" while
// "C:\Programme\Vanto. \morlin.log" is not found.
void TrimNameEnds(char* path);

// The longest paths under the target folder: a file, and a folder (the target
// folder itself is one).  Lengths in characters.
struct ScriptPathLengths {
    size_t file;
    size_t folder;
};

// The longest paths that the installation forms under TargetFolder: the
// removal log, the files of the copy lists (every match of a wildcard whose
// source folder can be listed now) and the removal sections, and the target
// folders of the copy lists.  Only paths that lie in TargetFolder count; a
// value naming the common files folder is not expanded (that would create
// it).  ZIP members are not known before their archive is opened.
ScriptPathLengths LongestScriptPaths();

// The longest file path Windows opens, and the longest folder in which
// GetTempFileNameA still reserves a name (setup's "ins" copies and the old
// copy of a replaced file are made so).
enum { LONGEST_FILE_PATH = MAX_PATH - 1, LONGEST_FOLDER_PATH = MAX_PATH - 14 };

// By how many characters TargetFolder may still grow while every path of
// LongestScriptPaths stays within its limit; negative when it is too long by
// that many.
int TargetFolderRoom();

// The target page's message for a target of `length` characters when at
// most `allowed` fit.
void FormatTargetTooLong(char* out, size_t size, int length, int allowed);
