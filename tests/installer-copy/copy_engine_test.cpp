// The copy engine over whole copy lists: disk passes, optional parts, the
// insert-disk and copy-error dialogs, LZ sources, the block copy of large
// files, progress, system DLLs and the error texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "big_tree.h"
#include "copy_engine.h"
#include "copy_test_support.h"
#include "inf_script.h"
#include "line_field.h"
#include "paths.h"
#include "platform.h"
#include "removal_log.h"
#include "setup_state.h"
#include "text.h"
#include "windows_folders.h"

namespace {

struct EngineTest : ::testing::Test
{
    WinTempDir temp;
    std::string src1, srcB, target;

    void SetUp() override
    {
        src1 = temp.file("disk1");
        srcB = temp.file("diskB");
        target = temp.file("Ziel");
        CreateDirectoryA(src1.c_str(), NULL);
        CreateDirectoryA(srcB.c_str(), NULL);
        CopyText(TargetFolder, sizeof TargetFolder, target.c_str());
        CopyText(SourceFolder, sizeof SourceFolder, temp.path().c_str());
        Ui.clear();
        AbortFlag = 0;
        CurrentFileFlags = 0;
        ResetCopyEngine();
        AllocLogBuffer();
    }
    void TearDown() override { CloseLog(); }

    std::string disks() const
    {
        return "[disks]\n1=" + src1 + ",Diskette 1\nB=" + srcB + ",Diskette B,\"bild.bmp,10,10,50,50\"\n";
    }
    // Runs the disk passes of one copy list in the order of the installation.
    int AllPasses(const char* section)
    {
        for (const char* id = DiskIds; *id; ++id)
            if (!InstallCopyList(section, *id))
                return 0;
        return 1;
    }
};

} // namespace

