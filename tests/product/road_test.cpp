// The product as a sound engineer meets it, from the installation medium to an
// empty machine again, in a Wine prefix of its own (tests/product/road.sh
// makes it and runs these cases in order, one process each):
//   Road.Install    setup.exe from the medium installs the product unattended,
//                   every page and box in German;
//   Road.Configure  the installed configurator reaches the amplifier through
//                   the panel, uploads two setups, prints both reports, saves
//                   a configuration and exits;
//   Road.Uninstall  sweepout, started as the uninstall shortcut says, removes
//                   the product, its dialogs in German;
//   Road.Compare    after the next start of Windows the prefix is as it was
//                   before setup, apart from Wine's own churn and the user's
//                   configuration file.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ampsim_fixture.h"
#include "driver.h"
#include "link_info.h"
#include "prefix_snapshot.h"
#include "setup_fixture.h"
#include "sweepout_resources.h"
#include "win_temp_dir.h"

namespace {

const std::string kDist = WindowsPath(QV_DIST_DIR);
const std::string kRoad = WindowsPath(QV_ROAD_DIR);
const std::string kScreenshotsUnix = QV_SCREENSHOT_DIR_UNIX;

const std::string kTarget = "C:\\Program Files\\Quorvantis\\Vanto 1";
const std::string kProgram = kTarget + "\\QuorvantisVanto_1.exe";
const std::string kGroup = "Quorvantis Vanto 1";
const std::string kSettingsKey = "Software\\Quorvantis\\Quorvantis Konfigurator 1";
const char kPrinter[] = "QuorvantisPDF";
const char kAmpName[] = "Road Amp";
const std::string kSavedName = "Vanto Halle.qcf";

const int kNext = 1;
// setup's own German closing message: the medium carries no language driver.
const char kDone[] = "Installation der Anwendung beendet.";
const char kSuppressQuestion[] = "Do you want to supress security dialogs";
const char kTitle[] = "Quorvantis Konfigurator 1";

// Command and control identifiers of the configurator.
const int kOpen = 10056, kSaveAs = 10058, kPrintDraft = 10059, kPrintAmp = 10060, kUpload = 10061;
const int kQuit = 5006;
const int kPortBox = 10007, kConnect = 10008, kLiveAmpName = 10030;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string("<missing>");
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Screenshot(HWND window, const std::string& name) {
    CreateDirectoryA(("Z:" + kScreenshotsUnix).c_str(), NULL);
    EXPECT_TRUE(SaveScreenshot(window, kScreenshotsUnix + "/" + name + ".png")) << name;
}

// The start menu's programs folder that setup uses: the common one, since
// the user of a Wine prefix is an administrator.
std::string ProgramsFolder() {
    char path[MAX_PATH] = "";
    SHGetFolderPathA(NULL, CSIDL_COMMON_PROGRAMS, NULL, SHGFP_TYPE_CURRENT, path);
    return path;
}

std::string DocumentsFolder() {
    char path[MAX_PATH] = "";
    SHGetFolderPathA(NULL, CSIDL_PERSONAL, NULL, SHGFP_TYPE_CURRENT, path);
    return path;
}

std::string RegistryText(HKEY root, const std::string& key, const char* value) {
    char data[1024] = "";
    DWORD size = sizeof data;
    if (RegGetValueA(root, key.c_str(), value, RRF_RT_REG_SZ, NULL, data, &size) != ERROR_SUCCESS)
        return "<missing>";
    return data;
}

bool KeyExists(HKEY root, const std::string& key) {
    HKEY h;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

// ---- Windows of another process ---------------------------------------------------

struct TopSearch {
    DWORD pid;
    const char* className;  // NULL: any class
    std::string titlePart;
    bool exactTitle;
    HWND found;
};

BOOL CALLBACK MatchTopWindow(HWND w, LPARAM lp) {
    TopSearch* s = reinterpret_cast<TopSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if ((s->pid && pid != s->pid) || !IsWindowVisible(w)) return TRUE;
    char name[64];
    GetClassNameA(w, name, sizeof name);
    if (s->className && _stricmp(name, s->className) != 0) return TRUE;
    if (!s->className && strcmp(name, "#32770") == 0) return TRUE;
    std::string title = SetupRun::text(w);
    if (s->exactTitle ? title != s->titlePart : title.find(s->titlePart) == std::string::npos) return TRUE;
    s->found = w;
    return FALSE;
}

// A visible top-level window of the process: a dialog (className "#32770")
// with exactly the title given, or a window of another class whose title holds
// `titlePart`.
HWND WaitForTopWindow(DWORD pid, const char* className, const std::string& titlePart, DWORD timeoutMs = 30000) {
    TopSearch s{pid, className, titlePart, className && strcmp(className, "#32770") == 0, NULL};
    DWORD start = GetTickCount();
    for (;;) {
        s.found = NULL;
        EnumWindows(MatchTopWindow, reinterpret_cast<LPARAM>(&s));
        if (s.found || GetTickCount() - start > timeoutMs) return s.found;
        SetupRun::serveMessages(100);
    }
}

struct ChildSearch {
    int id;
    HWND found;
};

BOOL CALLBACK MatchChild(HWND w, LPARAM lp) {
    ChildSearch* s = reinterpret_cast<ChildSearch*>(lp);
    if (GetDlgCtrlID(w) != s->id) return TRUE;
    s->found = w;
    return FALSE;
}

// A control anywhere below `window`, by its identifier.
HWND Descendant(HWND window, int id) {
    ChildSearch s{id, NULL};
    EnumChildWindows(window, MatchChild, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs) return false;
        SetupRun::serveMessages(100);
    }
    return true;
}

bool WaitGone(HWND window) {
    return WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }, 30000);
}

