// Folder macros and disk-id prefixes, with the disks section of a script.
#include "conditions.h"
#include "language_fixture.h"
#include "macros.h"
#include "platform.h"
#include "script_fixture.h"
#include "text.h"

#include <string>

namespace {

// Each test runs with the English driver loaded, the source folder C:\Source\Setup, the target
// folder D:\Programme\Vanto, the Windows folder reported as C:\WinTest, and a disks section with
// the ids 1 to 4 and C.
class Macros : public ScriptTest
{
protected:
    void SetUp() override
    {
        LanguageDriver = LoadEnglishDriver();
        // The test stops here if the driver did not load.
        ASSERT_NE(LanguageDriver, (HMODULE)NULL);
        CopyText(SourceFolder, sizeof SourceFolder, "C:\\Source\\Setup");
        CopyText(TargetFolder, sizeof TargetFolder, "D:\\Programme\\Vanto");
        // With this override, $(WinPath), $(windows) and $(SYSTEM16) expand to the same path on
        // any machine.
        OverrideWindowsFolderForTest("C:\\WinTest");
        // Disk 4's folder .\Setup is already the end of the source folder, so 4: expands to the
        // source folder itself rather than C:\Source\Setup\Setup. Disk 2 keeps only the part
        // before the comma.
        load("[disks]\r\n"
             "1=.\r\n"
             "2=D:\\Disk2,Disk 2\r\n"
             "3=.\\disk3,Disk 3\r\n"
             "4=.\\Setup\r\n"
             "C=C:\\Drive\r\n");
    }
    void TearDown() override
    {
        // Both overrides are reset, so a platform set by one test, such as the Windows 9x one,
        // does not leak into the next.
        OverridePlatformForTest(0);
        OverrideWindowsFolderForTest(NULL);
        FreeLibrary(LanguageDriver);
        LanguageDriver = NULL;
        // The base fixture frees the current script that load() made.
        ScriptTest::TearDown();
    }

