// Parts of setup's sequence that need no window: the command-line rule, the
// free-space check and the files listed in "MORLIN.LST".
#include "language_fixture.h"
#include "script_fixture.h"
#include "sequence.h"
#include "setup_box.h"
#include "setup_resources.h"
#include "setup_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class SequenceTest : public ScriptTest {
protected:
    void SetUp() override {
        LanguageDriver = LoadEnglishDriver();
        ASSERT_TRUE(LanguageDriver);
        CopyText(SourceFolder, sizeof SourceFolder, "C:\\setup");
    }
    void TearDown() override {
        FreeLibrary(LanguageDriver);
        LanguageDriver = NULL;
        TargetFolder[0] = '\0';
        ScriptTest::TearDown();
    }
};

TEST_F(SequenceTest, CommandTailReplacesTheSourceFolderOnlyFromAOn) {
    struct Case {
        std::string tail;
        int result;
        std::string source;
    } cases[] = {
        {"", 1, "C:\\setup"},
        {"\"D:\\quelle\"", 1, "C:\\setup"},      // a quoted folder never counts
        {"D:\\quelle", 1, "D:\\quelle"},
        {"D:\\quelle -x", 1, "D:\\quelle -x"},   // taken whole, trailing part included
        {"D:\\quelle ", 1, "D:\\quelle "},
        {"\\\\server\\share", 1, "\\\\server\\share"},  // a backslash (0x5C) is above "A"
        {"1:\\quelle", 1, "C:\\setup"},
        {"\xC4pfel", 1, "C:\\setup"},            // a byte of 0x80 or more is negative
        {"D:\\" + std::string(250, 'x'), 0, "C:\\setup"},  // no room for "\appsetup.inf"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        CopyText(SourceFolder, sizeof SourceFolder, "C:\\setup");
        EXPECT_EQ(ApplyCommandTail(c.tail.c_str()), c.result);
        EXPECT_EQ(std::string(SourceFolder), c.source);
    }
}

// The driver beside setup is read as a data file: its texts are there, but it
// is no module of the process, so none of its code can run.
TEST_F(SequenceTest, LanguageDriverIsReadAsADataFile) {
    FreeLibrary(LanguageDriver);
    LanguageDriver = NULL;
    WinTempDir setup;
    // Whatever language WIN.INI names, no other driver lies beside setup, so
    // SET32ENG.DLL is the one taken.
    std::string driver = setup.file("SET32ENG.DLL");
    ASSERT_TRUE(CopyFileA(QV_LANGUAGE_DRIVER, driver.c_str(), FALSE));
    CopyText(SetupFolder, sizeof SetupFolder, setup.path().c_str());
    ASSERT_EQ(LoadLanguageDriver(GetModuleHandleA(NULL)), 1);
    ASSERT_TRUE(LanguageDriver);
    EXPECT_NE(LanguageDriver, GetModuleHandleA(NULL));
    char text[256];
    EXPECT_GT(LoadStringA(LanguageDriver, IDS_QUIT_QUESTION, text, sizeof text), 0);
    EXPECT_NE(std::string(text).find("quit Setup"), std::string::npos) << text;
    EXPECT_EQ(GetModuleHandleA(driver.c_str()), (HMODULE)NULL);
    EXPECT_EQ(HelpAvailable, 0);  // no help file beside the driver
    FreeLibrary(LanguageDriver);  // before the folder goes
    LanguageDriver = NULL;
    SetupFolder[0] = '\0';
}

TEST_F(SequenceTest, Ctl3dIsNeverTakenFromSetupsFolder) {
    WinTempDir setup;
    std::string beside = setup.file("CTL3D32.DLL");
    ASSERT_TRUE(CopyFileA(QV_CTL3D_STANDIN, beside.c_str(), FALSE));
    CopyText(SetupFolder, sizeof SetupFolder, setup.path().c_str());
    LoadCtl3d(GetModuleHandleA(NULL));
    EXPECT_EQ(GetModuleHandleA(beside.c_str()), (HMODULE)NULL);
    if (Ctl3dModule) {
        // What was registered is the system folder's own library.
        char loaded[MAX_PATH], system[MAX_PATH];
        GetModuleFileNameA(Ctl3dModule, loaded, sizeof loaded);
        GetSystemDirectoryA(system, sizeof system);
        EXPECT_EQ(_strnicmp(loaded, system, strlen(system)), 0) << loaded;
        FreeLibrary(Ctl3dModule);
        Ctl3dModule = NULL;
    }
    SetupFolder[0] = '\0';
}

TEST_F(SequenceTest, FreeSpaceNeedsADriveOrShareRoot) {
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    EXPECT_GT(GetFreeDiskSpace(windows), 0u);
    EXPECT_GT(GetFreeDiskSpace("C:\\"), 0u);
    EXPECT_EQ(GetFreeDiskSpace("C:"), 0u);
    EXPECT_EQ(GetFreeDiskSpace("relativ\\ordner"), 0u);
    EXPECT_EQ(GetFreeDiskSpace("\\\\server"), 0u);
    EXPECT_EQ(GetFreeDiskSpace("\\\\server\\"), 0u);
}

