// File helpers of the end-to-end tests of setup (the folder itself:
// win_temp_dir.h).
#pragma once

#include <string>

// Windows path of a build product ("Z:/..." as given to the compiler).
std::string WindowsPath(const char* path);
// Copies a file into a folder, under its own name or `name`.
bool CopyInto(const std::string& source, const std::string& folder, const std::string& name = "");
bool FolderExists(const std::string& path);