TEST(CopyFlags, NamesAnywhereInTheField)
{
    struct Case { const char* field; DWORD flags; };
    const Case cases[] = {
        {"", 0},
        {"$(SHARED)", FileShared},
        {"$(SHARED)$(DLLSELFREGISTER)", FileShared | FileDllSelfRegister},
        {"x $(OVERWRITENEVER) y $(OVERWRITEALWAYS)", FileOverwriteNever | FileOverwriteAlways},
        {"$(OVERWRITEASK)|$(SYSDLL)|$(ANYVERSION)|$(VER)", FileOverwriteAsk | FileSysDll | FileAnyVersion | FileVer},
        {"$(shared)", 0},  // names are case-sensitive
        {"$(VERSION)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(ParseFileFlags(c.field), c.flags);
    }
}

// The names of the Windows and the system folder, read once per run: a file
// of such a name is left to the version installation, which finds the copy
// there.  The prefix's own files stand for them.
TEST(WindowsFolders, NamesOfBothFoldersInAnyCaseReadOncePerRun)
{
    ForgetWindowsFolders();
    struct Case { const char* name; int found; };
    const Case cases[] = {
        {"kernel32.dll", 1},  // in the system folder
        {"KERNEL32.DLL", 1},
        {"notepad.exe", 1},   // in the Windows folder
        {"NotePad.Exe", 1},
        {"kernel32", 0},      // names are matched whole
        {"qv-nowhere-4711.dll", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsInWindowsFolders(c.name), c.found);
    }

    // A file that turns up there later is seen once the names are read again.
    char windows[MAX_PATH + 1];
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    const std::string name = "qv-later-" + std::to_string(GetCurrentProcessId()) + ".txt";
    const std::string path = std::string(windows) + "\\" + name;
    WriteBytes(path, "spaeter");
    EXPECT_EQ(IsInWindowsFolders(name.c_str()), 0);
    ForgetWindowsFolders();
    EXPECT_EQ(IsInWindowsFolders(name.c_str()), 1);
    DeleteFileA(path.c_str());
    ForgetWindowsFolders();
}

// A line with "B:" (or "b:") is installed in the pass for B only, a line
// without a prefix in the pass for 1, "0:" takes a file from the target folder.
TEST_F(EngineTest, EachLineInItsDiskPass)
{
    WriteBytes(src1 + "\\eins.txt", "1");
    WriteBytes(src1 + "\\ohne.txt", "ohne");
    WriteBytes(srcB + "\\bee.txt", "B");
    WriteBytes(srcB + "\\klein.txt", "b");
    CreateDirectoryA(target.c_str(), NULL);
    WriteBytes(target + "\\vorhanden.txt", "0");
    SetCurrentDirectoryA(src1.c_str());  // a line without prefix names a file in the working folder
    UseScript(temp.path(), disks() +
                               "[list]\n#files,$(APPPATH)\\sub\n"
                               "[files]\nB:bee.txt\n1:eins.txt\nb:klein.txt\nohne.txt\n0:vorhanden.txt\n");
    ASSERT_EQ(InstallCopyList("list", '0'), 1);
    EXPECT_TRUE(WinTempDir::exists(target + "\\sub\\vorhanden.txt"));
    EXPECT_FALSE(WinTempDir::exists(target + "\\sub\\eins.txt"));
    ASSERT_EQ(InstallCopyList("list", '1'), 1);
    EXPECT_TRUE(WinTempDir::exists(target + "\\sub\\eins.txt"));
    EXPECT_TRUE(WinTempDir::exists(target + "\\sub\\ohne.txt"));
    EXPECT_FALSE(WinTempDir::exists(target + "\\sub\\bee.txt"));
    ASSERT_EQ(InstallCopyList("list", 'B'), 1);
    EXPECT_EQ(WinTempDir::read(target + "\\sub\\bee.txt"), "B");
    EXPECT_EQ(WinTempDir::read(target + "\\sub\\klein.txt"), "b");
    EXPECT_EQ(BufferedLog(), "G" + target + "\\sub\r\n"
                             "B" + target + "\\sub\\vorhanden.txt\r\n"
                             "B" + target + "\\sub\\eins.txt\r\n"
                             "B" + target + "\\sub\\ohne.txt\r\n"
                             "B" + target + "\\sub\\bee.txt\r\n"
                             "B" + target + "\\sub\\klein.txt\r\n");
    // Switching to disk B showed its screen line once.
    EXPECT_EQ(Ui.screens, std::vector<std::string>{"bild.bmp,10,10,50,50"});
}

// A wildcard without a folder takes its matches from the working folder,
// and a read-only source (a CD-ROM) gives a writable installed file.
TEST_F(EngineTest, BareWildcardAndReadOnlySource)
{
    WriteBytes(src1 + "\\wa.txt", "a");
    WriteBytes(src1 + "\\wb.txt", "b");
    ASSERT_TRUE(SetFileAttributesA((src1 + "\\wb.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    SetCurrentDirectoryA(src1.c_str());
    UseScript(temp.path(), disks() + "[list]\n#files,$(APPPATH)\n[files]\nw*.txt\n");
    ASSERT_EQ(InstallCopyList("list", '1'), 1);
    EXPECT_EQ(WinTempDir::read(target + "\\wa.txt"), "a");
    EXPECT_EQ(WinTempDir::read(target + "\\wb.txt"), "b");
    DWORD attributes = GetFileAttributesA((target + "\\wb.txt").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u);
}

// An optional part is asked for once per installation, in the first pass
// that reaches it, whatever the answer; only Yes installs it.
TEST_F(EngineTest, OptionalPartAskedOnce)
{
    WriteBytes(src1 + "\\opt1.txt", "1");
    WriteBytes(srcB + "\\optB.txt", "B");
    WriteBytes(src1 + "\\nein.txt", "n");
    UseScript(temp.path(), disks() +
                               "[list]\n?Extras,$(APPPATH)\n?Nein,$(APPPATH)\n"
                               "[Extras]\n1:opt1.txt\nB:optB.txt\n[Nein]\n1:nein.txt\n");
    BoxScript boxes;
    boxes.answer(IDYES);
    boxes.answer(IDNO);
    ASSERT_EQ(AllPasses("list"), 1);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, "M\xf6" "chten Sie, da\xdf der Programmteil Extras installiert wird?");
    EXPECT_EQ(boxes.shown()[0].caption, "Setup...");
    EXPECT_EQ(boxes.shown()[0].type, (UINT)(MB_YESNO | MB_TASKMODAL));
    EXPECT_TRUE(WinTempDir::exists(target + "\\opt1.txt"));
    EXPECT_TRUE(WinTempDir::exists(target + "\\optB.txt"));
    EXPECT_FALSE(WinTempDir::exists(target + "\\nein.txt"));
}

// A missing source asks for its disk with the source's folder; Cancel goes on
// to the copy-error dialog, whose End stops the list with the code.
TEST_F(EngineTest, MissingSourceAsksForTheDiskThenShowsTheError)
{
    UseScript(temp.path(), disks() + "[list]\n#files,$(APPPATH)\n[files]\nB:*.dll\n");
    DialogScript dialogs;
    dialogs.answer(16, 1);
    dialogs.answer(19, 0);
    EXPECT_EQ(InstallCopyList("list", 'B'), 0);
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].second, "B:" + srcB);
    const std::string& text = dialogs.shown()[1].second;
    EXPECT_EQ(text.rfind("Datei nicht gefunden: Kann Datei nicht kopieren\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("Der letzte Fehlercode von Windows lautet:"), std::string::npos) << text;
}

// OK in the insert-disk dialog tries the edited folder; Retry repeats the
// line; Ignore goes on with the next line.
TEST_F(EngineTest, InsertDiskRetryAndIgnore)
{
    const std::string elsewhere = temp.file("anderswo");
    CreateDirectoryA(elsewhere.c_str(), NULL);
    WriteBytes(elsewhere + "\\da.txt", "hier");
    WriteBytes(src1 + "\\danach.txt", "danach");
    UseScript(temp.path(), disks() + "[list]\n#files,$(APPPATH)\n[files]\n1:da.txt\n1:fehlt.txt\n1:danach.txt\n");
    DialogScript dialogs;
    dialogs.answer(16, 2, elsewhere);  // da.txt: another folder
    dialogs.answer(16, 1);             // fehlt.txt: cancel, then retry once, then ignore
    dialogs.answer(19, 2);
    dialogs.answer(16, 1);
    dialogs.answer(19, 1);
    ASSERT_EQ(InstallCopyList("list", '1'), 1);
    EXPECT_EQ(dialogs.shown().size(), 5u);
    EXPECT_EQ(WinTempDir::read(target + "\\da.txt"), "hier");
    EXPECT_FALSE(WinTempDir::exists(target + "\\fehlt.txt"));
    EXPECT_EQ(WinTempDir::read(target + "\\danach.txt"), "danach");
}

// A source found only under its LZ name (last character '_') is expanded.
TEST_F(EngineTest, LzSourceIsExpanded)
{
    ASSERT_TRUE(CopyFileA(Fixture("lzdata.tx_").c_str(), (src1 + "\\lzdata.tx_").c_str(), FALSE));
    UseScript(temp.path(), disks() + "[list]\n#files,$(APPPATH)\n[files]\n1:lzdata.txt,LZ,10\n");
    ASSERT_EQ(InstallCopyList("list", '1'), 1);
    EXPECT_EQ(WinTempDir::read(target + "\\lzdata.txt"), WinTempDir::read(FixtureSource("lzdata.txt")));
    EXPECT_FALSE(WinTempDir::exists(target + "\\lzdata.tx_"));
    EXPECT_EQ(BufferedLog(), "G" + target + "\r\nB" + target + "\\lzdata.txt\r\n");
}

// A file whose target is missing, from each kind of source: its bytes (an
// LZ-compressed one expanded, under its own name too), its date, its
// attributes but never read-only, one log line, and nothing else left in the
// target folder (no empty or partial file of a copy that went another way).
TEST_F(EngineTest, NewTargetFromEachKindOfSource)
{
    const std::string lz = WinTempDir::read(Fixture("lzdata.tx_"));
    const std::string expanded = WinTempDir::read(FixtureSource("lzdata.txt"));
    std::string blocks((1 << 20) + 1, '\0');  // one byte more than the copy's block
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = (char)(i * 131 >> 7);
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
        DWORD attributes;     // set on the source
        std::string installed;
        DWORD expected;       // of the target, among hidden, system and read-only
    };
    const Case cases[] = {
        {"plain", "plain.txt", "Inhalt", 0, "Inhalt", 0},
        {"empty", "leer.txt", "", 0, "", 0},
        {"more than one block", "bloecke.bin", blocks, 0, blocks, 0},
        {"LZ-compressed under its own name", "gepackt.txt", lz, 0, expanded, 0},
        {"hidden", "versteckt.txt", "v", FILE_ATTRIBUTE_HIDDEN, "v", FILE_ATTRIBUTE_HIDDEN},
        {"read-only, hidden and system (a CD-ROM)", "alles.txt", "a",
         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, "a",
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
    };
    const DWORD shown = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinTempDir rowTarget;
        const std::string into = rowTarget.file("Ziel"), source = src1 + "\\" + c.file;
        CopyText(TargetFolder, sizeof TargetFolder, into.c_str());
        AllocLogBuffer();
        WriteBytes(source, c.bytes);
        SetWriteTime(source, 2018, 5, 6, 7, 8);
        if (c.attributes) {
            ASSERT_TRUE(SetFileAttributesA(source.c_str(), c.attributes));
        }
        UseScript(temp.path(), disks() + "[list]\n#files,$(APPPATH)\n[files]\n1:" + c.file + ",Datei,10\n");
        ASSERT_EQ(InstallCopyList("list", '1'), 1);
        const std::string installed = into + "\\" + c.file;
        EXPECT_TRUE(WinTempDir::read(installed) == c.installed) << WinTempDir::read(installed).size() << " bytes";
        WIN32_FILE_ATTRIBUTE_DATA a = {}, b = {};
        GetFileAttributesExA(source.c_str(), GetFileExInfoStandard, &a);
        ASSERT_TRUE(GetFileAttributesExA(installed.c_str(), GetFileExInfoStandard, &b));
        EXPECT_EQ(CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime), 0);
        EXPECT_EQ(b.dwFileAttributes & shown, c.expected);
        EXPECT_EQ(BufferedLog(), "G" + into + "\r\nB" + installed + "\r\n");
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((into + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, ".."))
                    names.push_back(found.cFileName);
            while (FindNextFileA(search, &found));
            FindClose(search);
        }
        EXPECT_EQ(names, std::vector<std::string>{c.file});
        SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesA(installed.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(source.c_str());
    }
}

// A file one byte above 16 MiB is copied block by block, keeps its date and
// is logged even as a system DLL; the bar moves through the line's weight.
TEST_F(EngineTest, LargeFileBlockCopy)
{
    std::string big(16777216 + 1, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (char)(i * 131 >> 7);
    WriteBytes(src1 + "\\gross.bin", big);
    SetWriteTime(src1 + "\\gross.bin", 2019, 1, 2, 3, 4);
    UseScript(temp.path(), disks() + "[list]\n#files,$(APPPATH)\n[files]\n1:gross.bin,Gross,40,$(SYSDLL)\n");
    ASSERT_EQ(CountCopyWeight(NULL), 0);
    ASSERT_EQ(CountCopyWeight("list"), 40);
    ASSERT_EQ(InstallCopyList("list", '1'), 1);
    EXPECT_TRUE(WinTempDir::read(target + "\\gross.bin") == big);
    WIN32_FILE_ATTRIBUTE_DATA a, b;
    GetFileAttributesExA((src1 + "\\gross.bin").c_str(), GetFileExInfoStandard, &a);
    GetFileAttributesExA((target + "\\gross.bin").c_str(), GetFileExInfoStandard, &b);
    EXPECT_EQ(CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime), 0);
    EXPECT_EQ(BufferedLog(), "G" + target + "\r\nB" + target + "\\gross.bin\r\n");
    EXPECT_EQ(Ui.range, 40);
    ASSERT_FALSE(Ui.positions.empty());
    EXPECT_EQ(Ui.positions.back(), 40);
    for (size_t i = 1; i < Ui.positions.size(); ++i)
        EXPECT_LE(Ui.positions[i - 1], Ui.positions[i]) << i;
}

// Weights: a "?" or "#" entry counts its lines' field 3 (10 when missing); a
// direct entry counts 1 while it moves the bar by 10.  Status lines show the
// copy text and each source.
TEST_F(EngineTest, ProgressWeightsAndStatus)
{
    WriteBytes(src1 + "\\a.txt", "a");
    WriteBytes(src1 + "\\b.txt", "b");
    WriteBytes(src1 + "\\c.txt", "c");
    UseScript(temp.path(), disks() + "[list]\n#files,$(APPPATH)\n1:c.txt,$(APPPATH)\n"
                                     "[files]\n1:a.txt,\"Datei A\",25\n1:b.txt\n");
    CountCopyWeight(NULL);
    EXPECT_EQ(CountCopyWeight("list"), 36);
    ASSERT_EQ(InstallCopyList("list", '1'), 1);
    EXPECT_EQ(Ui.range, 36);
    EXPECT_EQ(Ui.positions.back(), 45);  // 25 + 10 + 10 for the direct entry
    std::vector<std::string> expected = {"4001:Setup kopiert Dateien...", "4002:Kopiere Datei A",
                                         "4003:von: " + src1 + "\\a.txt", "4003:von: " + src1 + "\\b.txt",
                                         "4003:von: " + src1 + "\\c.txt"};
    EXPECT_EQ(Ui.status, expected);
}

// A target folder that can't be created: code 1 with the folder and the
// Windows error taken right after the failing call; the entry ends with 1.
TEST_F(EngineTest, TargetFolderThatCannotBeCreated)
{
    WriteBytes(temp.file("datei"), "kein Ordner");
    WriteBytes(src1 + "\\a.txt", "a");
    UseScript(temp.path(), disks() + "[list]\n1:a.txt," + temp.file("datei") + "\\unter\n");
    DialogScript dialogs;
    dialogs.answer(19, 0);
    EXPECT_EQ(InstallCopyList("list", '1'), 0);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    const std::string& text = dialogs.shown()[0].second;
    EXPECT_EQ(text.rfind("DOS Fehler #1\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("Der letzte Fehlercode von Windows lautet:"), std::string::npos) << text;
    EXPECT_NE(text.find("unter"), std::string::npos) << text;
}

// A path that does not fit in 260 characters is a copy error with its
// message, never an overrun.
TEST_F(EngineTest, OverlongPathIsAnError)
{
    std::string deep = target;
    while (deep.size() < 240)
        deep += "\\ordner";
    ASSERT_EQ(CreateDirectoryPath(deep.c_str(), NULL), 0);  // the target folder exists
    WriteBytes(src1 + "\\ein_ziemlich_langer_dateiname_fuer_den_test.txt", "x");
    UseScript(temp.path(), disks() + "[list]\n1:ein_ziemlich_langer_dateiname_fuer_den_test.txt," + deep + "\n");
    DialogScript dialogs;
    dialogs.answer(19, 0);
    EXPECT_EQ(InstallCopyList("list", '1'), 0);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].second.rfind("Fehler beim Schreiben: Kann Datei nicht kopieren\r\n", 0), 0u)
        << dialogs.shown()[0].second;
}

// Ending setup in the overwrite question leaves the section's later lines
// alone: a large file that would have replaced its target (and, cut short by
// the abort, deleted it) is not touched.
TEST_F(EngineTest, EndingSetupInTheQuestionStopsTheSection)
{
    CreateDirectoryA(target.c_str(), NULL);
    WriteBytes(src1 + "\\alt.txt", "alt");
    SetWriteTime(src1 + "\\alt.txt", 2019, 1, 1, 0, 0);
    WriteBytes(target + "\\alt.txt", "vorhanden");
    SetWriteTime(target + "\\alt.txt", 2021, 1, 1, 0, 0);
    WriteBytes(src1 + "\\gross.bin", std::string(16777216 + 1, 'g'));
    WriteBytes(target + "\\gross.bin", "bisher");
    SetWriteTime(target + "\\gross.bin", 2019, 1, 1, 0, 0);
    UseScript(temp.path(), disks() + "[list]\n#files,$(APPPATH)\n[files]\n1:alt.txt\n1:gross.bin\n");
    BoxScript boxes;
    boxes.answer(IDCANCEL);
    Ui.yesNoAnswers.push_back(1);  // end setup
    EXPECT_EQ(InstallCopyList("list", '1'), 1);
    EXPECT_NE(AbortFlag, 0);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(WinTempDir::read(target + "\\alt.txt"), "vorhanden");
    EXPECT_EQ(WinTempDir::read(target + "\\gross.bin"), "bisher");
    EXPECT_EQ(BufferedLog(), "");
}

// A source named relative to the working folder whose full path does not fit
// is a path error; nothing is copied.
TEST_F(EngineTest, RelativeSourceTooLongForItsFullPath)
{
    std::string deep = temp.file("tief");
    while (deep.size() < 235)
        deep += "\\ordner";
    ASSERT_EQ(CreateDirectoryPath(deep.c_str(), NULL), 0);
    CreateDirectoryA(target.c_str(), NULL);
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(deep.c_str()));
    const std::string name = "ein_recht_langer_name_der_nicht_passt.txt";
    int result = InstallSingleFile(name.c_str(), target.c_str(), [](int, int, char*) { return 1; });
    DWORD error = GetLastError();
    SetCurrentDirectoryA(previous);
    EXPECT_EQ(result, CopyPathNotFound);
    EXPECT_EQ(error, (DWORD)ERROR_FILENAME_EXCED_RANGE);
    EXPECT_FALSE(WinTempDir::exists(target + "\\" + name));
    EXPECT_EQ(BufferedLog(), "");
}

