// The read-ahead of the copy engine: a copy list installs the same with it as
// without it (files, attributes, dates, log, questions and errors), nothing
// of a source stays open after an entry however it ended, and the ring holds
// at most four sources, each with its first block.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "copy_engine.h"
#include "copy_test_support.h"
#include "read_ahead.h"
#include "removal_log.h"
#include "setup_state.h"
#include "text.h"

namespace {

// What a folder holds, file by file: bytes, attributes and last-write time.
struct FileState
{
    std::string bytes;
    DWORD attributes;
    ULONGLONG written;
    bool operator==(const FileState& o) const
    {
        return bytes == o.bytes && attributes == o.attributes && written == o.written;
    }
};

std::map<std::string, FileState> FolderState(const std::string& folder)
{
    std::map<std::string, FileState> files;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        ULONGLONG written = ((ULONGLONG)found.ftLastWriteTime.dwHighDateTime << 32) | found.ftLastWriteTime.dwLowDateTime;
        files[found.cFileName] = {WinTempDir::read(folder + "\\" + found.cFileName), found.dwFileAttributes, written};
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return files;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A source whose first read fails as on a damaged medium.
BOOL DamagedMediumRead(const char* path, HANDLE file, void* block, DWORD size, DWORD* got)
{
    std::string name(path);
    if (name.size() >= 11 && name.compare(name.size() - 11, 11, "\\kaputt.bin") == 0) {
        *got = 0;
        SetLastError(ERROR_CRC);
        return FALSE;
    }
    return ReadFile(file, block, size, got, NULL);
}

// Deletes a file; the sources are opened without delete sharing, so a source
// still held open by setup cannot be deleted (Wine refuses it as Windows does).
bool Deletable(const std::string& path)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path.c_str()) != 0;
}

struct ReadAheadTest : ::testing::Test
{
    WinTempDir temp;
    std::string src1, srcB;

    void SetUp() override
    {
        src1 = temp.file("disk1");
        srcB = temp.file("diskB");
        CreateDirectoryA(src1.c_str(), NULL);
        CreateDirectoryA(srcB.c_str(), NULL);
        CopyText(SourceFolder, sizeof SourceFolder, temp.path().c_str());
        Ui.clear();
        AbortFlag = 0;
        CurrentFileFlags = 0;
        ResetCopyEngine();
        SetReadAhead(1);
    }
    void TearDown() override
    {
        SetReadAhead(1);
        SetFirstReadHook(NULL);
        CloseLog();
    }
    std::string disks() const { return "[disks]\n1=" + src1 + ",Diskette 1\nB=" + srcB + ",Diskette B\n"; }
    // The source files of both disks, every one of them.
    std::vector<std::string> Sources() const
    {
        std::vector<std::string> paths;
        for (const std::string& folder : {src1, srcB})
            for (const auto& f : FolderState(folder))
                paths.push_back(folder + "\\" + f.first);
        return paths;
    }
};

// Everything the user and the machine see of one installation.
struct Outcome
{
    std::map<std::string, FileState> files;
    std::string log;
    std::vector<std::pair<int, std::string>> dialogs;
    std::vector<std::string> boxes;
    int result1 = 0, resultB = 0;
};

