// A temporary folder for one test of the plain Win32 programs (no toolkit),
// removed with everything in it afterwards.
#pragma once

#include <windows.h>

#include <string>

class WinTempDir
{
public:
    // A new folder in the TEMP folder, or in the folder base when given.
    explicit WinTempDir(const char* base = NULL)
    {
        char temp[MAX_PATH];
        char name[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        GetTempFileNameA(base ? base : temp, "qvt", 0, name);
        DeleteFileA(name);
        CreateDirectoryA(name, NULL);
        path_ = name;
    }
    ~WinTempDir() { removeTree(path_); }
    WinTempDir(const WinTempDir&) = delete;
    WinTempDir& operator=(const WinTempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "\\" + name; }

    // Writes bytes into a file of the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        std::string p = file(name);
        HANDLE h = CreateFileA(p.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        DWORD written = 0;
        if (h != INVALID_HANDLE_VALUE) {
            WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, NULL);
            CloseHandle(h);
        }
        return p;
    }

    // The whole content of a file, or "<missing>".
    static std::string read(const std::string& p)
    {
        HANDLE h = CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               NULL, OPEN_EXISTING, 0, NULL);
        if (h == INVALID_HANDLE_VALUE)
            return "<missing>";
        std::string bytes;
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(h, buffer, sizeof buffer, &n, NULL) && n > 0)
            bytes.append(buffer, n);
        CloseHandle(h);
        return bytes;
    }

    static bool exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
    static void removeTree(const std::string& folder)
    {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string name = found.cFileName;
                if (name == "." || name == "..")
                    continue;
                std::string p = folder + "\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    removeTree(p);
                else {
                    SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileA(p.c_str());
                }
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(folder.c_str());
    }

    std::string path_;
};
