// Shared pieces of the uninstaller tests: a temporary folder with helpers to
// write removal logs, registry keys under a test-only path, and the counters
// and SharedDLLs counts reset for each test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "removal.h"
#include "sweepout_state.h"
#include "sweepout_ui.h"
#include "win_temp_dir.h"

// Registry keys the tests create and remove; nothing outside it is touched
// except SharedDLLs values named by the tests' own temporary paths.
const char kTestRegistryPath[] = "Software\\QuorvantisTests\\Uninstaller";

// A Windows path with backslashes from the build's "Z:/..." form.
inline std::string WinPath(std::string p) {
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

// Every message box a test's code would have shown, answered by `answer`.
struct RecordedBox {
    std::string text;
    std::string caption;
    UINT type;
};
std::vector<RecordedBox>& RecordedBoxes();
int RecordBox(const char* text, const char* caption, UINT type);

class UninstallerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A removal log from lines (CR LF added), written into the folder.
    std::string writeLog(const std::vector<std::string>& lines, const std::string& name = "morlin.log");
    // A file in the folder with some content.
    std::string makeFile(const std::string& name);
    std::string makeFolder(const std::string& name);

    // The test's own SharedDLLs key (HKCU\kTestRegistryPath\SharedDLLs).
    void setSharedCount(const std::string& path, DWORD count);
    // -1 when the value is missing.
    long sharedCount(const std::string& path);

    WinTempDir dir_;
    std::string sharedKey_;
};

bool RegistryKeyExists(HKEY root, const std::string& key);
bool RegistryValueExists(HKEY root, const std::string& key, const std::string& name);
void SetRegistryString(HKEY root, const std::string& key, const std::string& name, const std::string& value);