// A product's copy list with every kind of source a medium holds, spread over
// the lines that the read-ahead offers, skips and finds failed: files from
// empty to more than one block and one for the block copy, LZ-compressed ones
// under their own and their '_' name, hidden and read-only+hidden+system
// (a CD-ROM) ones, a name beginning with '.', a wildcard, a missing one (disk
// dialog cancelled, then ignored), one that cannot be read (ignored), one
// whose newer installed copy the user keeps, and a line of another disk in
// between.  Installed once with reading ahead off and once on, into two
// targets: the same files byte for byte with the same attributes and dates,
// the same log, the same questions and errors; with it on, every source it
// could open was taken from it; and afterwards no source is held open.
TEST_F(ReadAheadTest, InstallsTheSameWithAndWithoutReadingAhead)
{
    const std::string lz = WinTempDir::read(Fixture("lzdata.tx_"));
    struct Source
    {
        std::string name;
        std::string bytes;
        DWORD attributes;
    };
    std::vector<Source> sources;
    unsigned seed = 2026;  // fixed: the same product every run
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 48; ++i) {
        static const size_t sizes[] = {0, 1, 200, 4096, 65536, 262144, 1 << 20, (1 << 20) + 1, 3 * (1 << 20) / 2};
        std::string bytes(sizes[next() % (sizeof sizes / sizeof sizes[0])], '\0');
        for (char& c : bytes)
            c = (char)(next() >> 16);
        static const DWORD kinds[] = {0, 0, 0, FILE_ATTRIBUTE_HIDDEN,
                                      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                                      FILE_ATTRIBUTE_READONLY};
        char name[32];
        wsprintfA(name, "datei%02d.bin", i);
        sources.push_back({name, bytes, kinds[next() % (sizeof kinds / sizeof kinds[0])]});
    }
    sources.push_back({"gepackt.txt", lz, 0});
    sources.push_back({"lzdata.tx_", lz, 0});
    sources.push_back({".versteckt", "punkt", 0});
    sources.push_back({"wa.dat", "wa", 0});
    sources.push_back({"wb.dat", "wb", FILE_ATTRIBUTE_HIDDEN});
    sources.push_back({"kaputt.bin", std::string(5000, 'k'), 0});
    sources.push_back({"behalten.txt", "neu", 0});
    sources.push_back({"gross.bin", std::string(16777216 + 1, 'g'), 0});
    for (const Source& s : sources) {
        WriteBytes(src1 + "\\" + s.name, s.bytes);
        SetWriteTime(src1 + "\\" + s.name, 2019, 3, 4, 5, 6);
        if (s.attributes) {
            ASSERT_TRUE(SetFileAttributesA((src1 + "\\" + s.name).c_str(), s.attributes));
        }
    }
    WriteBytes(srcB + "\\bee.txt", "B");

    // The special lines among the plain ones; the first line opens itself.
    std::vector<std::string> lines;
    for (int i = 0; i < 48; ++i) {
        lines.push_back("1:datei" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".bin,Datei,10");
        static const char* const special[] = {"1:gepackt.txt", "1:lzdata.txt", "1:.versteckt", "1:w*.dat",
                                              "1:fehlt.txt",   "B:bee.txt",    "1:kaputt.bin", "1:behalten.txt",
                                              "1:gross.bin"};
        if (i % 5 == 2 && i / 5 < (int)(sizeof special / sizeof special[0]))
            lines.push_back(special[i / 5]);
    }
    std::string script = disks() + "[list]\n#files,$(APPPATH)\n[files]\n";
    for (const std::string& line : lines)
        script += line + "\n";
    ASSERT_NE(script.find("1:gross.bin"), std::string::npos);

    auto install = [&](int readAhead, const std::string& target) {
        Outcome o;
        SetReadAhead(readAhead);
        ResetCopyEngine();
        AllocLogBuffer();
        AbortFlag = 0;
        CopyText(TargetFolder, sizeof TargetFolder, target.c_str());
        CreateDirectoryA(target.c_str(), NULL);
        WriteBytes(target + "\\behalten.txt", "bisher");
        SetWriteTime(target + "\\behalten.txt", 2021, 1, 1, 0, 0);
        UseScript(temp.path(), script);
        SetFirstReadHook(DamagedMediumRead);
        BoxScript boxes;
        boxes.answer(IDNO);  // keep the newer installed behalten.txt
        DialogScript dialogs;
        dialogs.answer(16, 1);  // fehlt.txt: no other disk
        dialogs.answer(19, 1);  // ... ignored
        dialogs.answer(19, 1);  // kaputt.bin: ignored
        o.result1 = InstallCopyList("list", '1');
        o.resultB = InstallCopyList("list", 'B');
        SetFirstReadHook(NULL);
        o.files = FolderState(target);
        o.log = ReplaceAll(BufferedLog(), target, "<Ziel>");
        for (const auto& d : dialogs.shown())
            o.dialogs.push_back({d.first, ReplaceAll(d.second, target, "<Ziel>")});
        for (const Shown& b : boxes.shown())
            o.boxes.push_back(ReplaceAll(b.text, target, "<Ziel>") + "|" + b.caption);
        CloseLog();
        return o;
    };
    WinTempDir without, with;
    const Outcome before = install(0, without.file("Ziel"));
    const ReadAheadCounts start = GetReadAheadCounts();
    const Outcome after = install(1, with.file("Ziel"));
    const ReadAheadCounts end = GetReadAheadCounts();

    // The installation itself, as it goes without reading ahead.
    EXPECT_EQ(before.result1, 1);
    EXPECT_EQ(before.resultB, 1);
    EXPECT_EQ(before.files.size(), 48u + 8u);  // the plain ones, two LZ, .versteckt, wa, wb, behalten, gross, bee
    EXPECT_EQ(before.files.count("fehlt.txt") + before.files.count("kaputt.bin"), 0u);
    EXPECT_EQ(before.files.at("behalten.txt").bytes, "bisher");
    EXPECT_EQ(before.files.at("lzdata.txt").bytes, before.files.at("gepackt.txt").bytes);
    EXPECT_EQ(before.files.at("gross.bin").bytes.size(), 16777217u);
    ASSERT_EQ(before.dialogs.size(), 3u);
    EXPECT_NE(before.dialogs[2].second.find("kaputt.bin"), std::string::npos) << before.dialogs[2].second;
    EXPECT_EQ(before.boxes.size(), 1u);

    // ... and with it, the same.
    EXPECT_EQ(after.result1, before.result1);
    EXPECT_EQ(after.resultB, before.resultB);
    ASSERT_EQ(after.files.size(), before.files.size());
    for (const auto& f : before.files) {
        SCOPED_TRACE(f.first);
        ASSERT_EQ(after.files.count(f.first), 1u);
        const FileState& a = after.files.at(f.first);
        EXPECT_TRUE(a.bytes == f.second.bytes) << a.bytes.size() << " bytes, before " << f.second.bytes.size();
        EXPECT_EQ(a.attributes, f.second.attributes);
        EXPECT_EQ(a.written, f.second.written);
    }
    EXPECT_EQ(after.log, before.log);
    EXPECT_EQ(after.dialogs, before.dialogs);
    EXPECT_EQ(after.boxes, before.boxes);

    // Offered: every line of disk 1 opened by its name but the first (the
    // wildcard, the '.' name and the line of disk B are not), and again those
    // let go when the user was asked (fehlt.txt, kaputt.bin).  Taken: all of
    // them but the two whose name is not there (fehlt.txt, and lzdata.txt
    // found under its '_' name) and the two lines right after a question,
    // which open their sources themselves.
    const long byName = (long)lines.size() - 3;
    EXPECT_GT(end.offered - start.offered, byName - 1);
    EXPECT_EQ(end.taken - start.taken, byName - 1 - 2 - 2);

    // Nothing of a source is held open: the medium's folder can be emptied.
    for (const std::string& source : Sources()) {
        SCOPED_TRACE(source);
        EXPECT_TRUE(Deletable(source)) << GetLastError();
    }
}

