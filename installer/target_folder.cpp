#include "target_folder.h"

#include "inf_script.h"
#include "line_field.h"
#include "macros.h"
#include "paths.h"
#include "setup_resources.h"
#include "setup_state.h"
#include "text.h"
#include "texts.h"

#include <shlwapi.h>
#include <string.h>

void TrimNameEnds(char* path)
{
    if (!path)
        return;
    char* out = path;
    const char* p = path;
    while (*p) {
        if (*p == '\\' || *p == '/') {
            *out++ = *p++;
            continue;
        }
        const char* name = p;
        while (*p && *p != '\\' && *p != '/')
            ++p;
        size_t keep = (size_t)(p - name);
        int relative = (keep == 1 && name[0] == '.') || (keep == 2 && name[0] == '.' && name[1] == '.');
        while (!relative && keep > 0 && (name[keep - 1] == ' ' || name[keep - 1] == '.'))
            --keep;
        memmove(out, name, keep);
        out += keep;
    }
    *out = 0;
}

namespace {

// Wide enough for any expansion of a script value of 260 characters, so
// that a path longer than the limit is measured whole, never cut to it.
enum { MEASURE_SIZE = 4 * TEXT_BUFFER_SIZE };

// 1 when path is TargetFolder or lies in it.
int IsInTarget(const char* path)
{
    size_t n = strlen(TargetFolder);
    if (n == 0 || _strnicmp(path, TargetFolder, n) != 0)
        return 0;
    char last = TargetFolder[n - 1];
    return path[n] == 0 || path[n] == '\\' || path[n] == '/' || last == '\\' || last == '/';
}

// The expansion of a script value, as setup forms it when it installs; 0
// when the value names the common files folder, whose expansion would create
// that folder now.
int Expand(const char* value, char* out)
{
    if (StrStrIA(value, "$(commonfiles)"))
        return 0;
    ExpandMacros(value, out, MEASURE_SIZE);
    return 1;
}

void NoteFilePath(ScriptPathLengths* longest, const char* path)
{
    if (IsInTarget(path) && strlen(path) > longest->file)
        longest->file = strlen(path);
}

void NoteFile(ScriptPathLengths* longest, const char* folder, const char* name)
{
    char path[2 * MEASURE_SIZE];
    JoinPath(path, sizeof path, folder, name);
    NoteFilePath(longest, path);
}

void NoteFolder(ScriptPathLengths* longest, const char* folder)
{
    if (IsInTarget(folder) && strlen(folder) > longest->folder)
        longest->folder = strlen(folder);
}

// The files that one source entry installs into folder: the name
// of the source, or every file the wildcard matches in a source folder that
// can be listed now.  A ZIP source's members are not known before it is
// opened.
void NoteSourceFiles(ScriptPathLengths* longest, const char* named, const char* folder)
{
    char text[MEASURE_SIZE], source[MEASURE_SIZE];
    CopyText(text, sizeof text, named);
    if (text[0] && text[1] == ':')
        text[0] = (char)(ULONG_PTR)CharUpperA((LPSTR)(ULONG_PTR)(BYTE)text[0]);
    if (!Expand(text, source))
        CopyText(source, sizeof source, text);
    if (StrStrIA(source, ".ZIP"))
        return;
    const char* name = GetFileNamePart(source);
    if (!strpbrk(name, "*?")) {
        NoteFile(longest, folder, name);
        return;
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(source, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            NoteFile(longest, folder, found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// Every line of a copy list, as the copy engine reads it: field 1 a source
// or "?"/"#" and the section of file lines, field 2 the target folder.
void NoteCopyList(ScriptPathLengths* longest, const char* section)
{
    for (InfLine line = InfFindSection(NULL, section); line; line = InfNextLine(line)) {
        char entry[MAX_PATH + 1], target[MAX_PATH + 1], folder[MEASURE_SIZE];
        GetLineField(line, 1, entry, sizeof entry);
        GetLineField(line, 2, target, sizeof target);
        if (!entry[0] || !target[0] || !Expand(target, folder) || !IsInTarget(folder))
            continue;
        NoteFolder(longest, folder);
        if (entry[0] != '?' && entry[0] != '#') {
            NoteSourceFiles(longest, entry, folder);
            continue;
        }
        for (InfLine file = InfFindSection(NULL, entry + 1); file; file = InfNextLine(file)) {
            char named[MAX_PATH + 1];
            GetLineField(file, 1, named, sizeof named);
            NoteSourceFiles(longest, named, folder);
        }
    }
}

// The copy lists of the modules: the ids of the module lines and of the
// setup types' module choices (each id names its copy list).
void NoteModuleCopyLists(ScriptPathLengths* longest)
{
    char section[256];
    for (InfLine line = InfFindSection(NULL, LoadText(IDS_MODULES_SECTION, section)); line; line = InfNextLine(line)) {
        char id[TEXT_BUFFER_SIZE];
        if (GetLineField(line, 1, id, sizeof id) && id[0])
            NoteCopyList(longest, id);
    }
    for (InfLine type = InfFindSection(NULL, "Types"); type; type = InfNextLine(type)) {
        char typeSection[TEXT_BUFFER_SIZE], modules[TEXT_BUFFER_SIZE];
        if (!GetLineField(type, 1, typeSection, sizeof typeSection) ||
            !InfGetValue(NULL, typeSection, "selectedmodules", modules, sizeof modules))
            continue;
        for (char* id = strtok(modules, ","); id; id = strtok(NULL, ","))
            NoteCopyList(longest, id);
    }
}

// The removal sections that name files and folders of the product.
void NoteRemovalSection(ScriptPathLengths* longest, const char* section, int folders)
{
    for (InfLine line = InfFindSection(NULL, section); line; line = InfNextLine(line)) {
        char text[MAX_PATH + 1], path[MEASURE_SIZE];
        if (folders)
            GetLineField(line, 1, text, sizeof text);
        else
            CopyText(text, sizeof text, line);
        if (!Expand(text, path))
            continue;
        if (folders)
            NoteFolder(longest, path);
        else
            NoteFilePath(longest, path);
    }
}

}  // namespace

ScriptPathLengths LongestScriptPaths()
{
    ScriptPathLengths longest = {0, strlen(TargetFolder)};
    char logName[TEXT_BUFFER_SIZE];
    if (!InfGetValue(NULL, "Morlin", "logfile", logName, sizeof logName))
        CopyText(logName, sizeof logName, "morlin.log");
    NoteFile(&longest, TargetFolder, logName);

    char section[256];
    NoteCopyList(&longest, LoadText(IDS_APPSTUFF_SECTION, section));
    NoteCopyList(&longest, LoadText(IDS_DEUSTUFF_SECTION, section));
    NoteModuleCopyLists(&longest);

    NoteRemovalSection(&longest, "app.unsetup.files", 0);
    NoteRemovalSection(&longest, "app.unsetup.selfregister", 0);
    NoteRemovalSection(&longest, "app.unsetup.directories", 1);
    return longest;
}

int TargetFolderRoom()
{
    ScriptPathLengths longest = LongestScriptPaths();
    int fileRoom = LONGEST_FILE_PATH - (int)longest.file;
    int folderRoom = LONGEST_FOLDER_PATH - (int)longest.folder;
    return fileRoom < folderRoom ? fileRoom : folderRoom;
}

void FormatTargetTooLong(char* out, size_t size, int length, int allowed)
{
    FormatText(out, size,
               "Der Zielpfad ist zu lang: Setup legt darin Dateien und Verzeichnisse an, deren Pfade "
               "länger würden, als Windows es zulässt.\r\n\r\n"
               "Bitte wählen Sie einen Zielpfad mit höchstens %d Zeichen (der angegebene hat %d).",
               allowed > 0 ? allowed : 0, length);
}