    // Any result other than 1 fails the test and names the source text that caused it. The buffer
    // is returned as it was left either way.
    static std::string expand(const std::string& source)
    {
        char out[TEXT_BUFFER_SIZE];
        EXPECT_EQ(ExpandMacros(source.c_str(), out, sizeof out), 1) << source;
        return out;
    }
};

TEST_F(Macros, FolderMacrosAndDiskIds)
{
    char system[MAX_PATH];
    // $(SYSTEM32) and $(System) are not redirected by the Windows folder override, so their
    // expected values come from the real system directory.
    GetSystemDirectoryA(system, sizeof system);
    char programFiles[MAX_PATH];
    // This reads the registry with the same fallback, so the expected value matches whatever
    // $(programfiles) yields on this machine.
    ReadRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                       programFiles, sizeof programFiles, "C:\\Program Files");
    struct Case {
        std::string source;
        std::string expansion;
    };
    // Macro names match in any case, and unknown macros stay as written. A disk id is replaced by
    // its folder, and the rest is appended as a relative path. For example, 1: with ..\Common
    // gives C:\Source\Setup minus Setup plus Common, which is C:\Source\Common. Ids that the disks
    // section lacks, such as 9 and E, stay unchanged.
    const Case cases[] = {
        {"$(WinPath)\\x.ini", "C:\\WinTest\\x.ini"},
        {"$(windows)", "C:\\WinTest"},
        {"$(SYSTEM32)\\a.dll", std::string(system) + "\\a.dll"},
        {"$(System)", system},
        {"$(SYSTEM16)\\b.drv", "C:\\WinTest\\SYSTEM\\b.drv"},
        {"$(apppath)\\Data", "D:\\Programme\\Vanto\\Data"},
        {"x$(APPPATH)y", "xD:\\Programme\\Vantoy"},
        {"$(programfiles)\\Q", std::string(programFiles) + "\\Q"},
        // No 64-bit Windows in this Windows folder: the target folder.
        {"$(commonfiles64)\\Shared", "D:\\Programme\\Vanto\\Shared"},
        {"$(OTHER)\\x", "$(OTHER)\\x"},
        {"1:app.exe", "C:\\Source\\Setup\\app.exe"},
        {"1:..\\Common\\c.dll", "C:\\Source\\Common\\c.dll"},
        {"2:file.dll", "D:\\Disk2\\file.dll"},
        {"3:x.txt", "C:\\Source\\Setup\\disk3\\x.txt"},
        {"4:y.txt", "C:\\Source\\Setup\\y.txt"},
        {"0:", "D:\\Programme\\Vanto"},
        {"0:readme.txt", "D:\\Programme\\Vanto\\readme.txt"},
        // A drive letter that the disks section defines is a disk id.
        {"C:Data\\f", "C:\\Drive\\Data\\f"},
        {"E:\\Data\\f", "E:\\Data\\f"},
        {"9:x", "9:x"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(expand(c.source), c.expansion);
    }
    char out[64];
    // ExpandMacrosTo takes the output buffer and its size first and the source last.
    EXPECT_EQ(ExpandMacrosTo(out, sizeof out, "$(APPPATH)"), 1);
    EXPECT_STREQ(out, "D:\\Programme\\Vanto");
    char inPlace[TEXT_BUFFER_SIZE] = "0:$(OTHER)";
    // The source and the output share one buffer, so expanding in place must not overwrite text
    // that is still unread.
    EXPECT_EQ(ExpandMacros(inPlace, inPlace, sizeof inPlace), 1);
    EXPECT_STREQ(inPlace, "D:\\Programme\\Vanto\\$(OTHER)");
}

TEST_F(Macros, System16OnWindows9xIsTheSystemFolder)
{
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    // On the Windows 9x platform $(SYSTEM16) is the system directory. Without this override, the
    // first test shows it as the Windows folder plus SYSTEM.
    OverridePlatformForTest(VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_EQ(expand("$(SYSTEM16)"), system);
}

TEST_F(Macros, ExpansionThatDoesNotFitIsReported)
{
    char out[21];
    memset(out, '#', sizeof out);
    // Only 20 of the 21 bytes are offered. The 19 characters of "D:\Programme\Vanto\" plus the NUL
    // fill them exactly, the call reports 0, and the '#' in the last byte shows nothing was
    // written past the size.
    EXPECT_EQ(ExpandMacros("$(APPPATH)\\a\\long\\name", out, 20), 0);
    EXPECT_STREQ(out, "D:\\Programme\\Vanto\\");
    EXPECT_EQ(out[20], '#');
}

TEST_F(Macros, CommonFiles64FolderIsTheOneBesideThe32BitOne)
{
    // The shell names the 32-bit common files folder; the 64-bit one is the
    // same path without " (x86)".
    char folder[MAX_PATH];
    ASSERT_EQ(GetCommonFiles64Folder(folder, sizeof folder), 1);
    std::string f = folder;
    EXPECT_EQ(f.find("(x86)"), std::string::npos) << f;
    EXPECT_GT(f.size(), 3u);
    char small[8];
    // Eight bytes cannot hold the folder, so the call reports 0.
    EXPECT_EQ(GetCommonFiles64Folder(small, sizeof small), 0);
}

TEST_F(Macros, CommonFilesFolderIsWrittenBackWhenMissing)
{
    const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    char saved[MAX_PATH];
    // The current value is kept, and it is written back at the end only if a non-empty one was
    // read.
    ReadRegistryString(HKEY_LOCAL_MACHINE, key, "CommonFilesDir", saved, sizeof saved, NULL);
    HKEY version;
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, key, &version), ERROR_SUCCESS);
    RegDeleteValueA(version, "CommonFilesDir");

    char programFiles[MAX_PATH];
    ReadRegistryString(HKEY_LOCAL_MACHINE, key, "ProgramFilesDir", programFiles, sizeof programFiles,
                       "C:\\Program Files");
    std::string expected = std::string(programFiles) + "\\Gemeinsame Dateien";
    // Whether the folder existed is recorded before expanding, so only a folder this test caused
    // to be created is removed afterwards.
    bool existed = IsDirectory(expected.c_str());
    // Without CommonFilesDir, the folder is taken as ProgramFilesDir plus "\Gemeinsame Dateien",
    // and that value is stored back under CommonFilesDir.
    EXPECT_EQ(expand("$(commonfiles)\\Q"), expected + "\\Q");

    char written[MAX_PATH];
    ReadRegistryString(HKEY_LOCAL_MACHINE, key, "CommonFilesDir", written, sizeof written, NULL);
    EXPECT_EQ(std::string(written), expected);
    if (!existed) {
        // The folder was created for it, and logged for removal.
        EXPECT_TRUE(IsDirectory(expected.c_str()));
        ASSERT_NE(LogBuffer, (char*)NULL);
        EXPECT_NE(std::string(LogBuffer).find("G" + expected + "\r\n"), std::string::npos);
        RemoveDirectoryA(expected.c_str());
    }

    if (saved[0])
        RegSetValueExA(version, "CommonFilesDir", 0, REG_SZ, (const BYTE*)saved, (DWORD)strlen(saved) + 1);
    RegCloseKey(version);
}

}  // namespace
