// File helpers of the end-to-end tests of setup (the folder itself:
// win_temp_dir.h), and sweepout run over what they installed.
#pragma once

#include <windows.h>

#include <string>

// Windows path of a build product ("Z:/..." as given to the compiler).
std::string WindowsPath(const char* path);
// Copies a file into a folder, under its own name or `name`.
bool CopyInto(const std::string& source, const std::string& folder, const std::string& name = "");
bool FolderExists(const std::string& path);
// Waits until the text file holds `part` (a program or library that setup
// started writes it), at most timeoutMs; false when it never came.
bool WaitForFileText(const std::string& path, const std::string& part, DWORD timeoutMs = 20000);

// Runs `sweepoutExe` on a removal log as a user would: confirms, waits until
// the removal is done, presses OK and waits for its end (exit code 0).  What
// goes wrong is reported as test failures; a run that does not end is ended.
void RunSweepout(const std::string& sweepoutExe, const std::string& log);
