// Condition prefixes: every prefix true and false, negated and combined, on
// real INI files, files with dates and registered viewers.
#include "conditions.h"
#include "line_field.h"
#include "modules.h"
#include "platform.h"
#include "script_fixture.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

namespace {

class Conditions : public ScriptTest
{
protected:
    void SetUp() override
    {
        if (SelectedModuleList)
            ZeroMemory(SelectedModuleList, SELECTED_MODULE_LIST_SIZE);
    }
    void TearDown() override
    {
        OverridePlatformForTest(0);
        OverrideWindowsFolderForTest(NULL);
        ScriptTest::TearDown();
    }

    // The keys of the section's visible lines, in order, each followed by "|".
    static std::string keys(const char* section)
    {
        std::string result;
        for (InfLine l = InfFindSection(NULL, section); l; l = InfNextLine(l)) {
            char key[260];
            result += (GetLineField(l, -1, key, sizeof key) ? key : "?") + std::string("|");
        }
        return result;
    }

    // Gives the file the last-write time 21 February 2012, 12:00 UTC.
    static bool writtenOn21February2012(const std::string& file)
    {
        HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        SYSTEMTIME st = {2012, 2, 2, 21, 12, 0, 0, 0};
        FILETIME ft;
        bool ok = SystemTimeToFileTime(&st, &ft) && SetFileTime(h, NULL, NULL, &ft);
        CloseHandle(h);
        return ok;
    }

