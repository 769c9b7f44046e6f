// Replacement and deletion of files in use, on real files under Wine.  Wine is
// of the NT family; the Windows 95/98/ME branch runs through the platform
// switch with a Windows folder of the test's own, where WININIT.INI is written.
#include "common_state.h"
#include "file_replace.h"
#include "platform.h"
#include "win_temp_dir.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::string ShortPath(const std::string& path)
{
    char buffer[MAX_PATH];
    DWORD n = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    return (n > 0 && n < sizeof buffer) ? buffer : path;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c + 32);
    return s;
}

// The operations Windows will carry out at the next restart, as (source,
// destination) pairs in queue order; destination "" means deletion.  Paths
// are given without the "\??\" prefix, in small letters.
std::vector<std::pair<std::string, std::string>> PendingOperations()
{
    std::vector<std::pair<std::string, std::string>> result;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key)
        != ERROR_SUCCESS)
        return result;
    DWORD size = 0;
    DWORD type = 0;
    std::vector<char> data;
    if (RegQueryValueExA(key, "PendingFileRenameOperations", NULL, &type, NULL, &size) == ERROR_SUCCESS) {
        data.resize(size + 2, 0);
        RegQueryValueExA(key, "PendingFileRenameOperations", NULL, &type, (BYTE*)data.data(), &size);
    }
    RegCloseKey(key);
    auto clean = [](std::string s) {
        if (!s.empty() && s[0] == '!')
            s.erase(0, 1);
        if (s.compare(0, 4, "\\??\\") == 0)
            s.erase(0, 4);
        return Lower(s);
    };
    for (size_t i = 0; i < data.size() && data[i];) {
        std::string from = &data[i];
        i += from.size() + 1;
        std::string to = i < data.size() ? &data[i] : "";
        i += to.size() + 1;
        result.emplace_back(clean(from), clean(to));
    }
    return result;
}

// Position of an operation in the queue, or -1.
int FindPending(const std::string& from, const std::string& to)
{
    auto ops = PendingOperations();
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i].first == Lower(from) && ops[i].second == Lower(to))
            return (int)i;
    return -1;
}

