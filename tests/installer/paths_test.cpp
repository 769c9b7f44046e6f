// Path helpers, folder creation with logging and the disk folders.
#include "language_fixture.h"
#include "paths.h"
#include "platform.h"
#include "script_fixture.h"
#include "text.h"

#include <string>

namespace {

// Each ".." removes one trailing component but never the root, "." and "./" parts are skipped, and
// a drive prefix on the relative part is dropped. A folder with no backslash-separated component,
// such as one written with '/', gets the relative text appended unchanged.
TEST(Paths, AppendRelativePath)
{
    struct Case {
        const char* folder;
        const char* rel;
        const char* result;
    };
    const Case cases[] = {
        {"C:\\A\\B", "..\\C", "C:\\A\\C"},
        {"C:\\A", "..\\..\\C", "C:\\C"},  // never above the root
        {"C:\\A", "..", "C:\\"},
        {"C:\\A", ".\\B", "C:\\A\\B"},
        {"C:\\A", "./B", "C:\\A\\B"},
        {"C:\\A", ".", "C:\\A"},
        {"C:\\A", "", "C:\\A"},
        {"C:\\A", "D:B", "C:\\A\\B"},
        {"C:\\A\\", "B", "C:\\A\\B"},
        {"C:\\A\\B\\", "..\\C", "C:\\A\\C"},  // a closing backslash is no component
        {"C:\\A\\", "..", "C:\\"},
        {"C:", "B", "C:B"},
        {"A", "..\\B", "A\\..\\B"},  // no component to remove: appended as written
        {"C:/A\\B", "..\\C", "C:/A\\B\\..\\C"},
        {"\\\\server\\share\\x", "..\\y", "\\\\server\\share\\y"},
        {"C:\\A", ".hidden", "C:\\A\\.hidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.rel);
        char folder[TEXT_BUFFER_SIZE];
        CopyText(folder, sizeof folder, c.folder);
        EXPECT_EQ(AppendPath(folder, sizeof folder, c.rel), 1);
        EXPECT_STREQ(folder, c.result);
    }
    // "C:\A\Long" needs 10 bytes, but only 8 are offered. The text is cut to the 7 characters that
    // fit plus the NUL, and the call reports 0.
    char small[8] = "C:\\A";
    EXPECT_EQ(AppendPath(small, sizeof small, "Long"), 0);
    EXPECT_STREQ(small, "C:\\A\\Lo");
}

TEST(Paths, FileNameAndFolderParts)
{
    // The name starts after the last '\', '/' or ':'.
    EXPECT_STREQ(GetFileNamePart("C:\\A\\f.txt"), "f.txt");
    EXPECT_STREQ(GetFileNamePart("C:/A/f.txt"), "f.txt");
    EXPECT_STREQ(GetFileNamePart("C:f.txt"), "f.txt");
    EXPECT_STREQ(GetFileNamePart("f.txt"), "f.txt");
    // The extension starts after the first dot, not the last. A name without a dot yields NULL.
    EXPECT_STREQ(GetExtensionPart("a.b.c"), "b.c");
    EXPECT_EQ(GetExtensionPart("abc"), (const char*)NULL);

    struct Case {
        const char* path;
        const char* folder;
    };
    // The last component and its backslash go, except that a drive root keeps its backslash. A
    // path with no separator is left as it is.
    const Case cases[] = {
        {"C:\\A\\f.txt", "C:\\A"},
        {"C:\\f.txt", "C:\\"},
        {"f.txt", "f.txt"},
        {"\\\\server\\share\\f", "\\\\server\\share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char path[TEXT_BUFFER_SIZE];
        CopyText(path, sizeof path, c.path);
        StripFileName(path);
        EXPECT_STREQ(path, c.folder);
    }
}

TEST(Paths, LineContains)
{
    // This is a case-insensitive test of whether the first line ends with the text, after the
    // text's leading "./" and ".\" parts are skipped. So "disk" inside DISK1 does not match, and
    // an empty text always matches.
    EXPECT_EQ(LineContains("C:\\Source\\DISK1", ".\\disk1"), 1);
    EXPECT_EQ(LineContains("C:\\Source\\DISK1", "./.\\disk1"), 1);
    EXPECT_EQ(LineContains("C:\\Source", ""), 1);
    EXPECT_EQ(LineContains("C:\\Source", "disk"), 0);
    EXPECT_EQ(LineContains("abc\r\ndisk1", "disk1"), 0);  // the line ends at CR
}

class Folders : public ScriptTest
{
protected:
    void SetUp() override
    {
        // The log is emptied when it exists, so each test sees only its own entries.
        if (LogBuffer)
            LogBuffer[0] = 0;
    }
};

TEST_F(Folders, CreatesParentsFirstAndLogsEachFolder)
{
    std::string deep = dir.file("a\\b\\c");
    // A return of 0 means success. The missing parents are created first, and each new folder is
    // logged as "G" plus its path plus CRLF, in the order created.
    EXPECT_EQ(CreateDirectoryLogged(deep.c_str()), 0);
    EXPECT_TRUE(IsDirectory(deep.c_str()));
    ASSERT_NE(LogBuffer, (char*)NULL);
    EXPECT_EQ(std::string(LogBuffer),
              "G" + dir.file("a") + "\r\nG" + dir.file("a\\b") + "\r\nG" + deep + "\r\n");

    // An existing folder: not created, the error tells why, nothing logged.
    LogBuffer[0] = 0;
    // A folder that already exists counts as a failure (1) and sets ERROR_ALREADY_EXISTS.
    EXPECT_EQ(CreateDirectoryLogged(deep.c_str()), 1);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_STREQ(LogBuffer, "");

    // A folder below a file cannot be created.
    std::string file = dir.write("file", "");
    // Creating a folder below a file fails with some error other than ERROR_ALREADY_EXISTS.
    EXPECT_EQ(CreateDirectoryPath((file + "\\sub").c_str(), NULL), 1);
    EXPECT_NE(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);

    // A path too long to make is not taken for one that exists, whatever
    // error an earlier call left.
    SetLastError(ERROR_ALREADY_EXISTS);
    EXPECT_EQ(CreateDirectoryPath((dir.file("") + std::string(300, 'x')).c_str(), NULL), 1);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
}

TEST_F(Folders, DiskFolders)
{
    LanguageDriver = LoadEnglishDriver();
    ASSERT_NE(LanguageDriver, (HMODULE)NULL);
    CopyText(SourceFolder, sizeof SourceFolder, "C:\\Src");
    CopyText(TargetFolder, sizeof TargetFolder, "D:\\Target");
    // Disk 1 has an empty folder before its label. Disk A's folder is relative to the source
    // folder, so C:\Src plus ..\Other gives C:\Other.
    load("[disks]\r\n1=,Disk 1\r\nA=..\\Other\r\n");
    char out[TEXT_BUFFER_SIZE];
    EXPECT_EQ(GetDiskPath('0', out, sizeof out), 1);
    EXPECT_STREQ(out, "D:\\Target");
    EXPECT_EQ(GetDiskPath('1', out, sizeof out), 1);
    EXPECT_STREQ(out, "C:\\Src");  // an empty folder is the source folder
    EXPECT_EQ(GetDiskPath('A', out, sizeof out), 1);
    EXPECT_STREQ(out, "C:\\Other");
    // An id that the disks section does not define reports 0.
    EXPECT_EQ(GetDiskPath('2', out, sizeof out), 0);
    // The Folders fixture does not free the driver, so the test frees it itself.
    FreeLibrary(LanguageDriver);
    LanguageDriver = NULL;
}

// A folder in double quotes keeps the "," it holds, alone on its line or
// followed by the disk's label.
TEST_F(Folders, QuotedDiskFolderKeepsItsComma)
{
    LanguageDriver = LoadEnglishDriver();
    ASSERT_NE(LanguageDriver, (HMODULE)NULL);
    CopyText(SourceFolder, sizeof SourceFolder, "C:\\Src");
    load("[disks]\r\n2=\"D:\\Setup, Disk 2\"\r\n3=\"E:\\A, B\",Disk 3\r\n4=F:\\Plain,Disk 4\r\n");
    const struct {
        char id;
        const char* folder;
    } cases[] = {{'2', "D:\\Setup, Disk 2"}, {'3', "E:\\A, B"}, {'4', "F:\\Plain"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        char out[TEXT_BUFFER_SIZE];
        EXPECT_EQ(GetDiskPath(c.id, out, sizeof out), 1);
        EXPECT_STREQ(out, c.folder);
    }
    FreeLibrary(LanguageDriver);
    LanguageDriver = NULL;
}

TEST_F(Folders, LastErrorTextAndFileTime)
{
    char text[2000];
    SetLastError(ERROR_FILE_NOT_FOUND);
    FormatLastError(text, sizeof text);
    std::string s = text;
    ASSERT_GT(s.size(), 6u);
    // The message ends with the error code in hex in parentheses, and any line breaks of the
    // system text are removed.
    EXPECT_EQ(s.substr(s.size() - 6), " (0x2)");
    EXPECT_EQ(s.find('\n'), std::string::npos);
    SetLastError(ERROR_FILE_NOT_FOUND);
    char tiny[8] = "x";
    // If the message does not fit in the buffer, it is left empty, and the call returns that
    // buffer.
    EXPECT_STREQ(FormatLastError(tiny, sizeof tiny), "");

    std::string from = dir.write("from", "1");
    std::string to = dir.write("to", "2");
    HANDLE h = CreateFileA(from.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    // An arbitrary old write time is set so that a match after the copy cannot come from both
    // files having just been written.
    FILETIME old = {0x12345600, 0x01c00000};
    SetFileTime(h, NULL, NULL, &old);
    CloseHandle(h);
    EXPECT_EQ(CopyFileTime(from.c_str(), to.c_str()), 1);
    WIN32_FILE_ATTRIBUTE_DATA data;
    GetFileAttributesExA(to.c_str(), GetFileExInfoStandard, &data);
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &old), 0);
}

}  // namespace
