// A folder that holds a copy of setup.exe with its script for one test, and
// the small file helpers the installer tests share.
#pragma once

#include <windows.h>

#include <string>

// A fresh folder under the temporary folder, removed with its contents.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

// Windows path of a build product ("Z:/..." as given to the compiler).
std::string WindowsPath(const char* path);
bool WriteTextFile(const std::string& path, const std::string& bytes);
std::string ReadTextFile(const std::string& path);
bool CopyInto(const std::string& source, const std::string& folder, const std::string& name = "");
bool FolderExists(const std::string& path);