// A system DLL goes where VerFindFileA sends it, is registered there and is
// not logged.
TEST_F(EngineTest, SystemDllRegisteredWhereInstalled)
{
    char name[64];
    snprintf(name, sizeof name, "qvsys%lu.dll", GetCurrentProcessId());
    CopyFixture("version2.dll", src1 + "\\" + name);
    UseScript(temp.path(), disks() + "[list]\n#files,$(APPPATH)\n[files]\n1:" + name +
                               ",,10,$(SYSDLL)$(DLLSELFREGISTER)\n");
    ASSERT_EQ(InstallCopyList("list", '1'), 1);
    char dest[MAX_PATH] = "", current[MAX_PATH] = "";
    UINT destLength = MAX_PATH, currentLength = MAX_PATH;
    char app[MAX_PATH];
    lstrcpynA(app, target.c_str(), MAX_PATH);
    VerFindFileA(VFFF_ISSHAREDFILE, name, NULL, app, current, &currentLength, dest, &destLength);
    const std::string installed = std::string(dest) + "\\" + name;
    ASSERT_EQ(Ui.registered.size(), 1u);
    EXPECT_TRUE(EqualNoCase(Ui.registered[0].c_str(), installed.c_str())) << Ui.registered[0];
    EXPECT_TRUE(WinTempDir::exists(installed));
    EXPECT_EQ(BufferedLog(), "G" + target + "\r\n");
    DeleteFileA(installed.c_str());
}

