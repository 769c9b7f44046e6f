// The removal pass over real removal logs: order of files and folders, the
// counters the user sees, SharedDLLs counts, registry, INI entries, module
// unregistration, the folders that are never removed and malformed lines.
#include "uninstaller_fixture.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "file_replace.h"
#include "log_kinds.h"
#include "platform.h"
#include "removal_log.h"
#include "setup_state.h"
#include "copy_engine.h"
#include "inf_script.h"
#include "stages.h"
#include "sweepout_resources.h"

// Function-local static, so every test of the process shares one list; UninstallerTest::SetUp
// clears it, which leaves only the boxes of the running test in it.
std::vector<RecordedBox>& RecordedBoxes() {
    static std::vector<RecordedBox> boxes;
    return boxes;
}

// The hook SetUp installs in place of real message boxes: it keeps text, caption and type, and
// answers IDNO when the type has the MB_YESNO bit and IDOK otherwise, so any Yes/No question the
// uninstaller asks is declined.
int RecordBox(const char* text, const char* caption, UINT type) {
    RecordedBoxes().push_back({text, caption, type});
    return (type & MB_YESNO) ? IDNO : IDOK;  // never Yes
}

// Resets the globals the pass counts into, because they keep their values between tests, then
// routes boxes to RecordBox. The SharedDLLs key is created under the test path in
// HKEY_CURRENT_USER before the uninstaller is pointed at it, so every shared count the tests set
// or read lives there and TearDown removes it with the rest.
void UninstallerTest::SetUp() {
    ProgramInstance = GetModuleHandleA(NULL);
    LanguageBase = 0;
    DeletedFiles = DeletedRegistryEntries = DeletedShortcuts = DeletedFolders = 0;
    ProgressDialog = NULL;
    RecordedBoxes().clear();
    SetMessageBoxHookForTest(RecordBox);
    sharedKey_ = std::string(kTestRegistryPath) + "\\SharedDLLs";
    HKEY key;
    RegCreateKeyA(HKEY_CURRENT_USER, sharedKey_.c_str(), &key);
    RegCloseKey(key);
    OverrideSharedDllsKeyForTest(HKEY_CURRENT_USER, sharedKey_.c_str());
}

// Undoes SetUp in reverse order: the SharedDLLs override and the hook first, then the whole test
// registry tree, which takes the SharedDLLs key and every key a test created under
// kTestRegistryPath.
void UninstallerTest::TearDown() {
    OverrideSharedDllsKeyForTest(NULL, NULL);
    SetMessageBoxHookForTest(NULL);
    RegDeleteTreeA(HKEY_CURRENT_USER, kTestRegistryPath);
    // The pass makes the drive root the current folder; the temporary folder
    // can then go.
}

// Each line, the last included, gets a CR LF: {"JApp", "Bx"} becomes "JApp\r\nBx\r\n". Returns the
// path dir_.write gives back.
std::string UninstallerTest::writeLog(const std::vector<std::string>& lines, const std::string& name) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return dir_.write(name, text);
}

// A file of seven bytes; the tests only check whether it still exists.
std::string UninstallerTest::makeFile(const std::string& name) { return dir_.write(name, "content"); }

// The result of CreateDirectoryA is not checked, so a folder that already exists is fine; the path
// is returned either way.
std::string UninstallerTest::makeFolder(const std::string& name) {
    std::string p = dir_.file(name);
    CreateDirectoryA(p.c_str(), NULL);
    return p;
}

// The value is named by the file's full path and stored as REG_DWORD, the form sharedCount reads
// back. ASSERT_EQ in a void helper ends only this helper on failure, not the calling test.
void UninstallerTest::setSharedCount(const std::string& path, DWORD count) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, sharedKey_.c_str(), &key), ERROR_SUCCESS);
    RegSetValueExA(key, path.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
    RegCloseKey(key);
}

// Returns -1 when the value is missing or is not a REG_DWORD, so the tables can tell a deleted
// value (-1) from a count of 0.
long UninstallerTest::sharedCount(const std::string& path) {
    DWORD count = 0, size = sizeof count;
    if (RegGetValueA(HKEY_CURRENT_USER, sharedKey_.c_str(), path.c_str(), RRF_RT_REG_DWORD, NULL, &count, &size) !=
        ERROR_SUCCESS)
        return -1;
    return (long)count;
}

// True only when the key can be opened for reading; the handle is closed at once.
bool RegistryKeyExists(HKEY root, const std::string& key) {
    HKEY k;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

// An empty name is passed as NULL, which asks for the key's default value; with RRF_RT_ANY and no
// buffers the call only tests that the value exists.
bool RegistryValueExists(HKEY root, const std::string& key, const std::string& name) {
    return RegGetValueA(root, key.c_str(), name.empty() ? NULL : name.c_str(), RRF_RT_ANY, NULL, NULL, NULL) ==
           ERROR_SUCCESS;
}

// RegCreateKeyA makes any missing keys along the path; the size counts the terminating null. An
// empty name writes the default value.
void SetRegistryString(HKEY root, const std::string& key, const std::string& name, const std::string& value) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyA(root, key.c_str(), &k), ERROR_SUCCESS);
    RegSetValueExA(k, name.empty() ? NULL : name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   (DWORD)value.size() + 1);
    RegCloseKey(k);
}