// An entry that ends early (End in the copy-error dialog of a missing file,
// with the next lines already opened ahead; the user ending setup in the
// date question) and an entry that runs to its end each leave no source
// open behind them.
TEST_F(ReadAheadTest, NoSourceStaysOpenAfterAnEntry)
{
    // Wine refuses to delete a file that a source's handle holds, as Windows
    // does, so the check below sees a source left open.
    WriteBytes(src1 + "\\offen.txt", "offen");
    HANDLE held;
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(OpenSourceFile((src1 + "\\offen.txt").c_str(), &held, &data));
    EXPECT_FALSE(DeleteFileA((src1 + "\\offen.txt").c_str()));
    CloseHandle(held);
    ASSERT_TRUE(Deletable(src1 + "\\offen.txt"));

    struct Case
    {
        const char* name;
        const char* lines;
        int endInDialog;     // End in the copy-error dialog
        int endInQuestion;   // Cancel in the date question, then end setup
        int result;
    };
    const Case cases[] = {
        {"End in the copy error", "1:a.txt\n1:fehlt.txt\n1:b.txt\n1:c.txt\n1:d.txt\n1:e.txt\n1:f.txt\n", 1, 0, 0},
        {"setup ended in the question", "1:a.txt\n1:vorhanden.txt\n1:b.txt\n1:c.txt\n1:d.txt\n1:e.txt\n", 0, 1, 1},
        {"to the end", "1:a.txt\n1:b.txt\n1:c.txt\n1:d.txt\n1:e.txt\n1:f.txt\n", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinTempDir into;
        const std::string target = into.file("Ziel");
        CopyText(TargetFolder, sizeof TargetFolder, target.c_str());
        CreateDirectoryA(target.c_str(), NULL);
        AbortFlag = 0;
        ResetCopyEngine();
        AllocLogBuffer();
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "vorhanden.txt"})
            WriteBytes(src1 + "\\" + name, std::string(70000, name[0]));
        SetWriteTime(src1 + "\\vorhanden.txt", 2019, 1, 1, 0, 0);
        WriteBytes(target + "\\vorhanden.txt", "neuer");
        SetWriteTime(target + "\\vorhanden.txt", 2021, 1, 1, 0, 0);
        UseScript(temp.path(), disks() + "[list]\n#files,$(APPPATH)\n[files]\n" + c.lines);
        DialogScript dialogs;
        BoxScript boxes;
        if (c.endInDialog) {
            dialogs.answer(16, 1);
            dialogs.answer(19, 0);
        }
        if (c.endInQuestion) {
            boxes.answer(IDCANCEL);
            Ui.yesNoAnswers.push_back(1);
        }
        const ReadAheadCounts start = GetReadAheadCounts();
        EXPECT_EQ(InstallCopyList("list", '1'), c.result);
        EXPECT_GT(GetReadAheadCounts().offered, start.offered);
        EXPECT_TRUE(WinTempDir::exists(target + "\\a.txt"));
        EXPECT_EQ(WinTempDir::exists(target + "\\b.txt"), !c.endInDialog && !c.endInQuestion);
        for (const std::string& source : Sources()) {
            SCOPED_TRACE(source);
            EXPECT_TRUE(Deletable(source)) << GetLastError();
        }
        CloseLog();
    }
}

