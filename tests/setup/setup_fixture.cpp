#include "setup_fixture.h"

#include <windows.h>

#include "win_temp_dir.h"

std::string WindowsPath(const char* path) {
    std::string p = path;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

bool CopyInto(const std::string& source, const std::string& folder, const std::string& name) {
    std::string target = name.empty() ? source.substr(source.find_last_of("\\/") + 1) : name;
    return CopyFileA(source.c_str(), (folder + "\\" + target).c_str(), FALSE) != 0;
}

bool FolderExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool WaitForFileText(const std::string& path, const std::string& part, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (WinTempDir::read(path).find(part) == std::string::npos) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(50);
    }
    return true;
}