namespace {

// The same CR LF joining as writeLog, but the text goes straight to ProcessRemovalLog without a
// file.
std::string LogText(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

// The table shows that bits 0x20 and 0x10 of the type character are ignored: 'a' (0x61), 'Q'
// (0x51) and 'q' (0x71) all give the kind of 'A' (0x41), and 'S' gives that of 'C'. Kinds then
// count up from 'A', so 'L' is 11. '@', just below 'A', and '\xE4' give a negative kind.
TEST(LogLineKindTest, TypeCharactersGiveKindsWithFlagBitsCleared) {
    struct Case {
        char c;
        int kind;
    };
    const Case kCases[] = {{'A', 0}, {'a', 0}, {'Q', 0}, {'q', 0}, {'B', 1},  {'b', 1},  {'R', 1},
                           {'r', 1}, {'C', 2}, {'D', 3}, {'E', 4}, {'F', 5},  {'G', 6},  {'H', 7},
                           {'I', 8}, {'J', 9}, {'K', 10}, {'L', 11}, {'S', 2}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(1, c.c));
        EXPECT_EQ(LogLineKind(c.c), c.kind);
    }
    EXPECT_LT(LogLineKind('@'), 0);
    EXPECT_LT(LogLineKind('\xE4'), 0);
}

// The log lists the folder first and the file last, yet all three go: the pass does not delete in
// line order, since a folder can only be removed once it is empty.
TEST_F(UninstallerTest, FileIsDeletedBeforeItsFolderAndSubfolderBeforeFolder) {
    std::string folder = makeFolder("app");
    std::string sub = makeFolder("app\\sub");
    std::string file = makeFile("app\\sub\\prog.exe");
    ProcessRemovalLog(LogText({"JApp", "G" + folder, "G" + sub, "B" + file}).c_str());
    EXPECT_FALSE(WinTempDir::exists(file));
    EXPECT_FALSE(WinTempDir::exists(sub));
    EXPECT_FALSE(WinTempDir::exists(folder));
    EXPECT_EQ(DeletedFiles, 1u);
    EXPECT_EQ(DeletedFolders, 2u);
}

// RegisterUninstallClass and CreateProgressDialog must come first, because the counters reach the
// window through ProgressDialog. Expected: files 3 from the 'B' and 'A' lines, shortcuts 1 from
// 'I', registry 2 from 'F' and 'C', folders 2 from 'G' and 'H'. The dialog is destroyed here
// because SetUp only sets the pointer back to NULL.
TEST_F(UninstallerTest, ProgressDialogShowsWhatThePassActedOn) {
    RegisterUninstallClass(ProgramInstance);
    ASSERT_TRUE(CreateProgressDialog(ProgramInstance));
    std::string f1 = makeFile("one.dll"), f2 = makeFile("two.dll"), f3 = makeFile("three.hlp");
    std::string lnk = makeFile("App.lnk");
    std::string g1 = makeFolder("g1"), g2 = makeFolder("g2");
    std::string key = std::string(kTestRegistryPath) + "\\Counted";
    ProcessRemovalLog(LogText({"JApp", "G" + g1, "B" + f1, "A" + f2, "B" + f3, "I" + lnk, "H" + g2,
                               "FHKEY_CURRENT_USER\\" + key + "\\Name=1", "CHKEY_CURRENT_USER\\" + key})
                          .c_str());
    struct Counter {
        int id;
        UINT shown;
    };
    const Counter kCounters[] = {{IDC_FILES_COUNT, 3}, {IDC_SHORTCUTS_COUNT, 1}, {IDC_REGISTRY_COUNT, 2},
                                 {IDC_FOLDERS_COUNT, 2}};
    for (const auto& c : kCounters) {
        SCOPED_TRACE(c.id);
        char text[32];
        GetDlgItemTextA(ProgressDialog, c.id, text, sizeof text);
        EXPECT_EQ(std::string(text), std::to_string(c.shown));
    }
    DestroyWindow(ProgressDialog);
}

// Lower-case 'b' marks a shared file. Traced: a count of 2 drops to 1 and keeps the file; 1 and 0
// delete both the file and its value; with no value the file stays and none is made. DeletedFiles
// is reset per case and each case has its own file name, so nothing carries over.
TEST_F(UninstallerTest, SharedFilesFollowTheirCounts) {
    // count before, file deleted, count after (-1 missing), counted as a file
    struct Case {
        long before;
        bool deleted;
        long after;
    };
    const Case kCases[] = {{2, false, 1}, {1, true, -1}, {0, true, -1}, {-1, false, -1}};
    int i = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.before);
        DeletedFiles = 0;
        std::string file = makeFile("shared" + std::to_string(i++) + ".dll");
        if (c.before >= 0) setSharedCount(file, (DWORD)c.before);
        ProcessRemovalLog(("b" + file + "\r\n").c_str());
        EXPECT_EQ(!WinTempDir::exists(file), c.deleted);
        EXPECT_EQ(sharedCount(file), c.after);
        EXPECT_EQ(DeletedFiles, c.deleted ? 1u : 0u);
    }
}

// Count 2: the first pass only lowers it to 1; the second meets 1, deletes the file and removes
// the value.
TEST_F(UninstallerTest, SecondUninstallationDeletesASharedFileThatTheFirstKept) {
    std::string file = makeFile("common.dll");
    setSharedCount(file, 2);
    std::string log = "b" + file + "\r\n";
    ProcessRemovalLog(log.c_str());
    EXPECT_TRUE(WinTempDir::exists(file));
    ProcessRemovalLog(log.c_str());
    EXPECT_FALSE(WinTempDir::exists(file));
    EXPECT_EQ(sharedCount(file), -1);
}