    // Selects modules through a setup type of the current script.
    static void selectModules(const char* typeSection) { ReadSetupType(typeSection); }
};

TEST_F(Conditions, OperatingSystemPrefixes)
{
    WinTempDir windows;
    OverrideWindowsFolderForTest(windows.path().c_str());
    load("[t]\r\n"
         "$IFOS(WINNT)nt\r\n"
         "$ifos(winnt)ntsmall\r\n"
         "$IFOS(WIN95)w95\r\n"
         "$NOT$IFOS(WIN95)not95\r\n"
         "$IFOS(WIN64)w64\r\n"
         "$NOT $IFOS(WIN64) not64\r\n"
         "$IFOS(WINNT)$IFOS(WIN95)ntand95\r\n"
         "$NOT$IFOS(WINNT)$IFOS(WIN95)neither\r\n"
         "end\r\n");
    // Wine: the NT family, and no SysWOW64 registration program in this folder.
    EXPECT_EQ(keys("t"), "nt|ntsmall|not95|not64|end|");

    OverridePlatformForTest(VER_PLATFORM_WIN32_WINDOWS);
    CreateDirectoryA(windows.file("SysWOW64").c_str(), NULL);
    windows.write("SysWOW64\\regsvr32.exe", "");
    EXPECT_EQ(keys("t"), "w95|w64|end|");
}

TEST_F(Conditions, ModulePrefixesFollowTheSelectionAtEachLookup)
{
    load("[Typical]\r\nselectedmodules=Core,,Docs\r\nspecial=USERDEF\r\n"
         "[Minimal]\r\nselectedmodules=core\r\n"
         "[t]\r\n"
         "$IFMODULE(Core)core\r\n"
         "$IFNOTMODULE(Core)nocore\r\n"
         "$IFMODULE(Docs)$IFMODULE(Core)both\r\n"
         "$NOT$IFMODULE(Docs)$IFMODULE(Core)none\r\n"
         "end\r\n");
    EXPECT_EQ(keys("t"), "nocore|none|end|");  // nothing selected yet
    EXPECT_EQ(ReadSetupType("Typical"), 1);
    EXPECT_EQ(keys("t"), "core|both|end|");
    EXPECT_EQ(ReadSetupType("Minimal"), 0);
    EXPECT_EQ(keys("t"), "core|end|");  // ids compare without case
    EXPECT_EQ(IsModuleSelected("Docs"), 0);
}

// A setup type of 1,500 modules (a "selectedmodules" value of 52 KB, far
// beyond a path's length and beyond the list's first block): every module is
// selected, the last one too, and the conditions see it.
TEST_F(Conditions, SetupTypeOfFifteenHundredModulesSelectsEveryOne)
{
    std::string ids;
    char id[64];
    for (int i = 0; i < 1500; ++i) {
        snprintf(id, sizeof id, "%sProgrammteil_%04d_mit_langem_Namen", i ? "," : "", i);
        ids += id;
    }
    ASSERT_GT(ids.size(), (size_t)SELECTED_MODULE_LIST_SIZE);
    load("[Alle]\r\nselectedmodules=" + ids + "\r\n[t]\r\n"
         "$IFMODULE(Programmteil_1499_mit_langem_Namen)last\r\nend\r\n");
    EXPECT_EQ(ReadSetupType("Alle"), 0);
    int count = 0;
    std::string lastId;
    for (const char* p = SelectedModuleList; p && *p; p += strlen(p) + 1, ++count)
        lastId = p;
    EXPECT_EQ(count, 1500);
    EXPECT_EQ(lastId, "Programmteil_1499_mit_langem_Namen");
    EXPECT_EQ(keys("t"), "last|end|");
}

TEST_F(Conditions, UnknownOrUnclosedConditionHidesItsLine)
{
    load("[t]\r\n"
         "$IFFOO(x)unknown\r\n"
         "$NOT$IFFOO(x)notunknown\r\n"
         "$IFMODULE(Core unclosed\r\n"
         "$NOT$IFNOTMODULE(Core unclosednot\r\n"
         "$IFOS(WINNT)$IFBAR after\r\n"
         "$IFINI(a,b,c unclosedini\r\n"
         "$NOT plain\r\n"
         "end\r\n");
    EXPECT_EQ(keys("t"), "end|");
}

TEST_F(Conditions, LineOfConditionsOnlyEndsTheWalkWhenItHolds)
{
    load("[t]\r\na\r\n$IFOS(WINNT)\r\nb\r\n[u]\r\na\r\n$IFOS(WIN95)\r\nb\r\n");
    EXPECT_EQ(keys("t"), "a|");
    EXPECT_EQ(keys("u"), "a|b|");
    // A section whose first visible line is conditions only is not found.
    load("[t]\r\n$IFOS(WINNT)\r\nb\r\n");
    EXPECT_EQ(InfFindSection(NULL, "t"), (InfLine)NULL);
}

TEST_F(Conditions, AdministratorPrefix)
{
    load("[t]\r\n$IFADMIN admin\r\n$NOT$IFADMIN user\r\n");
    EXPECT_EQ(keys("t"), IsAdministrator() ? "admin|" : "user|");
    OverridePlatformForTest(VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_EQ(IsAdministrator(), 1);  // Windows 95/98/ME has no such rights
    EXPECT_EQ(keys("t"), "admin|");
}

TEST_F(Conditions, IniPrefixWithValueSuffixAndDate)
{
    // A file of 21 February 2012 in a folder named by an INI entry.
    WinTempDir data;
    std::string file = data.write("vanto.dat", "x");
    ASSERT_TRUE(writtenOn21February2012(file));
    std::string ini = dir.write("vanto.ini", "[Install]\r\nFolder=" + data.path() + "\r\nEmpty=\r\n");

    const std::string prefix = "$IFINI(" + ini + ",Install,Folder,\\vanto.dat";
    load("[t]\r\n" +
         prefix + ")nodate\r\n" +
         prefix + ",990101)from1999\r\n" +
         prefix + ",1120221)sameday\r\n" +
         prefix + ",1120222)nextday\r\n" +
         prefix + ",120221)twodigityear\r\n" +
         prefix + ",soon)notadate\r\n"
         "$IFINI(" + ini + ",Install,Folder,\\missing.dat,990101)missingfile\r\n"
         "$IFINI(" + ini + ",Install,Empty,)emptyvalue\r\n"
         "$IFINI(" + ini + ",Install,None,)nokey\r\n"
         "$IFINI(" + dir.file("none.ini") + ",Install,Folder,)noini\r\n"
         "$NOT$IFINI(" + ini + ",Install,None,)notnokey\r\n"
         "end\r\n");
    // Dates compare as numbers (year minus 1900, month, day): a file of 2012
    // is newer than a script date of 1999.
    EXPECT_EQ(keys("t"), "nodate|from1999|sameday|twodigityear|notnokey|end|");
}

TEST_F(Conditions, IniPrefixWithFieldsAtTheirFullLengthKeepsItsDate)
{
    // Each field as long as its buffer allows: an INI file path of 259
    // characters, a section of 79, a key of 119 and a suffix of 199.  The date
    // after them is still read, so a file of 21 February 2012 is too old for
    // a script date of the next day.
    auto folderChain = [](std::string base, size_t length) {
        while (base.size() < length) {
            base += "\\" + std::string(std::min<size_t>(40, length - base.size() - 1), 'f');
            CreateDirectoryA(base.c_str(), NULL);
        }
        return base;
    };
    WinTempDir data;
    std::string suffixFolder = folderChain(data.path(), data.path().size() + 199 - 10);
    std::string suffix = suffixFolder.substr(data.path().size()) + "\\vanto.dat";
    ASSERT_EQ(suffix.size(), 199u);
    std::string file = data.write(suffixFolder.substr(data.path().size() + 1) + "\\vanto.dat", "x");
    ASSERT_TRUE(writtenOn21February2012(file));

    std::string section(79, 's');
    std::string key(119, 'k');
    std::string iniFolder = folderChain(dir.path(), 259 - 9);
    std::string ini = iniFolder + "\\long.ini";
    ASSERT_EQ(ini.size(), 259u);
    dir.write(ini.substr(dir.path().size() + 1), "[" + section + "]\r\n" + key + "=" + data.path() + "\r\n");

    const std::string prefix = "$IFINI(" + ini + "," + section + "," + key + "," + suffix;
    load("[t]\r\n" + prefix + ",1120221)sameday\r\n" + prefix + ",1120222)nextday\r\nend\r\n");
    EXPECT_EQ(keys("t"), "sameday|end|");
}

TEST_F(Conditions, ViewerPrefix)
{
    // A file type whose open command names this test program, and one whose
    // program does not exist.
    char exe[MAX_PATH];
    GetModuleFileNameA(NULL, exe, sizeof exe);
    std::string command = "\"" + std::string(exe) + "\" %1";
    RegSetValueA(HKEY_CLASSES_ROOT, ".qvview", REG_SZ, "qvviewfile", 10);
    RegSetValueA(HKEY_CLASSES_ROOT, "qvviewfile\\shell\\open\\command", REG_SZ, command.c_str(), (DWORD)command.size());
    RegSetValueA(HKEY_CLASSES_ROOT, ".qvgone", REG_SZ, "qvgonefile", 10);
    std::string missing = dir.file("gone.exe") + " %1";
    RegSetValueA(HKEY_CLASSES_ROOT, "qvgonefile\\shell\\open\\command", REG_SZ, missing.c_str(), (DWORD)missing.size());

    EXPECT_EQ(IsViewerRegistered(".qvview"), 1);
    EXPECT_EQ(IsViewerRegistered(".qvgone"), 0);
    EXPECT_EQ(IsViewerRegistered(".qvnone"), 0);

    load("[t]\r\n"
         "$IFVIEWER(.qvview)viewer\r\n"
         "$IFVIEWER(.qvgone)gone\r\n"
         "$NOT$IFVIEWER(.qvnone)noviewer\r\n"
         // Eight characters at most: the rest and the ")" stay line text.
         "$NOT$IFVIEWER(.qvviewlong)long\r\n");
    EXPECT_EQ(keys("t"), "viewer|noviewer|ong)long|");

    RegDeleteKeyA(HKEY_CLASSES_ROOT, "qvviewfile\\shell\\open\\command");
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "qvgonefile\\shell\\open\\command");
}

TEST_F(Conditions, RegistryStringRead)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Quorvantis\\Tests\\RegRead", &key), ERROR_SUCCESS);
    RegSetValueExA(key, "text", 0, REG_SZ, (const BYTE*)"value", 6);
    RegSetValueExA(key, "long", 0, REG_SZ, (const BYTE*)"0123456789", 11);
    DWORD number = 5;
    RegSetValueExA(key, "number", 0, REG_DWORD, (const BYTE*)&number, 4);
    RegCloseKey(key);
    const char* sub = "Software\\Quorvantis\\Tests\\RegRead";

