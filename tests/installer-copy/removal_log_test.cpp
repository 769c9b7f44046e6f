// The removal-log writer: the exact bytes of a log, the SharedDlls counts, the
// removal sections, "LOGACTION" entries and a log file that can't be created.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "access_entries.h"
#include "access_rights.h"
#include "copy_engine.h"
#include "copy_test_support.h"
#include "paths.h"
#include "removal_log.h"
#include "setup_state.h"
#include "text.h"

namespace {

DWORD SharedCount(const std::string& path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SharedDllsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    DWORD count = 0, size = sizeof count, type = 0;
    if (RegQueryValueExA(key, path.c_str(), NULL, &type, (BYTE*)&count, &size) != ERROR_SUCCESS)
        count = 0;
    RegCloseKey(key);
    return count;
}

void ForgetSharedCount(const std::string& path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SharedDllsKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, path.c_str());
        RegCloseKey(key);
    }
}

// Where two long texts first differ: the line there on both sides, or ""
// when they are equal.  A failure then names the first lost line, not
// megabytes of log.
std::string FirstDifference(const std::string& got, const std::string& expected)
{
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    if (at == got.size() && at == expected.size())
        return "";
    size_t start = got.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    auto lineAt = [&](const std::string& text) {
        return start < text.size() ? text.substr(start, text.find('\r', start) - start) : std::string("<end>");
    };
    return "at byte " + std::to_string(at) + " of " + std::to_string(expected.size()) + ": \"" + lineAt(got) +
           "\" instead of \"" + lineAt(expected) + "\"";
}

std::vector<std::string> Reported;
void RecordFailure(const char* message)
{
    Reported.push_back(message);
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct LogTest : ::testing::Test
{
    void SetUp() override
    {
        CurrentFileFlags = 0;
        Reported.clear();
        SetLogFailureReporter(RecordFailure);
        AllocLogBuffer();
    }
    void TearDown() override
    {
        CloseLog();
        SetLogFailureReporter(nullptr);
    }
};

} // namespace

// A small installation, as the installation sequence runs it: the name, the
// folders on the way to the target, the log file opened, one copy list with a
// plain, a shared and a self-registering file, an entry from "LOGACTION", and
// the removal sections.  The file's bytes equal the golden file, with the
// temporary target folder written as TARGET.
TEST_F(LogTest, SmallInstallationWritesTheGoldenLog)
{
    WinTempDir temp;
    const std::string target = temp.file("Programme\\Vanto");
    CopyText(TargetFolder, sizeof TargetFolder, target.c_str());
    CopyText(SourceFolder, sizeof SourceFolder, temp.path().c_str());
    CreateDirectoryA(temp.file("src").c_str(), NULL);
    WriteBytes(temp.file("src\\readme.txt"), "Lies mich\r\n");
    WriteBytes(temp.file("src\\common.dat"), "gemeinsam\r\n");
    WriteBytes(temp.file("src\\module.ocx"), "Modul\r\n");
    UseScript(temp.path(),
              "[dialogdeu]\nappname=Quorvantis Konfigurator 1\n"
              "[disks]\n1=" + temp.file("src") + ",Diskette 1\n"
              "[app.copy.appstuff]\n#files,$(APPPATH)\n"
              "[files]\n1:readme.txt,Liesmich,10\n"
              "1:common.dat,Gemeinsam,10,$(SHARED)\n"
              "1:module.ocx,Modul,10,$(DLLSELFREGISTER)\n"
              "[app.unsetup.files]\n$(APPPATH)\\settings.ini\n"
              "[app.unsetup.directories]\n$(APPPATH)\\Daten,ignored\n"
              "[app.unsetup.regkey]\nHKEY_CURRENT_USER\\Software\\Quorvantis\n"
              "[app.unsetup.selfregister]\n$(APPPATH)\\extra.ocx\n"
              "[app.unsetup.services]\nQvService\n");
    ForgetSharedCount(target + "\\common.dat");

    WriteLogEntry(LogAppName, "Quorvantis Konfigurator 1");
    ASSERT_EQ(CreateDirectoryLogged(TargetFolder), 0);
    const std::string logPath = target + "\\morlin.log";
    ASSERT_EQ(OpenLogFile(logPath.c_str()), 1);
    EXPECT_EQ(LogBuffer, nullptr);  // the buffered entries went to the file
    ASSERT_EQ(InstallCopyList("app.copy.appstuff", '1'), 1);
    const char logged[] = "HKEY_CURRENT_USER\\Software\\Quorvantis\\Version=3";
    EXPECT_EQ(HandleLogAction(LogRegistryValue, (LPARAM)logged), 1);
    LogUninstallEntries();
    CloseLog();

    std::string golden = WinTempDir::read(FixtureSource("small-install.log"));
    ASSERT_NE(golden, "<missing>");
    std::string written = Replace(WinTempDir::read(logPath), target, "TARGET");
    written = Replace(written, temp.path(), "TEMP");
    EXPECT_EQ(written, golden);
    EXPECT_EQ(SharedCount(target + "\\common.dat"), 1u);
    EXPECT_TRUE(Reported.empty());
    ForgetSharedCount(target + "\\common.dat");
}