// 'r' is the shared form of a module line. The marker file written by the module's
// DllUnregisterServer exists while the module itself is gone, which shows that unregistration ran
// before deletion; success shows no box.
TEST_F(UninstallerTest, SelfRegisteringModuleIsUnregisteredBeforeItIsDeleted) {
    std::string module = dir_.file("unreg_module.dll");
    ASSERT_TRUE(CopyFileA(WinPath(QV_UNREG_MODULE).c_str(), module.c_str(), FALSE));
    setSharedCount(module, 1);
    ProcessRemovalLog(("r" + module + "\r\n").c_str());
    EXPECT_TRUE(WinTempDir::exists(module + ".unregistered"));
    EXPECT_FALSE(WinTempDir::exists(module));
    EXPECT_EQ(sharedCount(module), -1);
    EXPECT_TRUE(RecordedBoxes().empty());
}

// 'R' lines: a module without the export and a path that does not exist each give exactly one box
// with the hand icon and that caption, and the module without the export is deleted anyway.
TEST_F(UninstallerTest, ModulesThatCannotBeUnregisteredAreReportedAndStillDeleted) {
    std::string plain = dir_.file("plain_module.dll");
    ASSERT_TRUE(CopyFileA(WinPath(QV_PLAIN_MODULE).c_str(), plain.c_str(), FALSE));
    std::string missing = dir_.file("missing.ocx");
    struct Case {
        std::string line;
        const char* message;
    };
    const Case kCases[] = {{"R" + plain, "OCX does not offer unregister function"},
                           {"R" + missing, "Can't find an OCX to unregister"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        RecordedBoxes().clear();
        ProcessRemovalLog((c.line + "\r\n").c_str());
        ASSERT_EQ(RecordedBoxes().size(), 1u);
        EXPECT_EQ(RecordedBoxes()[0].text, c.message);
        EXPECT_EQ(RecordedBoxes()[0].caption, "Confirm delete request");
        EXPECT_EQ(RecordedBoxes()[0].type, (UINT)MB_ICONHAND);
    }
    EXPECT_FALSE(WinTempDir::exists(plain));
}

// A module of the other bitness (LoadLibraryA fails with ERROR_BAD_EXE_FORMAT)
// goes to the registration program of the SysWOW64 folder with "/s /u",
// which the pass waits for; the module is then deleted with the files.
TEST_F(UninstallerTest, ModuleOfTheOtherBitnessIsUnregisteredByTheSysWow64Program) {
    // The file holds text, not a loadable image; the two asserts make sure LoadLibraryA fails with
    // ERROR_BAD_EXE_FORMAT, the failure this test depends on.
    std::string module = dir_.write("anders.ocx", "not a module of this process");
    ASSERT_EQ(LoadLibraryA(module.c_str()), (HMODULE)NULL);
    ASSERT_EQ(GetLastError(), (DWORD)ERROR_BAD_EXE_FORMAT);
    std::string windows = makeFolder("windows");
    makeFolder("windows\\SysWOW64");
    std::string program = windows + "\\SysWOW64\\regsvr32.exe";
    ASSERT_TRUE(CopyFileA(WinPath(QV_FAKE_REGSVR32).c_str(), program.c_str(), FALSE));
    setSharedCount(module, 1);
    // Points the uninstaller's Windows folder at the test folder so that it starts the
    // regsvr32.exe copied there; it is set back right after the pass so later tests see the real
    // one. The args file read below holds the command line that program was given.
    OverrideWindowsFolderForTest(windows.c_str());
    ProcessRemovalLog(("r" + module + "\r\n").c_str());
    OverrideWindowsFolderForTest(NULL);
    EXPECT_EQ(WinTempDir::read(windows + "\\SysWOW64\\regsvr32.args"),
              "\"" + program + "\" /s /u \"" + module + "\"");
    EXPECT_FALSE(WinTempDir::exists(module));
    EXPECT_TRUE(RecordedBoxes().empty());
}

// The two 'F' lines delete the default value (empty name before '=') and Path; the lower-case root
// name still matches. 'C' removes the Command subkey before its parent verb key. Values and Kept
// stay, because 'F' lines touch values only. Each of the four lines counts once.
TEST_F(UninstallerTest, RegistryValuesAndKeysAreDeletedAsLogged) {
    std::string verb = std::string(kTestRegistryPath) + "\\qcffile\\shell\\open";
    std::string values = std::string(kTestRegistryPath) + "\\Values";
    SetRegistryString(HKEY_CURRENT_USER, verb + "\\Command", "", "prog.exe %1");
    SetRegistryString(HKEY_CURRENT_USER, values, "", "default");
    SetRegistryString(HKEY_CURRENT_USER, values, "Path", "C:\\x");
    SetRegistryString(HKEY_CURRENT_USER, values, "Kept", "1");
    ProcessRemovalLog(LogText({"FHKEY_CURRENT_USER\\" + values + "\\=default",
                               "Fhkey_current_user\\" + values + "\\Path=C:\\x",
                               "CHKEY_CURRENT_USER\\" + verb + "\\Command", "CHKEY_CURRENT_USER\\" + verb})
                          .c_str());
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, verb));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, values));
    EXPECT_FALSE(RegistryValueExists(HKEY_CURRENT_USER, values, ""));
    EXPECT_FALSE(RegistryValueExists(HKEY_CURRENT_USER, values, "Path"));
    EXPECT_TRUE(RegistryValueExists(HKEY_CURRENT_USER, values, "Kept"));
    EXPECT_EQ(DeletedRegistryEntries, 4u);
}