    char out[11];
    memset(out, '#', sizeof out);
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, sub, "text", out, 10, "def"), 0);
    EXPECT_STREQ(out, "value");
    // Ten characters do not fit in ten bytes with the terminator: missing.
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, sub, "long", out, 10, "def"), 0);
    EXPECT_STREQ(out, "def");
    EXPECT_EQ(out[10], '#');
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, sub, "number", out, 10, NULL), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, sub, "none", out, 10, "def"), 0);
    EXPECT_STREQ(out, "def");
    // A key that can't be opened: its error, and not the default.
    EXPECT_NE(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Quorvantis\\Tests\\None", "x", out, 10, "def"), 0);
    EXPECT_STREQ(out, "");
    RegDeleteKeyA(HKEY_CURRENT_USER, sub);
}

TEST_F(Conditions, WritableFolderProbe)
{
    EXPECT_EQ(IsDirectoryWritable(dir.path().c_str()), 1);
    EXPECT_FALSE(WinTempDir::exists(dir.file("WindowsIsSilly")));
    EXPECT_EQ(IsDirectoryWritable(dir.file("missing").c_str()), 0);
}

// A file planted under the probe's old fixed name is neither truncated nor
// deleted, and the probe leaves nothing behind.
TEST_F(Conditions, WritableFolderProbeLeavesAPlantedFileAlone)
{
    const std::string planted = dir.write("WindowsIsSilly", "someone's data");
    EXPECT_EQ(IsDirectoryWritable(dir.path().c_str()), 1);
    EXPECT_EQ(WinTempDir::read(planted), "someone's data");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(dir.file("*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    std::string names;
    do {
        if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, ".."))
            names += std::string(found.cFileName) + "|";
    } while (FindNextFileA(search, &found));
    FindClose(search);
    EXPECT_EQ(names, "WindowsIsSilly|");
}

}  // namespace