void Command(HWND frame, int id) { PostMessageA(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

// The toolkit's file dialog (the common dialog of Windows): the name typed
// into its file name box, then OK.
void AnswerFileDialog(DWORD pid, const std::string& title, const std::string& path) {
    HWND dialog = WaitForTopWindow(pid, "#32770", title);
    ASSERT_TRUE(dialog) << title;
    HWND name = GetDlgItem(dialog, cmb13);
    if (!name) name = GetDlgItem(dialog, edt1);
    ASSERT_TRUE(name) << "no file name box in " << title;
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    SetupRun::click(dialog, IDOK);
    EXPECT_TRUE(WaitGone(dialog)) << title;
}

// Print command: the print dialog of Windows answered with OK; the job is
// handed to the default printer.  Done once the frame takes commands again.
void PrintThroughDialog(DWORD pid, HWND frame, int command) {
    Command(frame, command);
    HWND dialog = WaitForTopWindow(pid, "#32770", "Print");
    ASSERT_TRUE(dialog) << "no print dialog for command " << command;
    // OK once the dialog has filled in the default printer.
    EXPECT_TRUE(WaitUntil([&] { return SetupRun::itemText(dialog, cmb4) == kPrinter; }, 30000))
        << SetupRun::itemText(dialog, cmb4);
    SetupRun::click(dialog, IDOK);
    EXPECT_TRUE(WaitGone(dialog));
    // The toolkit's "Printing" window (no dialog of Windows) stays while the
    // pages go to the printer, and its loop takes the frame's commands: the
    // next command waits until it has come and gone.  One too quick to be
    // seen only costs the wait for it.
    WaitForTopWindow(pid, NULL, "Printing", 30000);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(frame) && !WaitForTopWindow(pid, NULL, "Printing", 0); },
                          60000));
}

// ---- No English on the product's road ---------------------------------------------