// Every line is malformed or names a key that still has a subkey; none deletes anything, yet each
// adds one to DeletedRegistryEntries, so the count equals the number of lines.
TEST_F(UninstallerTest, MalformedRegistryLinesDeleteNothingAndAreStillCounted) {
    std::string key = std::string(kTestRegistryPath) + "\\Keep";
    SetRegistryString(HKEY_CURRENT_USER, key + "\\Sub", "Name", "1");
    const std::vector<std::string> kLines = {
        "FHKEY_CURRENT_USER\\" + key + "\\Sub\\Name",        // no '='
        "FHKEY_CURRENT_USER\\" + key + ",x\\Sub\\Name=1",    // ',' before '='
        "FHKEY_CURRENT_USER=1",                              // no backslashes
        "CHKEY_CURRENT_USER",                                // no backslash
        "CHKEY_CURRENT_USER\\",                              // empty key path
        "CHKEY_CURRENT_USER\\" + key,                        // has a subkey
    };
    ProcessRemovalLog(LogText(kLines).c_str());
    EXPECT_TRUE(RegistryValueExists(HKEY_CURRENT_USER, key + "\\Sub", "Name"));
    EXPECT_EQ(DeletedRegistryEntries, (DWORD)kLines.size());
}

// Names in double quotes are read whole: a "," or "=" inside belongs to the
// name, two double quotes stand for one.
TEST_F(UninstallerTest, QuotedRegistryNamesAreDeletedWhole) {
    // Traced: in "...\A=B\Na=me" the last backslash splits key A=B from name Na=me, so value B\Na
    // of key A stays; two double quotes become one, giving the name Say "hi" while Say stays; a
    // quoted path ending in a backslash names the default value of key x,y. The 'C' lines take
    // print,all after its Command, leaving shell and Acme. Five lines, five counts.
    const std::string base = std::string(kTestRegistryPath) + "\\Quoted";
    SetRegistryString(HKEY_CURRENT_USER, base + "\\Acme", "Keep", "1");
    SetRegistryString(HKEY_CURRENT_USER, base + "\\Acme,Tools\\shell\\print,all\\Command", "", "p.exe");
    SetRegistryString(HKEY_CURRENT_USER, base + "\\A=B", "Na=me", "1");
    SetRegistryString(HKEY_CURRENT_USER, base + "\\A", "B\\Na", "1");
    SetRegistryString(HKEY_CURRENT_USER, base + "\\Sub", "Say \"hi\"", "1");
    SetRegistryString(HKEY_CURRENT_USER, base + "\\Sub", "Say", "1");
    SetRegistryString(HKEY_CURRENT_USER, base + "\\x,y", "", "default");
    const std::string root = "HKEY_CURRENT_USER\\" + base;
    ProcessRemovalLog(LogText({"C\"" + root + "\\Acme,Tools\\shell\\print,all\\Command\"",
                               "C\"" + root + "\\Acme,Tools\\shell\\print,all\"",
                               "F\"" + root + "\\A=B\\Na=me\"=1",
                               "F\"" + root + "\\Sub\\Say \"\"hi\"\"\"=1",
                               "F\"" + root + "\\x,y\\\"=default"})
                          .c_str());
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, base + "\\Acme,Tools\\shell\\print,all"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, base + "\\Acme,Tools\\shell"));
    EXPECT_TRUE(RegistryValueExists(HKEY_CURRENT_USER, base + "\\Acme", "Keep"));
    EXPECT_FALSE(RegistryValueExists(HKEY_CURRENT_USER, base + "\\A=B", "Na=me"));
    EXPECT_TRUE(RegistryValueExists(HKEY_CURRENT_USER, base + "\\A", "B\\Na"));
    EXPECT_FALSE(RegistryValueExists(HKEY_CURRENT_USER, base + "\\Sub", "Say \"hi\""));
    EXPECT_TRUE(RegistryValueExists(HKEY_CURRENT_USER, base + "\\Sub", "Say"));
    EXPECT_FALSE(RegistryValueExists(HKEY_CURRENT_USER, base + "\\x,y", ""));
    EXPECT_EQ(DeletedRegistryEntries, 5u);
}

// A key line that the field rules would cut to another key acts on nothing:
// a second field, an "=" inside a key path, or a quoted name that is not
// closed (an entry cut at its length limit).
TEST_F(UninstallerTest, KeyLinesThatWouldNameAnotherKeyActOnNothing) {
    // Each unquoted line, if cut at ',' or '=', would name a key that exists (Acme or A); the pass
    // refuses it instead, and the quoted ones without a clean end are refused too. All five are
    // still counted.
    const std::string base = std::string(kTestRegistryPath) + "\\Cut";
    SetRegistryString(HKEY_CURRENT_USER, base + "\\Acme", "Keep", "1");
    SetRegistryString(HKEY_CURRENT_USER, base + "\\A", "", "1");
    SetRegistryString(HKEY_CURRENT_USER, base + "\\Acme,Tools", "", "1");
    const std::string root = "HKEY_CURRENT_USER\\" + base;
    const std::vector<std::string> kLines = {
        "C" + root + "\\Acme,Tools",      // cut at "," it would be ...\Acme
        "C" + root + "\\A=B",             // cut at "=" it would be field "B"
        "C\"" + root + "\\Acme,Tools",   // no closing quote
        "C\"" + root + "\\Acme\",extra",  // text after the quoted name
        "F\"" + root + "\\Acme\\Keep\"", // no "=" after the quoted name
    };
    ProcessRemovalLog(LogText(kLines).c_str());
    EXPECT_TRUE(RegistryValueExists(HKEY_CURRENT_USER, base + "\\Acme", "Keep"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, base + "\\A"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, base + "\\Acme,Tools"));
    EXPECT_EQ(DeletedRegistryEntries, (DWORD)kLines.size());

    // A key logged as "name=key path" in old logs is still deleted.
    ProcessRemovalLog(("C1=" + root + "\\A\r\n").c_str());
    // In the old form the text up to '=' is skipped and the rest is the key path, so key A goes
    // this time.
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, base + "\\A"));
}

