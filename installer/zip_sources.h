// ZIP sources of the copy lists: a source whose path contains ".ZIP" is
// extracted into the target folder through the UnZip library "unzip32.dll"
// (version 5.5), in two calls of its export Wiz_SingleEntryUnzip: a listing
// pass that measures the archive and creates the member folders, then the
// extraction, which reports each file through the callbacks below.
#pragma once

#include <windows.h>

#include "copy_engine.h"  // CopyCallbackProc

// The library's option record: 17 consecutive fields, zeroed before each call.
struct DCL
{
    int ExtractOnlyNewer;
    int SpaceToUnderscore;
    int PromptToOverwrite;
    int fQuiet;
    int ncflag;
    int ntflag;
    int nvflag;        // verbose listing instead of extraction
    int nfflag;
    int nzflag;
    int ndflag;        // re-create the member folders
    int noflag;        // overwrite existing files without asking
    int naflag;
    int nZIflag;
    int C_flag;
    int fPrivilege;
    LPSTR lpszZipFN;
    LPSTR lpszExtractDir;
};

typedef int (WINAPI* UnzipPrintProc)(LPSTR text, unsigned long size);
typedef void (WINAPI* UnzipSoundProc)(void);
typedef int (WINAPI* UnzipReplaceProc)(LPSTR name);
typedef int (WINAPI* UnzipPasswordProc)(LPSTR buffer, int size, LPCSTR prompt, LPCSTR name);
typedef void (WINAPI* UnzipMessageProc)(unsigned long ucsize, unsigned long csize, unsigned cfactor,
                                        unsigned month, unsigned day, unsigned year, unsigned hour,
                                        unsigned minute, char c, LPSTR name, LPSTR method,
                                        unsigned long crc, char encrypted);
typedef int (WINAPI* UnzipServiceProc)(LPCSTR name, unsigned long size);

// The library's callback record.
struct USERFUNCTIONS
{
    UnzipPrintProc print;
    UnzipSoundProc sound;
    UnzipReplaceProc replace;
    UnzipPasswordProc password;
    UnzipMessageProc SendApplicationMessage;
    UnzipServiceProc ServCallBk;
    unsigned long TotalSizeComp;
    unsigned long TotalSize;
    unsigned long CompFactor;
    unsigned long NumMembers;
    WORD cchComment;
};

typedef int (WINAPI* WizSingleEntryUnzipProc)(int ifnc, char** ifnv, int xfnc, char** xfnv,
                                              DCL* options, USERFUNCTIONS* callbacks);

// The library's answers to its overwrite question.
enum { UnzipOverwrite = 1, UnzipKeepFile = 100 };

// Extracts an archive into a folder: 0 done, 29 on any failure.
int UnzipArchive(const char* archive, const char* targetFolder, CopyCallbackProc callback);

// Finds, checks and loads the library once; its entry point, or NULL after
// telling the user why it can't be used.
WizSingleEntryUnzipProc LoadUnzipDll();

// Tests: the folder searched first for the library in place of setup's own
// folder (NULL: setup's own folder again); forgets a library already found.
void SetUnzipDllFolder(const char* folder);

int WINAPI UnzipPrint(LPSTR text, unsigned long size);
int WINAPI UnzipPassword(LPSTR buffer, int size, LPCSTR prompt, LPCSTR name);
void WINAPI UnzipMessage(unsigned long ucsize, unsigned long csize, unsigned cfactor,
                         unsigned month, unsigned day, unsigned year, unsigned hour,
                         unsigned minute, char c, LPSTR name, LPSTR method,
                         unsigned long crc, char encrypted);
int WINAPI UnzipService(LPCSTR name, unsigned long size);
int WINAPI UnzipReplace(LPSTR name);

// "Die Datei ... existiert bereits. Soll sie überschrieben werden?": IDYES or IDNO.
int AskOverwriteExisting(const char* path);