// Sources held open while the user is asked, for the check below: which of
// the later lines' sources could not be opened without sharing at that moment.
std::vector<std::string>* HeldWhileAsked;
std::vector<std::string> LaterSources;
INT_PTR NoteSourcesHeldOpen(int templateId, LPARAM)
{
    for (const std::string& source : LaterSources) {
        HANDLE alone = CreateFileA(source.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
        if (alone == INVALID_HANDLE_VALUE)
            HeldWhileAsked->push_back(std::to_string(templateId) + " " + source);
        else
            CloseHandle(alone);
    }
    return 1;  // the insert-disk dialog: the same place again; the copy error: ignore
}

// The insert-disk dialog and the copy-error dialog of a missing source find
// no later source held open: the user may change the medium while asked, and
// what was read ahead from the former one is let go.  The later lines then
// install from the medium that is in the drive.
TEST_F(ReadAheadTest, NoSourceIsHeldOpenWhileTheUserIsAsked)
{
    CreateDirectoryA(temp.file("Ziel").c_str(), NULL);
    CopyText(TargetFolder, sizeof TargetFolder, temp.file("Ziel").c_str());
    AllocLogBuffer();
    LaterSources.clear();
    for (const char* name : {"b.txt", "c.txt", "d.txt"}) {
        WriteBytes(src1 + "\\" + name, std::string(70000, name[0]));
        LaterSources.push_back(src1 + "\\" + name);
    }
    WriteBytes(src1 + "\\a.txt", "a");
    UseScript(temp.path(), disks() + "[list]\n#files,$(APPPATH)\n[files]\n1:a.txt\n1:fehlt.txt\n1:b.txt\n1:c.txt\n1:d.txt\n");
    std::vector<std::string> held;
    HeldWhileAsked = &held;
    CopyDialogHook previous = SetCopyDialogHook(NoteSourcesHeldOpen);
    EXPECT_EQ(InstallCopyList("list", '1'), 1);
    SetCopyDialogHook(previous);
    EXPECT_TRUE(held.empty()) << held.size() << " held, the first: " << held.front();
    for (const char* name : {"b.txt", "c.txt", "d.txt"})
        EXPECT_EQ(WinTempDir::read(temp.file("Ziel") + "\\" + name), std::string(70000, name[0])) << name;
}

// The ring itself: four sources at most; a take gives the handle positioned
// after the first block, the block, and what the folder entry holds; sources
// offered before the one taken are closed, later ones stay open for their
// turn; a source not offered, or not there, is not found; dropping closes
// what is left.
TEST_F(ReadAheadTest, RingOfFourEachWithItsFirstBlock)
{
    std::string bytes((1 << 20) + 10, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (char)(i * 7 + (i >> 12));
    std::vector<std::string> paths;
    for (const char* name : {"r1.bin", "r2.bin", "r3.bin", "r4.bin", "r5.bin"}) {
        paths.push_back(src1 + "\\" + name);
        WriteBytes(paths.back(), bytes);
    }
    SetFileAttributesA(paths[1].c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    const std::string missing = src1 + "\\fehlt.bin";

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ReadAheadOffer(paths[i].c_str()), 1) << i;
    EXPECT_EQ(ReadAheadOffer(paths[4].c_str()), 0);  // the ring is full
    ReadAheadSettle();
    EXPECT_FALSE(DeleteFileA(paths[0].c_str()));  // held open ahead

    AheadSource taken = {};
    EXPECT_EQ(ReadAheadTake(paths[4].c_str(), &taken), 0);  // not offered
    ASSERT_EQ(ReadAheadTake(paths[1].c_str(), &taken), 1);
    WIN32_FILE_ATTRIBUTE_DATA expected;
    ASSERT_TRUE(GetFileAttributesExA(paths[1].c_str(), GetFileExInfoStandard, &expected));
    EXPECT_EQ(taken.data.dwFileAttributes, expected.dwFileAttributes);
    EXPECT_EQ(CompareFileTime(&taken.data.ftLastWriteTime, &expected.ftLastWriteTime), 0);
    EXPECT_EQ(taken.data.nFileSizeLow, (DWORD)bytes.size());
    ASSERT_NE(taken.block, nullptr);
    EXPECT_TRUE(taken.readOk);
    ASSERT_EQ(taken.got, CopyBlockSize);
    EXPECT_EQ(memcmp(taken.block, bytes.data(), CopyBlockSize), 0);
    char rest[64];
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(taken.file, rest, sizeof rest, &got, NULL));
    EXPECT_EQ(std::string(rest, got), bytes.substr(CopyBlockSize));

    // r1 was offered before r2 and went by: closed.  r3 and r4 wait.
    EXPECT_TRUE(Deletable(paths[0]));
    EXPECT_FALSE(DeleteFileA(paths[2].c_str()));
    // r1's slot takes the missing file; r2's block stays lent until given
    // back, and only then takes its slot another source.
    EXPECT_EQ(ReadAheadOffer(missing.c_str()), 1);
    EXPECT_EQ(ReadAheadOffer(paths[4].c_str()), 0);
    ReadAheadGiveBack(&taken);
    EXPECT_EQ(taken.block, nullptr);
    CloseHandle(taken.file);
    EXPECT_EQ(ReadAheadOffer(paths[4].c_str()), 1);
    EXPECT_EQ(ReadAheadOffer(paths[4].c_str()), 0);
    // The missing file is not found; taking it closes r3 and r4, offered
    // before it.
    AheadSource none = {};
    EXPECT_EQ(ReadAheadTake(missing.c_str(), &none), 0);
    EXPECT_EQ(none.slot, 0);
    EXPECT_TRUE(Deletable(paths[2]));
    EXPECT_FALSE(DeleteFileA(paths[4].c_str()));  // r5, offered after it, waits

    ReadAheadDropAll();
    for (const std::string& p : {paths[1], paths[3], paths[4]}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(Deletable(p));
    }
}

} // namespace