// Each case passes; a failing check would show its warning.
TEST_F(SequenceTest, FreeSpaceCheckPasses) {
    struct Case {
        const char* script;
        const char* target;
    } cases[] = {
        // A target at the drive root keeps its backslash for the check.
        {"[dummy]\nx=1\n", "C:"},
        {"[needed.space]\nminspace=1000\n", "C:\\Programme\\Anwendung"},
        // A negative need counts as none; a relative target reads as 0 free.
        {"[needed.space]\nminspace=-5\nminwindows=0\n", "relativ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        load(c.script);
        CopyText(TargetFolder, sizeof TargetFolder, c.target);
        EXPECT_EQ(CheckFreeSpace(), 1);
    }
}

struct Warning {
    std::string text, caption;
    UINT type;
};
std::vector<Warning> Warnings;

int RecordWarning(HWND, const char* text, const char* caption, UINT type) {
    Warnings.push_back({text, caption, type});
    return IDOK;
}

// Too little space fails the check with one warning: 435 for the target drive
// (which, when it also holds the Windows folder, must have room for both
// counts), else 456 for the Windows folder's drive.  Both name the two
// configured counts in whole KB, never the sum.  1.6 TB is more than the test
// machine has: 1562500000 KB; the default 400000 bytes are 391 KB.
TEST_F(SequenceTest, FreeSpaceCheckFailsWithTheWarningOfTheDriveAndBothCounts) {
    const std::string huge = "1600000000000";
    struct Case {
        std::string script;
        const char* target;
        const char* warning;
    } cases[] = {
        {"[needed.space]\nminspace=" + huge + "\n", "C:\\Programme\\Anwendung",
         "Not enough disk space on the target drive. The installation needs 1562500000 KByte in the target folder "
         "and 391 KByte in the Windows folder."},
        {"[needed.space]\nminspace=0\nminwindows=" + huge + "\n", "C:\\Programme\\Anwendung",
         "Not enough disk space on the target drive. The installation needs 0 KByte in the target folder "
         "and 1562500000 KByte in the Windows folder."},
        {"[needed.space]\nminspace=0\nminwindows=" + huge + "\n", "Z:\\tmp",
         "Not enough disk space on the drive of the Windows folder. The installation needs 0 KByte in the target "
         "folder and 1562500000 KByte in the Windows folder."},
        {"[needed.space]\nminspace=" + huge + "\nminwindows=" + huge + "\n", "Z:\\tmp",
         "Not enough disk space on the target drive. The installation needs 1562500000 KByte in the target folder "
         "and 1562500000 KByte in the Windows folder."},
    };
    SetupBoxHook previous = SetSetupBoxHook(RecordWarning);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script + c.target);
        Warnings.clear();
        load(c.script);
        CopyText(TargetFolder, sizeof TargetFolder, c.target);
        EXPECT_EQ(CheckFreeSpace(), 0);
        ASSERT_EQ(Warnings.size(), 1u);
        EXPECT_EQ(Warnings[0].text, c.warning);
        EXPECT_EQ(Warnings[0].caption, "Installation error");
        EXPECT_EQ(Warnings[0].type, static_cast<UINT>(MB_ICONWARNING | MB_SYSTEMMODAL));
    }
    SetSetupBoxHook(previous);
}

TEST_F(SequenceTest, ListedFilesAreDeletedOnlyInsideSetupsFolder) {
    WinTempDir outer;
    CreateDirectoryA(outer.file("setup").c_str(), NULL);
    CreateDirectoryA(outer.file("setup\\sub").c_str(), NULL);
    std::string a = outer.write("setup\\a.txt", "a");
    std::string b = outer.write("setup\\sub\\b.txt", "b");
    std::string outside = outer.write("draussen.txt", "bleibt");
    std::string full = outer.write("voll.txt", "bleibt");
    std::string list = std::string("a.txt") + '\0' + "..\\draussen.txt" + '\0' + full + '\0' + "sub\\b.txt" + '\0' +
                       "\\draussen.txt" + '\0';
    outer.write("setup\\MORLIN.LST", list);
    CopyText(SetupFolder, sizeof SetupFolder, outer.file("setup").c_str());

    DeleteListedFiles();

    EXPECT_FALSE(WinTempDir::exists(a));
    EXPECT_FALSE(WinTempDir::exists(b));
    EXPECT_TRUE(WinTempDir::exists(outside));
    EXPECT_TRUE(WinTempDir::exists(full));
    EXPECT_FALSE(WinTempDir::exists(outer.file("setup\\MORLIN.LST")));
}

}  // namespace