// The English driver's texts: every quoted text of its resource script (the
// string table, the dialogs' captions and controls), cut into pieces at its
// format fields ("%s", "%ld") and escapes ("\r\n"), without the "&" of access
// keys.  Pieces shorter than four characters say nothing ("OK", "to:").
std::vector<std::string> EnglishDriverTexts() {
    std::ifstream in(WindowsPath(QV_ENGLISH_DRIVER_RC));
    std::vector<std::string> pieces;
    auto keep = [&](std::string piece) {
        piece.erase(std::remove(piece.begin(), piece.end(), '&'), piece.end());
        size_t first = piece.find_first_not_of(' '), last = piece.find_last_not_of(' ');
        if (first == std::string::npos) return;
        piece = piece.substr(first, last - first + 1);
        if (piece.size() >= 4) pieces.push_back(piece);
    };
    std::string line;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 2, "//") == 0 || line[start] == '#') continue;
        for (size_t i = line.find('"', start); i != std::string::npos && i < line.size(); i = line.find('"', i + 1)) {
            std::string piece;
            for (++i; i < line.size(); ++i) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        piece += '"';  // a doubled quote stands for one
                        ++i;
                        continue;
                    }
                    break;
                }
                if (line[i] == '\\' && i + 1 < line.size()) {
                    keep(piece);
                    piece.clear();
                    ++i;
                } else if (line[i] == '%') {
                    keep(piece);
                    piece.clear();
                    while (i + 1 < line.size() && strchr("0123456789.-l", line[i + 1])) ++i;
                    ++i;  // the conversion letter
                } else {
                    piece += line[i];
                }
            }
            keep(piece);
        }
    }
    return pieces;
}

// The English driver's texts among window texts (SetupRun::windowTexts), one
// a line.  A piece of several words is looked for within each text; a single
// word only as a whole text (a button's or a caption's), since German has
// words of its own that English uses too ("Setup").
std::string EnglishAmong(const std::string& windowTexts) {
    static const std::vector<std::string> english = EnglishDriverTexts();
    std::vector<std::string> texts;
    std::istringstream lines(windowTexts);
    std::string line;
    while (std::getline(lines, line)) {
        line.erase(std::remove(line.begin(), line.end(), '&'), line.end());
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        texts.push_back(line);
    }
    std::string found;
    for (const std::string& piece : english) {
        bool words = piece.find(' ') != std::string::npos;
        for (const std::string& text : texts) {
            if (words ? text.find(piece) != std::string::npos : text == piece) {
                found += piece + "  (in \"" + text + "\")\n";
                break;
            }
        }
    }
    return found;
}

// The first line of a text file as the terms page shows it.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find("\r\n")); }

// ---- The snapshot taken before setup, kept for the last case ------------------------

std::string SnapshotFile() { return kRoad + "\\before.snapshot"; }

// One entry a line: name, a tab, what it holds, with backslash, tab and line
// breaks escaped.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

bool SaveSnapshot(const PrefixSnapshot& snapshot, const std::string& path) {
    std::string text;
    for (const auto& entry : snapshot.entries) text += Escape(entry.first) + "\t" + Escape(entry.second) + "\n";
    return WriteFile(path, text);
}

bool LoadSnapshot(const std::string& path, PrefixSnapshot* snapshot) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos) return false;
        snapshot->entries[Unescape(line.substr(0, tab))] = Unescape(line.substr(tab + 1));
    }
    return true;
}

// ---- The cases ------------------------------------------------------------------------

