/*
 * Builds a benchmark source tree with an installation script, installs it through the copy engine,
 * and counts the installed files that differ from their sources. MakeTree writes the files under
 * root\disk1 and writes appsetup.inf, whose copy list "app.copy.appstuff" is the one InstallTree
 * installs. CountDifferences rebuilds each file's path with the same folder and file naming, so
 * file i is looked up where MakeTree put it.
 */
#include "big_tree.h"

#include <windows.h>

#include <stdio.h>
#include <string>
#include <vector>

#include "copy_engine.h"

static std::string FolderName(int folder)
{
    char name[16];
    // Folder 3 becomes "d03"; from 100 on the name simply grows ("d123").
    snprintf(name, sizeof name, "d%02d", folder);
    return name;
}

static std::string FileName(int file)
{
    char name[16];
    snprintf(name, sizeof name, "f%04d.bin", file);
    return name;
}

static void FillContent(std::vector<char>& data, int file)
{
    // The seed mixes in the file number, so each file gets its own sequence that a rerun
    // reproduces exactly; each byte is the top 8 bits of one step.
    unsigned state = 2166136261u ^ (unsigned)file;
    for (char& c : data) {
        state = state * 1664525u + 1013904223u;
        c = (char)(state >> 24);
    }
}

static bool WriteWhole(const std::string& path, const char* data, size_t size)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write counts as failure.
    bool ok = WriteFile(h, data, (DWORD)size, &written, NULL) && written == size;
    CloseHandle(h);
    return ok;
}

static std::vector<char> ReadWhole(const std::string& path)
{
    std::vector<char> data;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return data;
    LARGE_INTEGER size;
    GetFileSizeEx(h, &size);
    data.resize((size_t)size.QuadPart);
    DWORD got = 0;
    // Returns empty when the file is missing or the read fails, so an empty file can't be told
    // from a missing one.
    if (!data.empty() && (!ReadFile(h, data.data(), (DWORD)data.size(), &got, NULL) || got != data.size()))
        data.clear();
    CloseHandle(h);
    return data;
}

void MakeTree(const std::string& root, const TreeShape& shape)
{
    const std::string disk = root + "\\disk1";
    CreateDirectoryA(disk.c_str(), NULL);
    std::string script = "[disks]\n1=" + disk + ",Diskette 1\n[app.copy.appstuff]\n";
    std::vector<std::string> sections(shape.folders);
    for (int f = 0; f < shape.folders; ++f) {
        CreateDirectoryA((disk + "\\" + FolderName(f)).c_str(), NULL);
        script += "#" + FolderName(f) + ",$(APPPATH)\\" + FolderName(f) + "\n";
    }
    std::vector<char> data(shape.fileSize);
    for (int i = 0; i < shape.files; ++i) {
        // Files go round-robin: with 10 folders, file 13 lands in d03.
        int f = i % shape.folders;
        FillContent(data, i);
        WriteWhole(disk + "\\" + FolderName(f) + "\\" + FileName(i), data.data(), data.size());
        // Field 3 is 1, so each file weighs 1 and the list's weight equals shape.files.
        sections[f] += "1:" + FolderName(f) + "\\" + FileName(i) + ",,1\n";
    }
    for (int f = 0; f < shape.folders; ++f)
        script += "[" + FolderName(f) + "]\n" + sections[f];
    WriteWhole(root + "\\appsetup.inf", script.data(), script.size());
}

int CountDifferences(const std::string& root, const std::string& target, const TreeShape& shape)
{
    int differences = 0;
    for (int i = 0; i < shape.files; ++i) {
        const std::string relative = FolderName(i % shape.folders) + "\\" + FileName(i);
        std::vector<char> a = ReadWhole(root + "\\disk1\\" + relative);
        std::vector<char> b = ReadWhole(target + "\\" + relative);
        // An empty source also counts, so with fileSize 0 every file is a difference.
        if (a.empty() || a != b)
            ++differences;
    }
    return differences;
}

int InstallTree()
{
    CountCopyWeight(NULL);
    CountCopyWeight("app.copy.appstuff");
    // Walks every disk id and stops at the first pass that fails.
    for (const char* id = DiskIds; *id; ++id)
        if (!InstallCopyList("app.copy.appstuff", *id))
            return 0;
    return 1;
}