// What setup logs for names holding ",", "=" or a double quote, the
// uninstaller removes: exactly those keys and values, nothing beside them.
TEST_F(UninstallerTest, NamesSetupLogsInQuotesAreRemovedWhole) {
    // Setup's own code writes the log: SelectInfBuffer(NULL) saves the current script so it can be
    // restored, the app name entry comes before OpenLogFile, and CloseLog ends the log before it
    // is read. The association verb print,all makes a key beside the existing print key, which
    // must survive removal. The HKEY_CLASSES_ROOT keys are removed by hand at the end, since
    // TearDown only clears the test path.
    const std::string base = std::string(kTestRegistryPath) + "\\RoundTrip";
    SetRegistryString(HKEY_CURRENT_USER, base + "\\A", "B\\Name", "1");
    SetRegistryString(HKEY_CLASSES_ROOT, "qvrtripfile\\shell\\print", "", "kept");
    const std::string script = dir_.write(
        "appsetup.inf", "[ASSOCIATIONS]\nqvrtrip,\"Round trip\",\"print,all\",\"printer.exe %1\",r.ico,\n"
                        "[REGISTRY]\n\"HKEY_CURRENT_USER\\" + base + "\\A=B\\Name\"=1\n"
                        "\"HKEY_CURRENT_USER\\" + base + "\\Sub\\Say \"\"hi\"\"\"=2\n");
    InfScript previous = SelectInfBuffer(NULL);
    InfScript loaded = LoadInfFile(script.c_str());
    ASSERT_TRUE(loaded);
    const std::string logPath = dir_.file("roundtrip.log");
    AllocLogBuffer();
    CurrentFileFlags = 0;
    WriteLogEntry(LogAppName, "Round trip");
    ASSERT_EQ(OpenLogFile(logPath.c_str()), 1);
    RegisterAssociations();
    WriteRegistrySection();
    CloseLog();
    FreeInfBuffer(loaded);
    SelectInfBuffer(previous);
    // Before removal, checks that setup really made the keys and values whose names hold ',', '='
    // and a double quote.
    ASSERT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "qvrtripfile\\shell\\print,all\\Command"));
    ASSERT_TRUE(RegistryValueExists(HKEY_CURRENT_USER, base + "\\A=B", "Name"));
    ASSERT_TRUE(RegistryValueExists(HKEY_CURRENT_USER, base + "\\Sub", "Say \"hi\""));

    ProcessRemovalLog(WinTempDir::read(logPath).c_str());
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "qvrtripfile\\shell\\print,all"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "qvrtripfile\\shell\\print"));
    EXPECT_FALSE(RegistryValueExists(HKEY_CURRENT_USER, base + "\\A=B", "Name"));
    EXPECT_TRUE(RegistryValueExists(HKEY_CURRENT_USER, base + "\\A", "B\\Name"));
    EXPECT_FALSE(RegistryValueExists(HKEY_CURRENT_USER, base + "\\Sub", "Say \"hi\""));
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "qvrtripfile");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".qvrtrip");
}

// The log names the file without .INI, while the entries are read from stem.INI. The 150-character
// key is left in place and named in the one box; the line with only a section is no entry and
// shows nothing. INI removals add to neither DeletedRegistryEntries nor DeletedFiles.
TEST_F(UninstallerTest, IniEntryIsDeletedFromItsFileAndOverlongFieldsAreLeftAlone) {
    std::string stem = dir_.file("app");
    std::string ini = stem + ".INI";
    WritePrivateProfileStringA("Settings", "Port", "COM1", ini.c_str());
    WritePrivateProfileStringA("Settings", "Other", "1", ini.c_str());
    std::string longKey(150, 'k');
    WritePrivateProfileStringA("Settings", longKey.c_str(), "1", ini.c_str());
    ProcessRemovalLog(LogText({"E" + stem + ",Settings,Port,COM1", "E" + stem + ",Settings," + longKey + ",1",
                               "E" + stem + ",Settings"})
                          .c_str());
    char value[16];
    EXPECT_EQ(GetPrivateProfileStringA("Settings", "Port", "", value, sizeof value, ini.c_str()), 0u);
    EXPECT_GT(GetPrivateProfileStringA("Settings", "Other", "", value, sizeof value, ini.c_str()), 0u);
    EXPECT_GT(GetPrivateProfileStringA("Settings", longKey.c_str(), "", value, sizeof value, ini.c_str()), 0u);
    EXPECT_EQ(DeletedRegistryEntries + DeletedFiles, 0u);
    // The entry left alone is reported; the one without a key is no entry.
    ASSERT_EQ(RecordedBoxes().size(), 1u);
    EXPECT_NE(RecordedBoxes()[0].text.find(longKey), std::string::npos) << RecordedBoxes()[0].text;
}