TEST(Road, Install) {
    ASSERT_TRUE(SaveSnapshot(TakePrefixSnapshot(), SnapshotFile()));
    ASSERT_FALSE(EnglishDriverTexts().empty()) << QV_ENGLISH_DRIVER_RC;

    SetupRun run(kDist + "\\setup.exe");
    ASSERT_TRUE(run.processId()) << "setup.exe did not start from " << kDist;
    // Every window of setup at each stop of the road: the main window, the
    // page or box and whatever else is up.
    auto expectGerman = [&](const char* stop) {
        std::string shown = SetupRun::windowTexts(run.processId());
        EXPECT_EQ(EnglishAmong(shown), "") << stop << ":\n" << shown;
    };
    HWND page = run.waitForDialog(page::TargetEdit);
    ASSERT_TRUE(page);
    EXPECT_EQ(SetupRun::text(page), "Quorvantis Vanto 1 Setup");
    EXPECT_TRUE(SetupRun::childByText(page, "Zielpfad w\xE4hlen"));
    // The proposed folder is taken as it stands.
    EXPECT_EQ(SetupRun::itemText(page, page::TargetEdit), kTarget);
    expectGerman("target page");
    Screenshot(page, "road_setup_target");
    SetupRun::click(page, kNext);

    page = run.waitForDialog(page::TermsAccept);
    ASSERT_TRUE(page);
    const std::string terms = ReadFile(kDist + "\\nutzungsbedingungen.txt");
    EXPECT_EQ(FirstLine(terms), "Nutzungsbedingungen f\xFCr Quorvantis Vanto 1");
    EXPECT_EQ(SetupRun::itemText(page, 1001), terms);
    // The reader starts at the top of the text, nothing selected.
    SetupRun::EditView view = SetupRun::editView(page, 1001);
    EXPECT_EQ(view.firstVisibleLine, 0);
    EXPECT_EQ(view.firstVisibleText, FirstLine(terms));
    EXPECT_FALSE(view.selected);
    expectGerman("terms page");
    Screenshot(page, "road_setup_terms");
    SetupRun::setChecked(page, page::TermsAccept, true);
    SetupRun::click(page, kNext);

    // The next box is the closing message, in whichever language it comes.
    HWND done = run.waitForMessageBox("", 60000);
    ASSERT_TRUE(done);
    EXPECT_EQ(SetupRun::messageText(done), kDone);
    expectGerman("closing message");
    Screenshot(done, "road_setup_done");
    SetupRun::click(done, IDOK);
    EXPECT_EQ(run.waitExit(), 1);

    // The files of disk 1, as they are on the medium.
    for (const char* name : {"QuorvantisVanto_1.exe", "QuorvantisVanto_1.bmp", "sweepout.exe"}) {
        SCOPED_TRACE(name);
        std::string installed = ReadFile(kTarget + "\\" + name);
        EXPECT_NE(installed, "<missing>");
        EXPECT_TRUE(installed == ReadFile(kDist + "\\" + name));
    }
    std::string log = ReadFile(kTarget + "\\morlin.log");
    EXPECT_EQ(log.rfind("JQuorvantis Vanto 1\r\n", 0), 0u) << log;
    EXPECT_NE(log.find("C\"HKEY_CURRENT_USER\\" + kSettingsKey + "\"\r\n"), std::string::npos) << log;

    const std::string group = ProgramsFolder() + "\\" + kGroup;
    EXPECT_TRUE(Exists(group + "\\Quorvantis Vanto 1.lnk"));
    EXPECT_TRUE(Exists(group + "\\Quorvantis Vanto 1 entfernen.lnk"));
    // The description as another reader of shortcut files sees it (UTF-8).
    WinTempDir scratch;
    std::string fields = LinkFields(group + "\\Quorvantis Vanto 1.lnk", scratch);
    EXPECT_NE(fields.find("\nDescription=Verst\xC3\xA4rker konfigurieren\n"), std::string::npos) << fields;

    // The file type with its name and icon, and no command: the configurator
    // reads no command line, so nothing may promise to open a file with it.
    EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, ".qcf", NULL), "qcffile");
    EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, "qcffile", NULL), "Quorvantis Konfiguration");
    EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, "qcffile\\DefaultIcon", NULL), kProgram + ",0");
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "qcffile\\shell"));
}

// The draft that the engineer opens: two setups (containers made by mkqds
// beside it), the first active, delays on two channels.
std::string DraftText(const std::string& port, const std::string& folder) {
    std::string text = "model=V0150\r\nport=" + port +
                       "\r\ntemperature=19\r\nactivedspsetup=0\r\nampname=\r\nnumberOfDspSetups=10\r\n";
    const char* delays[4][2] = {{"1", "0"}, {"0", "3.43"}, {"0", "0"}, {"0", "0"}};
    for (int c = 0; c < 4; ++c)
        text += "[channel" + std::to_string(c) + "]\r\ndelayXLR=" + delays[c][0] + "\r\ndelayDAY=" + delays[c][1] +
                "\r\nmuted=0\r\n";
    for (int s = 0; s < 10; ++s) {
        std::string name = s == 0 ? folder + "\\\\Hall.qds" : s == 1 ? folder + "\\\\Studio.qds" : "";
        text += "[dspsetup" + std::to_string(s) + "]\r\nfilename=" + name + "\r\n";
    }
    return text;
}