// Entry texts: the type character is 'A' + kind with the flags of the copy
// entry for file kinds only; a text is cut to 260 characters while the shared
// count is named by the whole text.
TEST_F(LogTest, TypeCharactersFlagsAndCut)
{
    struct Case { int kind; DWORD flags; const char* text; const char* line; };
    const Case cases[] = {
        {LogFileKept, 0, "C:\\a.dll", "AC:\\a.dll\r\n"},
        {LogFileInstalled, 0, "C:\\b.dll", "BC:\\b.dll\r\n"},
        {LogFileInstalled, FileDllSelfRegister, "C:\\c.ocx", "RC:\\c.ocx\r\n"},
        {LogFileKept, FileDllSelfRegister, "C:\\d.ocx", "QC:\\d.ocx\r\n"},
        {LogRegistryKey, FileDllSelfRegister | FileShared, "HKEY_CLASSES_ROOT\\x", "CHKEY_CLASSES_ROOT\\x\r\n"},
        {LogIniEntry, 0, "win,Sect,Key,Val", "Ewin,Sect,Key,Val\r\n"},
        {LogDirectory, 0, "C:\\Dir", "GC:\\Dir\r\n"},
        {LogGroupFolder, 0, "C:\\Group", "HC:\\Group\r\n"},
        {LogShortcut, FileShared, "C:\\Group\\x.lnk", "IC:\\Group\\x.lnk\r\n"},
        {LogAppName, 0, "", "J\r\n"},
        {LogService, 0, "QvService", "KQvService\r\n"},
        {LogSelfRegisterFile, 0, "C:\\e.ocx", "RC:\\e.ocx\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        AllocLogBuffer();
        CurrentFileFlags = c.flags;
        WriteLogEntry(c.kind, c.text);
        EXPECT_EQ(BufferedLog(), c.line);
    }

    WinTempDir temp;
    std::string longPath = temp.path() + "\\" + std::string(300 - temp.path().size() - 1, 'x');
    ForgetSharedCount(longPath);
    AllocLogBuffer();
    CurrentFileFlags = FileShared;
    WriteLogEntry(LogFileInstalled, longPath.c_str());
    EXPECT_EQ(BufferedLog(), "b" + longPath.substr(0, 260) + "\r\n");
    EXPECT_EQ(SharedCount(longPath), 1u);
    ForgetSharedCount(longPath);
}

// SharedDlls: the first installation writes 1 and 'b'; a second installation
// raises the count to 2 ('r' with self-registration); one installation that
// handles the file twice counts and logs it once; a kept shared file is
// counted too ('a'); the removal sections are never counted.
TEST_F(LogTest, SharedCountsOncePerFileAndInstallation)
{
    WinTempDir temp;
    const std::string shared = temp.file("shared.dll");
    ForgetSharedCount(shared);

    CurrentFileFlags = FileShared;
    WriteLogEntry(LogFileInstalled, shared.c_str());
    WriteLogEntry(LogFileInstalled, shared.c_str());  // the same file again (a retry)
    EXPECT_EQ(BufferedLog(), "b" + shared + "\r\n");
    EXPECT_EQ(SharedCount(shared), 1u);

    AllocLogBuffer();  // the next installation
    CurrentFileFlags = FileShared | FileDllSelfRegister;
    WriteLogEntry(LogFileInstalled, shared.c_str());
    EXPECT_EQ(BufferedLog(), "r" + shared + "\r\n");
    EXPECT_EQ(SharedCount(shared), 2u);

    AllocLogBuffer();
    CurrentFileFlags = FileShared;
    WriteLogEntry(LogFileKept, shared.c_str());
    EXPECT_EQ(BufferedLog(), "a" + shared + "\r\n");
    EXPECT_EQ(SharedCount(shared), 3u);

    // "LOGACTION" with kind 1 while a shared copy entry is current counts.
    AllocLogBuffer();
    EXPECT_EQ(HandleLogAction(LogFileInstalled, (LPARAM)shared.c_str()), 1);
    EXPECT_EQ(SharedCount(shared), 4u);
    ForgetSharedCount(shared);

    // The removal sections reset the flags: an 'R' line is never counted.
    UseScript(temp.path(), "[app.unsetup.selfregister]\n" + shared + "\n");
    AllocLogBuffer();
    CurrentFileFlags = FileShared;
    LogUninstallEntries();
    EXPECT_EQ(BufferedLog(), "R" + shared + "\r\n");
    EXPECT_EQ(SharedCount(shared), 0u);
    EXPECT_EQ(CurrentFileFlags, 0u);
}

// "LOGACTION" takes entries from code of this process: the known kinds with a
// readable one-line text; anything else is refused and writes nothing.
TEST_F(LogTest, LogActionRefusesWhatIsNotAnEntry)
{
    const char text[] = "C:\\Programme\\Vanto\\extra.txt";
    EXPECT_EQ(HandleLogAction(LogFileKept, (LPARAM)text), 1);
    EXPECT_EQ(HandleLogAction(LogService, (LPARAM)"QvService"), 1);
    EXPECT_EQ(HandleLogAction(LogAppName, (LPARAM)"Vanto"), 1);
    const std::string good = std::string("A") + text + "\r\nKQvService\r\nJVanto\r\n";
    EXPECT_EQ(BufferedLog(), good);

    // A page that can't be read, and a text that runs into one without a NUL.
    char* pages = (char*)VirtualAlloc(NULL, 8192, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(pages, nullptr);
    memset(pages, 'x', 8192);
    DWORD old;
    ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old));
    char* runsOut = pages + 4096 - 10;

    struct Case { const char* name; WPARAM kind; LPARAM text; };
    const std::string longText(1500, 'y');
    const Case refused[] = {
        {"kind 3", 3, (LPARAM)text},
        {"kind 11", 11, (LPARAM)text},
        {"kind 0x21", 0x21, (LPARAM)text},
        {"negative kind", (WPARAM)-1, (LPARAM)text},
        {"no text", LogFileKept, 0},
        {"small address", LogFileKept, (LPARAM)0x10},
        {"unreadable page", LogFileKept, (LPARAM)(pages + 4096)},
        {"text into an unreadable page", LogFileKept, (LPARAM)runsOut},
        {"no terminator within 1023 characters", LogFileKept, (LPARAM)longText.c_str()},
        {"CR inside", LogFileKept, (LPARAM)"C:\\a\rJevil"},
        {"LF inside", LogFileKept, (LPARAM)"C:\\a\nJevil"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HandleLogAction(c.kind, c.text), 0);
        EXPECT_EQ(BufferedLog(), good);
    }
    VirtualFree(pages, 0, MEM_RELEASE);
}