// Both the log line and a direct call with flag 0 act on nothing; the direct call reports this by
// returning 0.
TEST_F(UninstallerTest, ServiceThatDoesNotExistChangesNothing) {
    ProcessRemovalLog("KQuorvantisNoSuchService\r\n");
    EXPECT_EQ(DeletedFiles + DeletedRegistryEntries + DeletedShortcuts + DeletedFolders, 0u);
    EXPECT_EQ(RemoveLoggedService("QuorvantisNoSuchService", 0), 0);
}

// Runs a program of the system folder with arguments; its exit code, or -1.
int RunSystemProgram(const char* program, const std::string& arguments) {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    std::string path = std::string(system) + "\\" + program;
    std::string commandLine = "\"" + path + "\" " + arguments;
    // CreateProcessA may write into the command line, so it gets a writable copy ending in a null;
    // the program's quoted path is repeated as its first argument.
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(path.c_str(), cmd.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return -1;
    DWORD code = (DWORD)-1;
    // After 30 s without exit the code stays (DWORD)-1 and the caller sees -1, the same as for a
    // failed start.
    if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return (int)code;
}

// The state of a service, or 0 when it does not exist (any more).
DWORD ServiceState(const std::string& name) {
    SC_HANDLE manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager ? OpenServiceA(manager, name.c_str(), SERVICE_QUERY_STATUS) : NULL;
    // The status starts zeroed and is filled only when the service opens; SERVICE_STOPPED and the
    // other states are non-zero, so 0 means no such service.
    SERVICE_STATUS status = {};
    if (service) QueryServiceStatus(service, &status);
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
    return status.dwCurrentState;
}

// A real service, made with sc and running: the stop-only form of the pre-scan
// stops it and keeps it; its 'K' line then deletes it and its event log source.
TEST_F(UninstallerTest, LoggedServiceIsStoppedThenDeletedWithItsEventLogSource) {
    // The process id in the name keeps parallel runs apart. The event log source key is made by
    // hand so that its deletion by the 'K' line can be seen.
    const std::string name = "QvSweepTest" + std::to_string(GetCurrentProcessId());
    const std::string source = "System\\CurrentControlSet\\Services\\EventLog\\Application\\" + name;
    ASSERT_EQ(RunSystemProgram("sc.exe", "create " + name + " binpath= " + WinPath(QV_SERVICE_EXE)), 0);
    ASSERT_EQ(RunSystemProgram("sc.exe", "start " + name), 0);
    SetRegistryString(HKEY_LOCAL_MACHINE, source, "EventMessageFile", WinPath(QV_SERVICE_EXE));
    // Polls for up to 20 s while the service is start pending; the unsigned difference of tick
    // counts stays right across a wrap.
    DWORD start = GetTickCount();
    while (ServiceState(name) == SERVICE_START_PENDING && GetTickCount() - start < 20000) Sleep(50);
    ASSERT_EQ(ServiceState(name), (DWORD)SERVICE_RUNNING);

    // With flag 0 the service is only stopped: it still exists (state STOPPED, not 0) and its
    // source key remains.
    EXPECT_EQ(RemoveLoggedService(name.c_str(), 0), 1);
    EXPECT_EQ(ServiceState(name), (DWORD)SERVICE_STOPPED);
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, source));

    ProcessRemovalLog(("K" + name + "\r\n").c_str());
    EXPECT_EQ(ServiceState(name), 0u);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, source));
    // Cleanup for a failed run: a service or key still present is removed so the next run starts
    // clean.
    if (ServiceState(name)) RunSystemProgram("sc.exe", "delete " + name);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, source.c_str());
}