std::string Doubled(const std::string& path) {
    std::string out;
    for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

TEST(Road, Configure) {
    char printer[256] = "";
    DWORD size = sizeof printer;
    ASSERT_TRUE(GetDefaultPrinterA(printer, &size));
    EXPECT_STREQ(printer, kPrinter);

    AmpSimFixture amp(std::string("--model V0150 --name '") + kAmpName + "' --state {file}.state");
    ASSERT_TRUE(amp.running()) << amp.error();
    const std::string user = kRoad + "\\user";
    const std::string draft = user + "\\road.qcf";
    ASSERT_TRUE(WriteFile(draft, DraftText(amp.port(), Doubled(user))));

    {
        // Started as its shortcut starts it: in the program folder.
        SetupRun run(kProgram);
        ASSERT_TRUE(run.processId());
        const DWORD pid = run.processId();
        HWND question = run.waitForMessageBox(kSuppressQuestion, 60000);
        ASSERT_TRUE(question);
        SetupRun::click(question, IDYES);
        HWND frame = WaitForTopWindow(pid, NULL, kTitle);
        ASSERT_TRUE(frame);

        Command(frame, kOpen);
        AnswerFileDialog(pid, "Select Amplifier configuration", draft);
        ASSERT_TRUE(WaitUntil([&] { return SetupRun::text(frame) == std::string(kTitle) + " - road.qcf"; }, 30000))
            << SetupRun::text(frame);

        // Connect through the panel: the port typed into its box, then Connect.
        HWND portBox = Descendant(frame, kPortBox);
        ASSERT_TRUE(portBox);
        SendMessageA(portBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(amp.port().c_str()));
        PostMessageA(Descendant(frame, kConnect), BM_CLICK, 0, 0);
        HWND ampName = NULL;
        EXPECT_TRUE(WaitUntil(
            [&] {
                ampName = Descendant(frame, kLiveAmpName);
                return ampName && IsWindowVisible(ampName) && SetupRun::text(ampName) == kAmpName;
            },
            60000))
            << "the amplifier's name was not read";

        // Both setups into the amplifier, the active one first.
        Command(frame, kUpload);
        const std::string state = amp.windowsFile("state");
        auto uploaded = [&] {
            std::string s = AmpSimFixture::readAll(state);
            return s.find(" Hall\n") != std::string::npos && s.find(" Studio\n") != std::string::npos &&
                   IsWindowEnabled(frame);
        };
        EXPECT_TRUE(WaitUntil(uploaded, 120000)) << AmpSimFixture::readAll(state);
        std::string s = AmpSimFixture::readAll(state);
        EXPECT_NE(s.find("setup 1 "), std::string::npos) << s;
        EXPECT_NE(s.find("active 1\n"), std::string::npos) << s;
        Screenshot(frame, "road_configurator");

        PrintThroughDialog(pid, frame, kPrintDraft);
        PrintThroughDialog(pid, frame, kPrintAmp);

        const std::string saved = DocumentsFolder() + "\\" + kSavedName;
        Command(frame, kSaveAs);
        AnswerFileDialog(pid, "Save Amplifier Configuration", saved);
        EXPECT_TRUE(
            WaitUntil([&] { return SetupRun::text(frame) == std::string(kTitle) + " - " + kSavedName; }, 30000));
        std::string text = ReadFile(saved);
        EXPECT_NE(text.find("port=" + amp.port() + "\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Studio.qds\r\n"), std::string::npos) << text;

        Command(frame, kQuit);
        EXPECT_EQ(run.waitExit(60000), 0);

        // What the program stored itself, which the uninstaller must remove.
        EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, kSettingsKey, "lastconfiguration"), saved);
        EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, kSettingsKey, "workingDirctory"), DocumentsFolder());
    }
    amp.stop();
    // The simulator's files lie beside drive C:; they are the test's, not the product's.
    for (const char* suffix : {"out", "log", "state"}) DeleteFileA(amp.windowsFile(suffix).c_str());
}

// The command line of a shortcut, as the shell would run it.
struct ShortcutCommand {
    std::string program, arguments, folder;
};

bool ReadShortcut(const std::string& path, ShortcutCommand* out) {
    CoInitialize(NULL);
    bool ok = false;
    IShellLinkA* link = NULL;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = NULL;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t wide[MAX_PATH];
            MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
            char text[1024];
            if (SUCCEEDED(file->Load(wide, STGM_READ))) {
                ok = SUCCEEDED(link->GetPath(text, sizeof text, NULL, SLGP_RAWPATH));
                out->program = text;
                ok = ok && SUCCEEDED(link->GetArguments(text, sizeof text));
                out->arguments = text;
                ok = ok && SUCCEEDED(link->GetWorkingDirectory(text, sizeof text));
                out->folder = text;
            }
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return ok;
}