// A log file that can't be created is reported once, with its path; the
// entries stay in the buffer, and CloseLog drops them without a second word.
TEST_F(LogTest, LogFileThatCannotBeCreatedIsReportedOnce)
{
    WinTempDir temp;
    const std::string path = temp.file("missing\\morlin.log");
    WriteLogEntry(LogAppName, "Vanto");
    EXPECT_EQ(OpenLogFile(path.c_str()), 0);
    WriteLogEntry(LogDirectory, "C:\\x");
    EXPECT_EQ(OpenLogFile(path.c_str()), 0);
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_NE(Reported[0].find(path), std::string::npos) << Reported[0];
    EXPECT_EQ(BufferedLog(), "JVanto\r\nGC:\\x\r\n");
    CloseLog();
    EXPECT_EQ(Reported.size(), 1u);
    EXPECT_FALSE(WinTempDir::exists(path));
}

// A log always begins with its name line; an empty name gives "J" alone.
// After the file is open every entry goes straight to it.
TEST_F(LogTest, EmptyNameAndDirectWrites)
{
    WinTempDir temp;
    const std::string path = temp.file("morlin.log");
    WriteLogEntry(LogAppName, "");
    ASSERT_EQ(OpenLogFile(path.c_str()), 1);
    EXPECT_EQ(WinTempDir::read(path), "J\r\n");
    WriteLogEntry(LogDirectory, "C:\\Daten");
    EXPECT_EQ(WinTempDir::read(path), "J\r\nGC:\\Daten\r\n");  // unbuffered
    CloseLog();
}