// The copy-error text: the code's own string or "DOS Fehler #%d", the Windows
// error for the codes where it helps, the file, and a line break after every
// 51st character of a line.
TEST(CopyErrorText, MessagesAndWrapping)
{
    char text[4000];
    FormatCopyErrorText(32, "C:\\x.dll", 0, text, sizeof text);
    EXPECT_STREQ(text, "Netzwerkfehler: Kann Datei nicht kopieren\r\n"
                       "Dateiname der zuletzt verarbeiteten Datei:\r\n\"C:\\x.dll\"");
    FormatCopyErrorText(18, "f", 0, text, sizeof text);
    EXPECT_EQ(std::string(text).rfind("DOS Fehler #18\r\n", 0), 0u);
    FormatCopyErrorText(40, "f", 0, text, sizeof text);
    EXPECT_EQ(std::string(text).rfind("Netzwerkfehler", 0), 0u);
    FormatCopyErrorText(8, "f", ERROR_NOT_ENOUGH_MEMORY, text, sizeof text);  // no Windows text for 8
    EXPECT_EQ(std::string(text).find("Windows"), std::string::npos);

    std::string file(120, 'a');
    FormatCopyErrorText(2, file.c_str(), ERROR_FILE_NOT_FOUND, text, sizeof text);
    std::string wrapped = text;
    EXPECT_NE(wrapped.find("Der letzte Fehlercode von Windows lautet:\r\n\""), std::string::npos) << wrapped;
    EXPECT_NE(wrapped.find("(0x2)\"\r\n\r\n"), std::string::npos) << wrapped;
    // The file line: after the LF (the line's first character) a quote and
    // 49 letters fill it to 51 characters.
    size_t at = wrapped.find("\"aaaa");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(wrapped.substr(at, 52), "\"" + std::string(49, 'a') + "\r\n");
    size_t start = 0;
    for (size_t end; (end = wrapped.find("\r\n", start)) != std::string::npos; start = end + 2)
        EXPECT_LE(end - start, 51u) << wrapped.substr(start, end - start);
}