// The files of a folder whose names match a pattern, as full paths.
std::vector<std::string> Matching(const WinTempDir& folder, const char* pattern)
{
    std::vector<std::string> result;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(folder.file(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return result;
    do
        result.push_back(folder.file(found.cFileName));
    while (FindNextFileA(search, &found));
    FindClose(search);
    return result;
}

bool IsReadOnly(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// A second process that holds a file open with the given sharing; stopped by
// its process id when the object goes.
class FileHolder
{
public:
    // The holder is this test program, or a copy of it given as program.
    FileHolder(const std::string& path, DWORD share, const std::string& program = "")
    {
        char exe[MAX_PATH];
        GetModuleFileNameA(NULL, exe, sizeof exe);
        if (!program.empty())
            lstrcpynA(exe, program.c_str(), sizeof exe);
        char eventName[64];
        snprintf(eventName, sizeof eventName, "qv-hold-%lu-%p", GetCurrentProcessId(), (void*)this);
        HANDLE ready = CreateEventA(NULL, TRUE, FALSE, eventName);
        std::string command = "\"" + std::string(exe) + "\" --hold-file \"" + path + "\" " + std::to_string(share)
                              + " " + eventName;
        STARTUPINFOA si;
        ZeroMemory(&si, sizeof si);
        si.cb = sizeof si;
        std::vector<char> line(command.begin(), command.end());
        line.push_back(0);
        started_ = CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &process_);
        if (started_) {
            HANDLE waits[2] = {ready, process_.hProcess};
            // Ready, or the helper ended because it could not open the file.
            started_ = WaitForMultipleObjects(2, waits, FALSE, 60000) == WAIT_OBJECT_0;
        }
        CloseHandle(ready);
    }
    ~FileHolder()
    {
        if (process_.hProcess) {
            TerminateProcess(process_.hProcess, 0);
            WaitForSingleObject(process_.hProcess, 60000);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
    }
    bool holding() const { return started_; }

private:
    PROCESS_INFORMATION process_ = {};
    bool started_ = false;
};

class FileReplacement : public ::testing::Test
{
protected:
    void SetUp() override { RestartNeeded = 0; }
    void TearDown() override
    {
        OverridePlatformForTest(0);
        OverrideWindowsFolderForTest(NULL);
    }
    WinTempDir dir;
};

TEST_F(FileReplacement, FreeFileIsDeletedAtOnce)
{
    std::string path = dir.write("free.dat", "x");
    EXPECT_NE(DeleteFileOrDefer(path.c_str()), 0);
    EXPECT_FALSE(WinTempDir::exists(path));
    EXPECT_EQ(RestartNeeded, 0);

    // A file that is not there is no work and no restart.
    EXPECT_NE(DeleteFileOrDefer(path.c_str()), 0);
    EXPECT_EQ(RestartNeeded, 0);
}

// A file that nothing holds is replaced at once and its old copy deleted at
// once: nothing waits for a restart, also when the installed file was
// read-only (Windows would not delete a read-only copy at the restart).
TEST_F(FileReplacement, FreeFileIsReplacedAtOnceAndItsOldCopyIsDeleted)
{
    struct Case {
        const char* name;
        DWORD attributes;
    };
    const Case cases[] = {
        {"writable", FILE_ATTRIBUTE_NORMAL},
        {"read-only", FILE_ATTRIBUTE_READONLY},
        {"read-only, hidden and archived", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartNeeded = 0;
        std::string target = dir.write("module.dll", "old");
        std::string replacement = dir.write("ins1.tmp", "new");
        ASSERT_TRUE(SetFileAttributesA(target.c_str(), c.attributes));
        EXPECT_NE(ReplaceFileOrDefer(target.c_str(), replacement.c_str()), 0);
        EXPECT_EQ(WinTempDir::read(target), "new");
        EXPECT_FALSE(WinTempDir::exists(replacement));
        EXPECT_EQ(RestartNeeded, 0);
        for (const std::string& old : Matching(dir, "dll*.tmp")) {
            ADD_FAILURE() << "old copy left: " << old << (IsReadOnly(old) ? " (read-only)" : "");
            EXPECT_LT(FindPending(old, ""), 0);
            SetFileAttributesA(old.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(old.c_str());
        }
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A read-only file that nothing holds is deleted at once, not parked for a
// restart that would not delete it either.
TEST_F(FileReplacement, FreeReadOnlyFileIsDeletedAtOnce)
{
    std::string path = dir.write("schreibgeschuetzt.txt", "x");
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_NE(DeleteFileOrDefer(path.c_str()), 0);
    EXPECT_FALSE(WinTempDir::exists(path));
    EXPECT_EQ(RestartNeeded, 0);
}

TEST_F(FileReplacement, FileHeldByAnotherProcessIsDeletedAtRestart)
{
    std::string path = dir.write("held.dat", "x");
    FileHolder holder(path, FILE_SHARE_READ);
    ASSERT_TRUE(holder.holding());
    EXPECT_NE(DeleteFileOrDefer(path.c_str()), 0);
    EXPECT_TRUE(WinTempDir::exists(path));
    EXPECT_EQ(RestartNeeded, 1);
    EXPECT_GE(FindPending(path, ""), 0);
}

TEST_F(FileReplacement, FileHeldByAnotherProcessIsReplacedAtRestart)
{
    std::string target = dir.write("held.dll", "old");
    std::string replacement = dir.write("ins2.tmp", "new");
    FileHolder holder(target, FILE_SHARE_READ);
    ASSERT_TRUE(holder.holding());
    EXPECT_NE(ReplaceFileOrDefer(target.c_str(), replacement.c_str()), 0);
    EXPECT_EQ(WinTempDir::read(target), "old");
    EXPECT_EQ(RestartNeeded, 1);
    // The target is deleted first, then the replacement takes its name.
    int deletion = FindPending(target, "");
    int rename = FindPending(replacement, target);
    EXPECT_GE(deletion, 0);
    EXPECT_GT(rename, deletion);
}

TEST_F(FileReplacement, ModuleInUseThatAllowsRenamingIsSwappedAtOnce)
{
    // A loaded module is open with delete sharing: it can be renamed.
    std::string target = dir.write("loaded.dll", "old");
    std::string replacement = dir.write("ins3.tmp", "new");
    FileHolder holder(target, FILE_SHARE_READ | FILE_SHARE_DELETE);
    ASSERT_TRUE(holder.holding());
    EXPECT_NE(ReplaceFileOrDefer(target.c_str(), replacement.c_str()), 0);
    EXPECT_EQ(WinTempDir::read(target), "new");
    EXPECT_EQ(RestartNeeded, 0);
}

TEST_F(FileReplacement, RunningProgramIsMovedAsideAndDeletedAtRestart)
{
    // A running program can't be deleted but can be renamed: its name is freed
    // at once.  On the drive of the TEMP folder it moves there; on another
    // drive (Wine's Z:) it stays in its own folder under an "stp" name.
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string buildFolder = QV_BINARY_DIR;
    for (char& c : buildFolder)
        if (c == '/')
            c = '\\';
    struct Case {
        const char* name;
        std::string base;
        bool toTempFolder;
    };
    const Case cases[] = {
        {"on the TEMP folder's drive", "C:\\", true},
        {"on another drive", buildFolder, false},
    };
    char exe[MAX_PATH];
    GetModuleFileNameA(NULL, exe, sizeof exe);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartNeeded = 0;
        WinTempDir folder(c.base.c_str());
        std::string program = folder.file("running.exe");
        ASSERT_TRUE(CopyFileA(exe, program.c_str(), FALSE));
        std::string held = folder.write("held.dat", "x");
        std::string moved;
        {
            FileHolder holder(held, FILE_SHARE_READ, program);
            ASSERT_TRUE(holder.holding());
            EXPECT_NE(DeleteFileOrDefer(program.c_str()), 0);
            EXPECT_FALSE(WinTempDir::exists(program));
            EXPECT_EQ(RestartNeeded, 1);
            std::string place = Lower(c.toTempFolder ? std::string(temp) : folder.path() + "\\") + "stp";
            for (const auto& op : PendingOperations())
                if (op.first.compare(0, place.size(), place) == 0 && op.second.empty()
                    && WinTempDir::exists(op.first))
                    moved = op.first;
            EXPECT_FALSE(moved.empty()) << "no pending deletion of an stp name in " << place;
        }
        if (!moved.empty())
            DeleteFileA(moved.c_str());
    }
}

// Run only by restart_test.sh, in a Wine prefix of its own that is then
// restarted with "wineboot -r" (disabled in the ordinary run).
TEST(DeferredAtRestart, DISABLED_FilesHeldOpenAreScheduled)
{
    const char* folder = getenv("QV_RESTART_FOLDER");
    ASSERT_NE(folder, (const char*)NULL);
    RestartNeeded = 0;
    std::string held = std::string(folder) + "\\held.dat";
    std::string target = std::string(folder) + "\\target.dll";
    std::string replacement = std::string(folder) + "\\ins.tmp";
    FileHolder holdHeld(held, FILE_SHARE_READ);
    FileHolder holdTarget(target, FILE_SHARE_READ);
    ASSERT_TRUE(holdHeld.holding());
    ASSERT_TRUE(holdTarget.holding());
    EXPECT_NE(DeleteFileOrDefer(held.c_str()), 0);
    EXPECT_NE(ReplaceFileOrDefer(target.c_str(), replacement.c_str()), 0);
    EXPECT_EQ(RestartNeeded, 1);

    // A read-only file held without delete sharing can't be swapped now: it
    // loses the attribute, so that the restart can delete it and put the new
    // one in its place.
    std::string locked = std::string(folder) + "\\locked.dll";
    ASSERT_TRUE(SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    FileHolder holdLocked(locked, FILE_SHARE_READ);
    ASSERT_TRUE(holdLocked.holding());
    EXPECT_NE(ReplaceFileOrDefer(locked.c_str(), (std::string(folder) + "\\ins3.tmp").c_str()), 0);
    EXPECT_FALSE(IsReadOnly(locked));

    // Read-only programs, replaced and deleted while they run: the new one is
    // in place and the name is free at once; the old copies can only go at
    // the restart, and are queued without the attribute that would keep them.
    std::string replaced = std::string(folder) + "\\replaced.exe";
    std::string deleted = std::string(folder) + "\\deleted.exe";
    std::string newProgram = std::string(folder) + "\\ins2.tmp";
    FileHolder runReplaced(std::string(folder) + "\\run1.dat", FILE_SHARE_READ, replaced);
    FileHolder runDeleted(std::string(folder) + "\\run2.dat", FILE_SHARE_READ, deleted);
    ASSERT_TRUE(runReplaced.holding());
    ASSERT_TRUE(runDeleted.holding());
    ASSERT_TRUE(SetFileAttributesA(replaced.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributesA(deleted.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_NE(ReplaceFileOrDefer(replaced.c_str(), newProgram.c_str()), 0);
    EXPECT_NE(DeleteFileOrDefer(deleted.c_str()), 0);
    EXPECT_EQ(WinTempDir::read(replaced), "new program");
    EXPECT_FALSE(WinTempDir::exists(deleted));
    int parked = 0;
    for (const auto& op : PendingOperations()) {
        if (!op.second.empty() || !WinTempDir::exists(op.first) || op.first.find(".tmp") == std::string::npos)
            continue;
        ++parked;
        EXPECT_FALSE(IsReadOnly(op.first)) << op.first << " is queued for deletion read-only";
    }
    EXPECT_EQ(parked, 2);  // "dll" beside the program, "stp" in the TEMP folder
}

TEST_F(FileReplacement, TemporaryPaths)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    struct Case {
        std::string path;
        int expected;
    };
    const Case cases[] = {
        {std::string(temp) + "a.dat", 1},
        {Lower(std::string(temp)) + "sub\\a.dat", 1},
        {"D:\\Programme\\Vanto\\x.tmp", 1},
        {"D:\\Programme\\Vanto\\x.TMP", 1},
        {"D:\\Programme\\Vanto\\x.tmp.dll", 0},
        {"D:\\Programme\\Vanto.tmp\\x", 0},
        {"x.tmp", 0},
        {"D:\\Programme\\Vanto\\x.dll", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsTempFilePath(c.path.c_str()), c.expected);
    }
}

TEST_F(FileReplacement, PlatformTestsFollowTheSwitch)
{
    // Wine reports the NT family.
    EXPECT_EQ(IsPlatform(VER_PLATFORM_WIN32_NT), 1);
    EXPECT_EQ(IsWindows9x(), 0);
    OverridePlatformForTest(VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_EQ(IsPlatform(VER_PLATFORM_WIN32_NT), 0);
    EXPECT_EQ(IsWindows9x(), 1);
    OverridePlatformForTest(0);
    EXPECT_EQ(IsWindows9x(), 0);

    EXPECT_EQ(IsDirectory(dir.path().c_str()), 1);
    EXPECT_EQ(IsDirectory(dir.write("f", "").c_str()), 0);
    EXPECT_EQ(IsDirectory(dir.file("none").c_str()), 0);
}

TEST_F(FileReplacement, ReadsAFileIntoGlobalMemoryWithATerminator)
{
    std::string path = dir.write("log.txt", std::string("JApp\r\nBC:\\x\r\n", 13));
    HGLOBAL block = ReadFileToGlobal(path.c_str(), 0);
    ASSERT_NE(block, (HGLOBAL)NULL);
    EXPECT_GE(GlobalSize(block), 14u);
    EXPECT_STREQ((const char*)GlobalLock(block), "JApp\r\nBC:\\x\r\n");
    GlobalUnlock(block);
    GlobalFree(block);

    block = ReadFileToGlobal(path.c_str(), 6);
    ASSERT_NE(block, (HGLOBAL)NULL);
    EXPECT_STREQ((const char*)GlobalLock(block), "BC:\\x\r\n");
    GlobalUnlock(block);
    GlobalFree(block);

    block = ReadFileToGlobal(path.c_str(), 100);  // past the end: empty text
    ASSERT_NE(block, (HGLOBAL)NULL);
    EXPECT_STREQ((const char*)GlobalLock(block), "");
    GlobalUnlock(block);
    GlobalFree(block);

    EXPECT_EQ(ReadFileToGlobal(dir.file("missing").c_str(), 0), (HGLOBAL)NULL);
}

// The Windows 95/98/ME branch, with WININIT.INI in a Windows folder of the test.
class Windows9xReplacement : public FileReplacement
{
protected:
    void SetUp() override
    {
        FileReplacement::SetUp();
        OverridePlatformForTest(VER_PLATFORM_WIN32_WINDOWS);
        OverrideWindowsFolderForTest(windows.path().c_str());
    }
    std::string wininit() const { return WinTempDir::read(windows.file("WININIT.INI")); }
    WinTempDir windows;
};

TEST_F(Windows9xReplacement, ReplacementWritesDeletionThenRenameUnderANewHeader)
{
    std::string target = dir.write("module.dll", "old");
    std::string replacement = dir.write("ins4.tmp", "new");
    EXPECT_NE(ReplaceFileOrDefer(target.c_str(), replacement.c_str()), 0);
    EXPECT_EQ(RestartNeeded, 1);
    EXPECT_EQ(wininit(), "[rename]\r\nNUL=" + ShortPath(target) + "\r\n" + target + "=" + ShortPath(replacement)
                             + "\r\n");
    // Nothing is moved before the restart.
    EXPECT_EQ(WinTempDir::read(target), "old");
    EXPECT_EQ(WinTempDir::read(replacement), "new");
}

TEST_F(Windows9xReplacement, OtherProgramsLinesAreKept)
{
    windows.write("WININIT.INI", "[boot]\r\n\r\nshell=x\n[RENAME]\r\nC:\\A=C:\\B\r\n\r\n[other]\ny=2");
    std::string path = dir.write("held.dat", "x");
    HANDLE own = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(own, INVALID_HANDLE_VALUE);
    EXPECT_NE(DeleteFileOrDefer(path.c_str()), 0);
    CloseHandle(own);
    EXPECT_EQ(RestartNeeded, 1);
    // Lines before the header: CR LF, no empty lines; after it byte for byte.
    EXPECT_EQ(wininit(), "[boot]\r\nshell=x\r\n[RENAME]\r\nNUL=" + ShortPath(path)
                             + "\r\nC:\\A=C:\\B\r\n\r\n[other]\ny=2");
}

TEST_F(Windows9xReplacement, UnreadableFileIsNotReplaced)
{
    std::string ini = windows.write("WININIT.INI", "[rename]\r\nC:\\A=C:\\B\r\n");
    HANDLE locked = CreateFileA(ini.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    EXPECT_EQ(AddWininitRename("C:\\X", NULL), 0);
    CloseHandle(locked);
    EXPECT_EQ(wininit(), "[rename]\r\nC:\\A=C:\\B\r\n");
}

}  // namespace