// A log left in the target folder by an earlier installation is kept: the
// new run's entries follow its own, the application-name line stays first
// and once, and a line it holds already is not written again.
TEST_F(LogTest, KeptLogTakesTheNewEntries)
{
    WinTempDir temp;
    const std::string t = temp.file("Vanto"), path = temp.file("morlin.log");
    const std::string folder = "G" + t + "\r\n", old = "B" + t + "\\alt.txt\r\n", added = "B" + t + "\\neu.txt\r\n";
    struct Case { const char* name; std::string kept; std::string expected; };
    const Case cases[] = {
        {"with its name line", "JVanto 1\r\n" + folder + old, "JVanto 1\r\n" + folder + old + added},
        {"LF line ends", "JVanto 1\n" + Replace(folder + old, "\r\n", "\n"),
         "JVanto 1\n" + Replace(folder + old, "\r\n", "\n") + added},
        {"last line without its end", "JVanto 1\r\n" + folder + "B" + t + "\\alt.txt",
         "JVanto 1\r\n" + folder + old + added},
        {"without a name line", old, "JVanto 2\r\n" + old + folder + added},
        {"empty file", "", "JVanto 2\r\n" + folder + old + added},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.kept);
        AllocLogBuffer();
        WriteLogEntry(LogAppName, "Vanto 2");
        WriteLogEntry(LogDirectory, t.c_str());
        ASSERT_EQ(OpenLogFile(path.c_str()), 1);
        WriteLogEntry(LogFileInstalled, (t + "\\alt.txt").c_str());
        WriteLogEntry(LogFileInstalled, (t + "\\neu.txt").c_str());
        CloseLog();
        EXPECT_EQ(WinTempDir::read(path), c.expected);
    }
    EXPECT_TRUE(Reported.empty());
}

// Bytes the log file may still take before a write fails as on a full disk
// (the write that reaches the limit writes its part and fails).
static DWORD BytesBeforeDiskFull;