// A whole product: 200 files in 10 folders, each file compared after the
// installation, the bar at its end.  (2,000 files and 500 MB, timed against
// xcopy: tests/installer-copy-bench.)
TEST_F(EngineTest, WholeProductInstallsEveryFile)
{
    const TreeShape shape = {10, 200, 16384};
    MakeTree(temp.path(), shape);
    UseScript(temp.path(), WinTempDir::read(temp.file("appsetup.inf")));
    ASSERT_EQ(InstallTree(), 1);
    EXPECT_EQ(CountDifferences(temp.path(), target, shape), 0);
    EXPECT_EQ(Ui.range, 200);
    ASSERT_FALSE(Ui.positions.empty());
    EXPECT_EQ(Ui.positions.back(), Ui.range);
    // The log: the target and each of its ten folders when created, and
    // every file.
    const std::string log = BufferedLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 211);
    EXPECT_EQ(log.rfind("G" + target + "\r\nG" + target + "\\d00\r\nB" + target + "\\d00\\f0000.bin\r\n", 0), 0u);
}

// On Windows 95/98/ME the version functions get the short (8.3) name; the
// installed file then takes the source's long name.
TEST_F(EngineTest, Windows9xInstallsUnderTheLongName)
{
    const std::string longName = "Ein langer Dateiname.txt";
    WriteBytes(src1 + "\\" + longName, "lang");
    CreateDirectoryA(target.c_str(), NULL);
    OverridePlatformForTest(VER_PLATFORM_WIN32_WINDOWS);
    int result = InstallSingleFile((src1 + "\\" + longName).c_str(), target.c_str(), [](int, int, char*) { return 1; });
    OverridePlatformForTest(0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(WinTempDir::read(target + "\\" + longName), "lang");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((target + "\\*.*").c_str(), &found);
    int files = 0;
    do
        files += !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (FindNextFileA(search, &found));
    FindClose(search);
    EXPECT_EQ(files, 1);
    EXPECT_EQ(BufferedLog(), "B" + target + "\\" + longName + "\r\n");
}

// The quit message seen at the start of a file line ends the entry with 18
// before anything is copied, seen after it with 1 once the file is in; every
// way out switches the critical-error boxes back on.
namespace {
std::vector<int> CallbackTypes;
int QuitAtStart(int type, int number, char* text)
{
    CallbackTypes.push_back(type);
    return !(type == CopyCbProgress && number == 0 && text);
}
int QuitAfterFile(int type, int number, char*)
{
    CallbackTypes.push_back(type);
    return !(type == CopyCbProgress && number == 100);
}
} // namespace

TEST_F(EngineTest, QuitMessageEndsTheEntry)
{
    WriteBytes(src1 + "\\a.txt", "a");
    UseScript(temp.path(), disks() + "[files]\n1:a.txt\n");
    struct Case { const char* name; CopyCallbackProc callback; int result; bool installed; };
    const Case cases[] = {
        {"at the start", QuitAtStart, CopyQuitAtStart, false},
        {"after the file", QuitAfterFile, CopyFailed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA((target + "\\a.txt").c_str());
        CallbackTypes.clear();
        char entry[] = "#files";
        EXPECT_EQ(InstallCopyEntry(entry, target.c_str(), c.callback, 0, '1'), c.result);
        EXPECT_EQ(WinTempDir::exists(target + "\\a.txt"), c.installed);
        ASSERT_GE(CallbackTypes.size(), 2u);
        EXPECT_EQ(CallbackTypes.front(), CopyCbErrorBoxesOff);
        EXPECT_EQ(CallbackTypes.back(), CopyCbErrorBoxesOn);
    }
}

// A large file replaces the installed copy only once it is copied whole: a
// copy cancelled half-way (a repair ended by the user) leaves the installed
// file as it was and no temporary file beside it; a complete copy takes its
// place and is logged.
TEST_F(EngineTest, LargeFileReplacesTheInstalledCopyOnlyWhenComplete)
{
    CreateDirectoryA(target.c_str(), NULL);
    const std::string big(16777216 + 1, 'n');
    WriteBytes(src1 + "\\gross.bin", big);
    WriteBytes(target + "\\gross.bin", "installiert");
    SetWriteTime(target + "\\gross.bin", 2019, 1, 1, 0, 0);
    auto filesInTarget = [&] {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((target + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
        return names;
    };

    // Cancel at the first progress report of the block copy.
    int result = InstallSingleFile((src1 + "\\gross.bin").c_str(), target.c_str(),
                                   [](int type, int number, char*) { return type == CopyCbProgress && number > 0 ? 0 : 1; });
    EXPECT_EQ(result, CopyNoError);
    EXPECT_NE(AbortFlag, 0);
    EXPECT_EQ(WinTempDir::read(target + "\\gross.bin"), "installiert");
    EXPECT_EQ(filesInTarget(), std::vector<std::string>{"gross.bin"});
    EXPECT_EQ(BufferedLog(), "");

    AbortFlag = 0;
    result = InstallSingleFile((src1 + "\\gross.bin").c_str(), target.c_str(), [](int, int, char*) { return 1; });
    EXPECT_EQ(result, CopyNoError);
    EXPECT_TRUE(WinTempDir::read(target + "\\gross.bin") == big);
    EXPECT_EQ(filesInTarget(), std::vector<std::string>{"gross.bin"});
    EXPECT_EQ(BufferedLog(), "B" + target + "\\gross.bin\r\n");
}

// A direct copy-list entry whose name begins with "!" is a file like any
// other; a declined optional part is remembered apart from the script, whose
// line keeps its text, and is not asked for again.
TEST_F(EngineTest, DeclinedPartsAreKeptApartFromTheScript)
{
    WriteBytes(src1 + "\\!wichtig.txt", "wichtig");
    WriteBytes(src1 + "\\nein.txt", "n");
    SetCurrentDirectoryA(src1.c_str());
    UseScript(temp.path(), disks() + "[list]\n?Nein,$(APPPATH)\n!wichtig.txt,$(APPPATH)\n[Nein]\n1:nein.txt\n");
    BoxScript boxes;
    boxes.answer(IDNO);
    ASSERT_EQ(AllPasses("list"), 1);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(WinTempDir::read(target + "\\!wichtig.txt"), "wichtig");
    EXPECT_FALSE(WinTempDir::exists(target + "\\nein.txt"));
    char entry[MAX_PATH + 1];
    ASSERT_TRUE(GetLineField(InfFindSection(NULL, "list"), 1, entry, sizeof entry));
    EXPECT_STREQ(entry, "?Nein");
}