TEST(Road, Uninstall) {
    ShortcutCommand command;
    const std::string shortcut = ProgramsFolder() + "\\" + kGroup + "\\Quorvantis Vanto 1 entfernen.lnk";
    ASSERT_TRUE(ReadShortcut(shortcut, &command)) << shortcut;
    EXPECT_EQ(command.program, kTarget + "\\sweepout.exe");
    EXPECT_EQ(command.arguments, "-\"" + kTarget + "\\morlin.log\"");

    std::string line = "\"" + command.program + "\" " + command.arguments;
    std::vector<char> cmd(line.begin(), line.end());
    cmd.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(NULL, cmd.data(), NULL, NULL, FALSE, 0, NULL, command.folder.c_str(), &si, &pi));
    CloseHandle(pi.hThread);
    // The program starts its copy from the temporary folder and ends; the
    // copy does the work.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(pi.hProcess);

    HWND confirm = WaitForTopWindow(0, "uninstall", "Quorvantis Vanto 1 entfernen");
    ASSERT_TRUE(confirm);
    DWORD copy = 0;
    GetWindowThreadProcessId(confirm, &copy);
    EXPECT_NE(copy, pi.dwProcessId);
    HANDLE copyProcess = OpenProcess(SYNCHRONIZE, FALSE, copy);
    std::string shown = SetupRun::windowTexts(copy);
    Screenshot(confirm, "road_sweepout_confirm");
    SetupRun::click(confirm, IDOK);

    HWND progress = WaitForTopWindow(copy, "uninstall", "Anwendung wird entfernt");
    ASSERT_TRUE(progress);
    HWND ok = GetDlgItem(progress, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(ok); }, 120000));
    shown += SetupRun::windowTexts(copy);
    EXPECT_EQ(EnglishAmong(shown), "") << shown;
    Screenshot(progress, "road_sweepout_done");
    // Three files, the two shortcuts, the folders: target, its parent, group.
    EXPECT_EQ(SetupRun::itemText(progress, IDC_FILES_COUNT), "3");
    EXPECT_EQ(SetupRun::itemText(progress, IDC_SHORTCUTS_COUNT), "2");
    EXPECT_EQ(SetupRun::itemText(progress, IDC_FOLDERS_COUNT), "3");
    // The association's two values and the five keys of the script.
    EXPECT_EQ(SetupRun::itemText(progress, IDC_REGISTRY_COUNT), "7");
    SetupRun::click(progress, IDOK);
    EXPECT_EQ(WaitForSingleObject(copyProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(copyProcess);

    EXPECT_FALSE(Exists(kTarget));
    EXPECT_FALSE(Exists("C:\\Program Files\\Quorvantis"));
    EXPECT_FALSE(Exists(ProgramsFolder() + "\\" + kGroup));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Quorvantis"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ".qcf"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "qcffile"));
    // The user's own configuration stays.
    EXPECT_TRUE(Exists(DocumentsFolder() + "\\" + kSavedName));
}

// Run after the Wine session was started anew (the next start of Windows, when
// the uninstaller's temporary copy is deleted).
TEST(Road, Compare) {
    PrefixSnapshot before;
    ASSERT_TRUE(LoadSnapshot(SnapshotFile(), &before)) << SnapshotFile();
    const std::string saved = DocumentsFolder() + "\\" + kSavedName;
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    const std::string ppds = std::string(temp) + "wine_ppds";
    const std::vector<std::string> expected = {
        // The configuration the engineer saved is theirs: sweepout leaves it.
        "file " + saved,
        // Wine's PostScript driver copies the printer's description (PPD) from
        // CUPS into the user's temporary folder the first time it prints.
        "folder " + ppds,
        "file " + ppds + "\\*",
    };
    std::vector<std::string> differences = SnapshotDifferences(before, TakePrefixSnapshot(), expected);
    EXPECT_EQ(differences, std::vector<std::string>{});
    EXPECT_TRUE(Exists(saved));
}

}  // namespace