static BOOL WINAPI WriteUntilDiskFull(HANDLE file, LPCVOID data, DWORD length, LPDWORD written, LPOVERLAPPED overlapped)
{
    DWORD part = length < BytesBeforeDiskFull ? length : BytesBeforeDiskFull;
    BytesBeforeDiskFull -= part;
    if (!WriteFile(file, data, part, written, overlapped))
        return FALSE;
    if (part == length)
        return TRUE;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

// The same full disk as Wine shows it: the write that reaches the limit
// writes its part and succeeds with the short count, the last error left as
// it was (here 0).
static BOOL WINAPI WriteShortWhenDiskFull(HANDLE file, LPCVOID data, DWORD length, LPDWORD written,
                                          LPOVERLAPPED overlapped)
{
    DWORD part = length < BytesBeforeDiskFull ? length : BytesBeforeDiskFull;
    BytesBeforeDiskFull -= part;
    BOOL ok = WriteFile(file, data, part, written, overlapped);
    SetLastError(0);
    return ok;
}

// A log file that fills the disk is reported once, as a full disk (Windows
// error 112), whether the write fails (Windows) or comes back short with no
// error (Wine).
TEST_F(LogTest, FullDiskIsReportedAsSuch)
{
    struct Case { const char* name; LogWriteProc write; };
    const Case cases[] = {{"failed write", WriteUntilDiskFull}, {"short write without an error", WriteShortWhenDiskFull}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinTempDir temp;
        Reported.clear();
        AllocLogBuffer();
        WriteLogEntry(LogAppName, "Vanto");
        BytesBeforeDiskFull = 20;
        SetLogWriteProc(c.write);
        OpenLogFile(temp.file("morlin.log").c_str());
        WriteLogEntry(LogFileInstalled, temp.file("QuorvantisVanto_1.exe").c_str());
        WriteLogEntry(LogFileInstalled, temp.file("QuorvantisVanto_1.bmp").c_str());
        CloseLog();
        SetLogWriteProc(NULL);
        ASSERT_EQ(Reported.size(), 1u);
        EXPECT_NE(Reported[0].find("(Windows-Fehler 112)"), std::string::npos) << Reported[0];
    }
}

// The names in a folder, sorted.
static std::vector<std::string> FolderNames(const WinTempDir& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(folder.file("*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do
            if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, ".."))
                names.push_back(found.cFileName);
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A kept log without an application-name line gets one in front by a
// rewrite that replaces the log only when complete: a disk that fills up at
// any point of it leaves the kept log byte for byte and no temporary file;
// a disk with room gives the log with its name line first.
TEST_F(LogTest, KeptLogWithoutNameLineIsReplacedOnlyWhenRewrittenWhole)
{
    WinTempDir temp;
    const std::string t = temp.file("Vanto"), path = temp.file("morlin.log");
    // An older installation's log: CR LF line ends, its last line without one.
    const std::string kept = "G" + t + "\r\nB" + t + "\\QuorvantisVanto_1.exe\r\nB" + t +
                             "\\QuorvantisVanto_1.bmp\r\nFHKEY_CURRENT_USER\\Software\\Quorvantis\\Vanto\\Pfad=" + t;
    const std::string name = "JVanto 2\r\n";
    const DWORD whole = (DWORD)(name.size() + kept.size() + 2);
    struct Case { const char* name; DWORD room; };
    const Case cases[] = {
        {"full from the start", 0},
        {"full within the name line", 4},
        {"full within the kept entries", (DWORD)name.size() + 30},
        {"full before the last line end", whole - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, kept);
        Reported.clear();
        AllocLogBuffer();
        WriteLogEntry(LogAppName, "Vanto 2");
        BytesBeforeDiskFull = c.room;
        SetLogWriteProc(WriteUntilDiskFull);
        OpenLogFile(path.c_str());
        WriteLogEntry(LogFileInstalled, (t + "\\neu.txt").c_str());
        CloseLog();
        SetLogWriteProc(NULL);
        EXPECT_EQ(WinTempDir::read(path), kept);
        EXPECT_EQ(FolderNames(temp), std::vector<std::string>{"morlin.log"});
        EXPECT_EQ(Reported.size(), 1u);
    }

    SCOPED_TRACE("room enough");
    WriteBytes(path, kept);
    Reported.clear();
    AllocLogBuffer();
    WriteLogEntry(LogAppName, "Vanto 2");
    ASSERT_EQ(OpenLogFile(path.c_str()), 1);
    WriteLogEntry(LogFileInstalled, (t + "\\neu.txt").c_str());
    CloseLog();
    EXPECT_EQ(WinTempDir::read(path), name + kept + "\r\nB" + t + "\\neu.txt\r\n");
    EXPECT_EQ(FolderNames(temp), std::vector<std::string>{"morlin.log"});
    EXPECT_TRUE(Reported.empty());
}

// A shared file that the kept log counted already is not counted again by a
// repair of the same installation: sweepout releases it once.  A shared file
// new to the log is counted and logged as usual.
TEST_F(LogTest, KeptLogSharedFileIsNotCountedTwice)
{
    WinTempDir temp;
    const std::string shared = temp.file("shared.dll"), other = temp.file("other.dll"), path = temp.file("morlin.log");
    ForgetSharedCount(shared);
    ForgetSharedCount(other);
    CurrentFileFlags = FileShared;
    WriteLogEntry(LogFileInstalled, shared.c_str());  // the first installation
    ASSERT_EQ(SharedCount(shared), 1u);
    const std::string kept = "JVanto\r\nb" + shared + "\r\n";
    WriteBytes(path, kept);

    AllocLogBuffer();
    WriteLogEntry(LogAppName, "Vanto");
    ASSERT_EQ(OpenLogFile(path.c_str()), 1);
    CurrentFileFlags = FileShared;
    WriteLogEntry(LogFileInstalled, shared.c_str());
    WriteLogEntry(LogFileInstalled, other.c_str());
    CloseLog();
    EXPECT_EQ(SharedCount(shared), 1u);
    EXPECT_EQ(SharedCount(other), 1u);
    EXPECT_EQ(WinTempDir::read(path), kept + "b" + other + "\r\n");
    ForgetSharedCount(shared);
    ForgetSharedCount(other);
}

// Entries written before the copy phase starts its log are kept and follow
// the application-name line (a name line among them is left out), also in
// the log started again after a target folder that could not be created.
TEST_F(LogTest, EntriesBeforeTheLogStartsFollowTheNameLine)
{
    CloseLog();
    const char early[] = "HKEY_CURRENT_USER\\Software\\Quorvantis\\Frueh=1";
    EXPECT_EQ(HandleLogAction(LogRegistryValue, (LPARAM)early), 1);
    EXPECT_EQ(HandleLogAction(LogAppName, (LPARAM)"Fremd"), 1);  // the log keeps its own name line only
    AllocLogBuffer();
    WriteLogEntry(LogAppName, "Vanto");
    WriteLogEntry(LogDirectory, "Q:\\kein\\Laufwerk");
    EXPECT_EQ(BufferedLog(), std::string("JVanto\r\nF") + early + "\r\nGQ:\\kein\\Laufwerk\r\n");

    AllocLogBuffer();  // back to the target page, then the copy phase again
    WriteLogEntry(LogAppName, "Vanto");
    WinTempDir temp;
    const std::string path = temp.file("morlin.log");
    ASSERT_EQ(OpenLogFile(path.c_str()), 1);
    WriteLogEntry(LogDirectory, temp.path().c_str());
    CloseLog();
    EXPECT_EQ(WinTempDir::read(path), std::string("JVanto\r\nF") + early + "\r\nG" + temp.path() + "\r\n");
}

// Entries that wait for the log file (the folders on the way to a deep
// target, entries sent before the copy phase, a log file that could not be
// created yet) are kept however many there are: 2,000 folder lines of about
// 120 characters, 240 KB, all reach the file, in order, after the name line.
TEST_F(LogTest, EntriesWaitingForTheLogFileAreAllWritten)
{
    WinTempDir temp;
    WriteLogEntry(LogAppName, "Vanto");
    std::string expected = "JVanto\r\n";
    char name[32];
    for (int i = 0; i < 2000; ++i) {
        snprintf(name, sizeof name, "\\Ordner %04d", i);
        const std::string folder = "C:\\Programme\\Quorvantis\\" + std::string(80, 'v') + name;
        WriteLogEntry(LogDirectory, folder.c_str());
        expected += "G" + folder + "\r\n";
    }
    ASSERT_GT(expected.size(), 200000u);
    EXPECT_EQ(FirstDifference(BufferedLog(), expected), "");
    const std::string path = temp.file("morlin.log");
    ASSERT_EQ(OpenLogFile(path.c_str()), 1);
    WriteLogEntry(LogDirectory, temp.path().c_str());
    CloseLog();
    EXPECT_EQ(FirstDifference(WinTempDir::read(path), expected + "G" + temp.path() + "\r\n"), "");
    EXPECT_TRUE(Reported.empty()) << Reported[0];
}

// A product of 5,000 shared files, each handled twice in one installation (a
// second copy list names it again): each is logged once and counted once, so
// that sweepout releases exactly what the installation took.
TEST_F(LogTest, SharedFilesOfALargeProductAreCountedOnceEach)
{
    WinTempDir temp;
    const std::string path = temp.file("morlin.log");
    ASSERT_EQ(OpenLogFile(path.c_str()), 1);
    std::vector<std::string> files;
    char name[48];
    for (int i = 0; i < 5000; ++i) {
        snprintf(name, sizeof name, "\\Gemeinsam %04d.dll", i);
        files.push_back(temp.path() + name);
        ForgetSharedCount(files.back());
    }
    CurrentFileFlags = FileShared;
    std::string expected;
    for (const auto& f : files) {
        WriteLogEntry(LogFileInstalled, f.c_str());
        expected += "b" + f + "\r\n";
    }
    // The second pass names them in another letter case, as a script may.
    for (const auto& f : files) {
        std::string upper = f;
        CharUpperA(&upper[0]);
        WriteLogEntry(LogFileInstalled, upper.c_str());
    }
    CloseLog();
    EXPECT_EQ(FirstDifference(WinTempDir::read(path), expected), "");
    size_t countedTwice = 0;
    std::string first;
    for (const auto& f : files) {
        if (SharedCount(f) != 1 && !countedTwice++)
            first = f;
        ForgetSharedCount(f);
    }
    EXPECT_EQ(countedTwice, 0u) << first;
}

// The log decides what sweepout deletes: its file is the administrators' and
// the system's alone; users may read it, not change or delete it.  (Wine
// keeps no access lists, so the list is checked as built.)
TEST(LogFileAccess, OnlyAdministratorsAndTheSystemMayChangeTheLog)
{
    PACL list = BuildLogFileAccessList();
    ASSERT_TRUE(list);
    EXPECT_EQ(AccessEntries(list), ExpectedEntry("Administrators", FILE_ALL_ACCESS) +
                                       ExpectedEntry("SYSTEM", FILE_ALL_ACCESS) +
                                       ExpectedEntry("Users", FILE_GENERIC_READ));
    EXPECT_EQ(AllowsOrdinaryUsersToWrite(list, 0), 0);
    LocalFree(list);
}