// Protected: drive roots in several spellings, share roots with and without a trailing backslash,
// the Windows and system folders, relative paths, and a path climbing eight levels with '..'.
// Folders beneath these, such as one inside the Windows folder or on a share, stay removable.
TEST_F(UninstallerTest, FoldersThatAreNeverRemoved) {
    char windows[MAX_PATH], system[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    GetSystemDirectoryA(system, sizeof system);
    const std::string kProtected[] = {"C:\\", "C:", "c:\\\\", "\\\\server\\share", "\\\\server\\share\\",
                                      windows, std::string(windows) + "\\", system, "app", "\\app",
                                      dir_.path() + "\\..\\..\\..\\..\\..\\..\\..\\.."};
    for (const auto& p : kProtected) {
        SCOPED_TRACE(p);
        EXPECT_EQ(IsProtectedFolder(p.c_str()), 1);
    }
    const std::string kRemovable[] = {dir_.path(), std::string(windows) + "\\QuorvantisApp", "\\\\server\\share\\app"};
    for (const auto& p : kRemovable) {
        SCOPED_TRACE(p);
        EXPECT_EQ(IsProtectedFolder(p.c_str()), 0);
    }
}

// Traced: 'D', 'J' and 'L' with a real path, the bytes 0x7F and 0xC4, a relative file name, a line
// over 600 characters long, and bare 'G' and 'B' all leave kept.txt alone; only the last line
// deletes a file. The stray CR and LF at the end add nothing.
TEST_F(UninstallerTest, MalformedLinesAreSkippedAndTheRestStillActs) {
    std::string file = makeFile("after.txt");
    std::string kept = makeFile("kept.txt");
    std::string overlong = "B" + kept + std::string(600, 'x');
    std::string text = LogText({"", "D" + kept, "J" + kept, "L" + kept, "\x7F" + kept, "\xC4" + kept, "Bkept.txt",
                                overlong, "G", "B", "B" + file});
    text += "\n\n\r\r";  // stray line ends
    ProcessRemovalLog(text.c_str());
    EXPECT_TRUE(WinTempDir::exists(kept));
    EXPECT_FALSE(WinTempDir::exists(file));
    EXPECT_EQ(DeletedFiles, 1u);
}

// The log uses a bare LF and ends without any line end; the final 'B' line still acts.
TEST_F(UninstallerTest, LastLineWithoutLineEndIsActedOn) {
    std::string file = makeFile("last.txt");
    ProcessRemovalLog(("JApp\nB" + file).c_str());
    EXPECT_FALSE(WinTempDir::exists(file));
}

// Setup's writer is used: entries written before OpenLogFile still lead the file, and FileShared
// turns 'B' into 'b', as the expected text shows. The final check makes sure the SharedDLLs value
// for this temporary path was removed.
TEST_F(UninstallerTest, LogWrittenBySetupIsUndone) {
    std::string folder = makeFolder("Quorvantis");
    std::string file = makeFile("Quorvantis\\QuorvantisVanto_1.exe");
    std::string shared = makeFile("Quorvantis\\common.dll");
    std::string logPath = dir_.file("written.log");
    // setup counts shared files under the real SharedDlls key: this run's
    // value is named by a temporary path of its own and read there too.
    OverrideSharedDllsKeyForTest(NULL, NULL);
    AllocLogBuffer();
    CurrentFileFlags = 0;
    WriteLogEntry(LogAppName, "Quorvantis");
    WriteLogEntry(LogDirectory, folder.c_str());
    ASSERT_EQ(OpenLogFile(logPath.c_str()), 1);
    WriteLogEntry(LogFileInstalled, file.c_str());
    CurrentFileFlags = FileShared;
    WriteLogEntry(LogFileInstalled, shared.c_str());
    CurrentFileFlags = 0;
    CloseLog();

    // ReadFileToGlobal gives a global block; it stays locked while the pass reads the text and is
    // freed afterwards.
    HGLOBAL log = ReadFileToGlobal(logPath.c_str(), 0);
    ASSERT_TRUE(log);
    const char* text = static_cast<const char*>(GlobalLock(log));
    EXPECT_EQ(std::string(text), "JQuorvantis\r\nG" + folder + "\r\nB" + file + "\r\nb" + shared + "\r\n");
    ProcessRemovalLog(text);
    GlobalUnlock(log);
    GlobalFree(log);
    EXPECT_FALSE(WinTempDir::exists(file));
    EXPECT_FALSE(WinTempDir::exists(shared));
    EXPECT_FALSE(WinTempDir::exists(folder));
    EXPECT_FALSE(RegistryValueExists(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
                                     shared));
}

// A product's log as setup's own writer makes it: the application name, the
// product folder, then per folder its 'G' line and one 'B' line per file, and
// the file itself with the log.
struct ProductTree {
    // Root of the product, each folder in log order, and every file path, kept for checking
    // afterwards.
    std::string root;
    std::vector<std::string> folders;
    std::vector<std::string> files;
};

// File numbers run across folders: with 20 files per folder, folder 3 starts at "Datei 00060".
// CREATE_NEW fails if the file already exists. EXPECT is used, not ASSERT, because this helper
// returns a value. The root's 'G' entry is written before OpenLogFile, like the app name.
ProductTree WriteProductLog(const std::string& root, int folders, int filesPerFolder, const std::string& logPath) {
    ProductTree tree;
    tree.root = root;
    OverrideSharedDllsKeyForTest(NULL, NULL);
    AllocLogBuffer();
    CurrentFileFlags = 0;
    WriteLogEntry(LogAppName, "Quorvantis");
    WriteLogEntry(LogDirectory, root.c_str());
    EXPECT_EQ(OpenLogFile(logPath.c_str()), 1);
    char name[64];
    for (int folder = 0; folder < folders; ++folder) {
        snprintf(name, sizeof name, "\\Ordner %03d mit den Dateien des Produkts", folder);
        tree.folders.push_back(root + name);
        CreateDirectoryA(tree.folders.back().c_str(), NULL);
        WriteLogEntry(LogDirectory, tree.folders.back().c_str());
        for (int file = 0; file < filesPerFolder; ++file) {
            snprintf(name, sizeof name, "\\Datei %05d aus dem Produkt.dat", folder * filesPerFolder + file);
            tree.files.push_back(tree.folders.back() + name);
            HANDLE h = CreateFileA(tree.files.back().c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
            EXPECT_NE(h, INVALID_HANDLE_VALUE) << tree.files.back();
            CloseHandle(h);
            WriteLogEntry(LogFileInstalled, tree.files.back().c_str());
        }
    }
    CloseLog();
    return tree;
}

// The removal pass over the log text in the file.
void RemoveAsLogged(const std::string& logPath) {
    // ASSERT_TRUE ends only this helper when the file cannot be read.
    HGLOBAL log = ReadFileToGlobal(logPath.c_str(), 0);
    ASSERT_TRUE(log);
    ProcessRemovalLog(static_cast<const char*>(GlobalLock(log)));
    GlobalUnlock(log);
    GlobalFree(log);
}

// A product of 10,000 files in 500 folders, paths of about 130 characters:
// a log of 10,502 lines, 1.3 MB of file lines and 45 KB of folder lines.
// Every file and every folder goes, and the counters say so.
TEST_F(UninstallerTest, LogOfTenThousandFilesInFiveHundredFoldersIsRemovedWhole) {
    // 500 folders of 20 files give 10,000 files; DeletedFolders of 501 is those folders plus the
    // logged root. Only the first leftover path is kept, for the failure message.
    std::string root = makeFolder("Quorvantis Vanto");
    std::string logPath = dir_.file("morlin.log");
    ProductTree tree = WriteProductLog(root, 500, 20, logPath);
    ASSERT_EQ(tree.files.size(), 10000u);
    ASSERT_GT(tree.files.back().size(), 100u);

    RemoveAsLogged(logPath);
    size_t filesLeft = 0, foldersLeft = 0;
    std::string firstLeft;
    for (const auto& f : tree.files)
        if (WinTempDir::exists(f) && !filesLeft++) firstLeft = f;
    for (const auto& f : tree.folders)
        if (WinTempDir::exists(f) && !foldersLeft++ && firstLeft.empty()) firstLeft = f;
    EXPECT_EQ(filesLeft, 0u) << firstLeft;
    EXPECT_EQ(foldersLeft, 0u) << firstLeft;
    EXPECT_FALSE(WinTempDir::exists(root));
    EXPECT_EQ(DeletedFiles, 10000u);
    EXPECT_EQ(DeletedFolders, 501u);
    // The streamed text is evaluated only when the check fails, that is when the list is
    // non-empty, so index 0 is then valid.
    EXPECT_TRUE(RecordedBoxes().empty()) << RecordedBoxes()[0].text;
}

// The longest legal paths, from both sides: setup writes them whole (a file
// of 259 characters, its folder of 247), sweepout removes them; a line longer
// than any logged name is not acted on and is reported, with the count and
// its start, while the lines around it still act.
TEST_F(UninstallerTest, LongestLegalPathsAreRemovedAndLongerLinesReported) {
    // Builds nested folders of up to 39 characters until the path is MAX_PATH - 13, 247
    // characters: each pass adds a backslash and min(39, 246 - size) x's, so the last folder lands
    // exactly on 247. The file name then fills to 259: 247 + 1 + 11.
    std::string deep = dir_.path();
    std::vector<std::string> folders;
    while (deep.size() + 1 < MAX_PATH - 13) {
        deep += "\\" + std::string(std::min<size_t>(39, MAX_PATH - 13 - deep.size() - 1), 'x');
        ASSERT_TRUE(CreateDirectoryA(deep.c_str(), NULL)) << deep;
        folders.push_back(deep);
    }
    ASSERT_EQ(deep.size(), static_cast<size_t>(MAX_PATH - 13));
    const std::string file = deep + "\\" + std::string(MAX_PATH - 2 - deep.size(), 'f');
    ASSERT_EQ(file.size(), static_cast<size_t>(MAX_PATH - 1));
    // dir_.write takes a name relative to dir_, so the folder path and its backslash are cut off.
    dir_.write(file.substr(dir_.path().size() + 1), "lang");
    ASSERT_TRUE(WinTempDir::exists(file));
    const std::string before = makeFile("before.txt");
    const std::string after = makeFile("after.txt");

    std::string logPath = dir_.file("morlin.log");
    AllocLogBuffer();
    CurrentFileFlags = 0;
    WriteLogEntry(LogAppName, "Quorvantis");
    ASSERT_EQ(OpenLogFile(logPath.c_str()), 1);
    WriteLogEntry(LogFileInstalled, before.c_str());
    // Every nested folder gets its own 'G' line, outermost first.
    for (const auto& f : folders) WriteLogEntry(LogDirectory, f.c_str());
    WriteLogEntry(LogFileInstalled, file.c_str());
    CloseLog();
    // Appended after CloseLog with FILE_APPEND_DATA, outside setup's writer, so the log gets a
    // line longer than any it would write, followed by an ordinary line.
    const std::string overlong = "B" + dir_.path() + "\\" + std::string(600, 'z');
    {
        HANDLE h = CreateFileA(logPath.c_str(), FILE_APPEND_DATA, 0, NULL, OPEN_EXISTING, 0, NULL);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        std::string tail = overlong + "\r\nB" + after + "\r\n";
        DWORD written = 0;
        WriteFile(h, tail.data(), (DWORD)tail.size(), &written, NULL);
        CloseHandle(h);
    }
    // Shows that setup wrote the 259-character line whole.
    EXPECT_NE(WinTempDir::read(logPath).find("B" + file + "\r\n"), std::string::npos);

    RemoveAsLogged(logPath);
    EXPECT_FALSE(WinTempDir::exists(file));
    // folders.front() is the outermost logged folder; its absence means the whole chain went.
    EXPECT_FALSE(WinTempDir::exists(folders.front()));
    EXPECT_FALSE(WinTempDir::exists(before));
    EXPECT_FALSE(WinTempDir::exists(after));
    // Exactly one box, for the overlong line; its text holds the first 300 characters of that
    // line.
    ASSERT_EQ(RecordedBoxes().size(), 1u);
    EXPECT_NE(RecordedBoxes()[0].text.find("Ein Eintrag der Deinstallationsdatei"), std::string::npos)
        << RecordedBoxes()[0].text;
    EXPECT_NE(RecordedBoxes()[0].text.find(overlong.substr(0, 300)), std::string::npos) << RecordedBoxes()[0].text;
}

}  // namespace
