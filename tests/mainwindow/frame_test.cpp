// The main window driven by its command identifiers: menus, tool bar and
// status bar, the title, and the file commands with their questions.
#include "frame.h"

#include "aboutdialog.h"
#include "file_bytes.h"
#include "foreign_files.h"
#include "gui_test.h"
#include "hand_edited_files.h"
#include "ids.h"
#include "qcf_priors.h"
#include "temp_dir.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/ffile.h>
#include <wx/html/htmprint.h>
#include <wx/hyperlink.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include <windows.h>

#include <memory>
#include <vector>

namespace {

const char kAppName[] = "Quorvantis Konfigurator 1";
const char kSaveQuestion[] = "Document has been changed, do you want to save it?";
const char kFilter[] = "Quorvantis Configurator Files *.qcf|*.qcf";

// Both file dialogs start in the working folder, offer default.qcf and
// filter .qcf files.
void expectFileDialog(const SeenFileDialog& seen, const char* title, long flags)
{
    EXPECT_EQ(seen.title, title);
    EXPECT_EQ(seen.directory, ".");
    EXPECT_EQ(seen.file, "default.qcf");
    EXPECT_EQ(seen.wildcard, kFilter);
    EXPECT_EQ(seen.style & flags, flags);
}

class FrameTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        startFolder_ = wxGetCwd();
        frame = new CFrame();  // a weak reference: some tests close it
        frame->Show();
    }

    void TearDown() override
    {
        if (frame && !wxTheApp->IsScheduledForDestruction(frame))
            frame->Destroy();
        wxTheApp->ProcessIdle();
        wxSetWorkingDirectory(startFolder_);
        GuiTest::TearDown();
    }

    // Issues a menu or tool bar command as the user's click does.
    void command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
    }

    bool closed() const { return wxTheApp->IsScheduledForDestruction(frame); }

    // Opens `path` with the File menu's Open, the file dialog answered with it.
    void openFile(const wxString& path)
    {
        DialogAnswers dialogs;
        dialogs.expect(answerFile(path));
        command(ID_OPEN);
    }

    // Writes `bytes` to the file `name` in the test's folder and opens it so.
    wxString openWritten(const wxString& name, const std::string& bytes)
    {
        const wxString path = temp.file(name);
        writeBytes(path, bytes);
        openFile(path);
        return path;
    }

    // A configuration file written by the document itself.
    wxString writeConfiguration(const wxString& name, double temperature, const wxString& port = "com1")
    {
        CDocument doc;
        doc.temperature = temperature;
        doc.port = port;
        const wxString path = temp.file(name);
        EXPECT_TRUE(doc.save(path));
        return path;
    }

    static double savedTemperature(const wxString& path)
    {
        CDocument doc;
        return doc.load(path) ? doc.temperature : -1000.0;
    }

    // A draft with an edit that is not saved yet.
    static CDocument& editedDraft(const wxString& filename = wxString())
    {
        CDocument& draft = wxGetApp().draftDocument;
        draft.documentFilename = filename;
        draft.temperature = 27.5;
        draft.modified = true;
        return draft;
    }

    wxWeakRef<CFrame> frame;
    TempDir temp;

private:
    wxString startFolder_;
};

TEST_F(FrameTest, FileMenuHasItsEntriesShortcutsAndPictures)
{
    struct Entry { int id; const char* label; const char* help; int accelKey; bool picture; };
    const Entry kFile[] = {
        {ID_NEW, "New", "Create new Configuration, reset to defaults.", 0, false},
        {ID_OPEN, "Open\tCtrl-O", "Load amplifier Control file", 'O', true},
        {ID_SAVE, "Save\tCtrl-S", "Save amplifier configuration into the current file", 'S', true},
        {ID_SAVE_AS, "Save As...", "Save amplifier configuration into a new file.", 0, false},
        {wxID_SEPARATOR, "", "", 0, false},
        {ID_PRINT_DRAFT, "Print Draft", "Print current Draft", 0, true},
        {ID_PRINT_AMP, "Print Amp\tCtrl-P", "Print current amplifier configuration", 'P', true},
        {wxID_SEPARATOR, "", "", 0, false},
        {ID_UPLOAD, "Upload\tCtrl-D", "Upload all settings to Amp", 'D', true},
        {ID_UPDATE, "Update\tCtrl-U", "Upload only modified settings to the AMP", 'U', true},
        {wxID_SEPARATOR, "", "", 0, false},
        {wxID_EXIT, "Quit\tCtrl-Q", "", 'Q', false},
    };
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(bar->GetMenuLabelText(0), "File");
    EXPECT_EQ(bar->GetMenuLabelText(1), "Help");

    const wxMenuItemList& items = bar->GetMenu(0)->GetMenuItems();
    ASSERT_EQ(items.size(), std::size(kFile));
    size_t i = 0;
    for (const wxMenuItem* item : items) {
        const Entry& e = kFile[i++];
        SCOPED_TRACE(e.label);
        EXPECT_EQ(item->GetId(), e.id);
        if (e.id == wxID_SEPARATOR) {
            EXPECT_TRUE(item->IsSeparator());
            continue;
        }
        EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
        EXPECT_EQ(item->GetItemLabel(), e.label);
        EXPECT_EQ(item->GetHelp(), e.help);
        EXPECT_EQ(item->GetBitmap().IsOk(), e.picture);
        // The shortcut written in the label is what the toolkit binds.
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        if (e.accelKey == 0) {
            EXPECT_EQ(accel, nullptr);
        } else {
            ASSERT_NE(accel, nullptr);
            EXPECT_EQ(accel->GetFlags(), wxACCEL_CTRL);
            EXPECT_EQ(accel->GetKeyCode(), e.accelKey);
        }
    }

    const wxMenuItemList& help = bar->GetMenu(1)->GetMenuItems();
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help.front()->GetId(), wxID_ABOUT);
    EXPECT_EQ(help.front()->GetItemLabel(), "About");
    EXPECT_EQ(help.front()->GetHelp(), "");
}

// A key pressed with Ctrl held, as the message loop hands it to the main
// window; true when it became a command.
bool pressWithCtrl(CFrame* frame, int key)
{
    BYTE before[256];
    GetKeyboardState(before);
    BYTE held[256] = {};
    held[VK_CONTROL] = held[VK_LCONTROL] = 0x80;
    SetKeyboardState(held);
    MSG msg = {};
    msg.hwnd = static_cast<HWND>(frame->GetHWND());
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    msg.lParam = 1;
    const bool translated = frame->MSWTranslateMessage(reinterpret_cast<WXMSG*>(&msg));
    SetKeyboardState(before);
    return translated;
}

TEST_F(FrameTest, ShortcutsIssueTheirCommandsWhileTheyAreEnabled)
{
    // The commands are recorded and stopped before they run.
    std::vector<int> issued;
    auto record = [&](wxCommandEvent& event) { issued.push_back(event.GetId()); };
    frame->Bind(wxEVT_MENU, record);

    CDocument& draft = wxGetApp().draftDocument;
    struct Case { const char* what; int key; bool slotInUse; int command; };
    const Case kCases[] = {
        {"Ctrl+S Save", 'S', false, ID_SAVE},
        {"Ctrl+O Open", 'O', false, ID_OPEN},
        {"Ctrl+Q Quit", 'Q', false, wxID_EXIT},
        {"Ctrl+P Print Amp, no port open", 'P', false, 0},
        {"Ctrl+D Upload, every slot empty", 'D', false, 0},
        {"Ctrl+U Update, every slot empty", 'U', false, 0},
        {"Ctrl+D Upload", 'D', true, ID_UPLOAD},
        {"Ctrl+U Update", 'U', true, ID_UPDATE},
        {"Ctrl+D Upload, the slot emptied again", 'D', false, 0},
        {"Ctrl+N is no shortcut", 'N', false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        draft.reset();
        if (c.slotInUse)
            draft.dspsetup[2].filename = "C:\\setups\\hall.qds";
        issued.clear();
        pressWithCtrl(frame, c.key);
        if (c.command == 0)
            EXPECT_TRUE(issued.empty()) << issued.front();
        else
            EXPECT_EQ(issued, std::vector<int>{c.command});
    }
    frame->Unbind(wxEVT_MENU, record);
}

TEST_F(FrameTest, ToolBarStatusBarAndTitle)
{
    struct Tool { int id; const char* label; const char* tip; const char* status; };
    const Tool kTools[] = {
        {ID_OPEN, "Open", "Load amplifier control file", ""},
        {ID_SAVE, "Save", "", "Save amplifier configuration into the current file"},
        {wxID_SEPARATOR, "", "", ""},
        {ID_PRINT_DRAFT, "Print Draft", "Print the current configuration draft", "Print the current configuration draft"},
        {ID_PRINT_AMP, "Print Amp", "Print current amplifier configuration", "Print current amplifier configuration"},
        {wxID_SEPARATOR, "", "", ""},
        {ID_UPLOAD, "Upload", "Upload all settings to Amp", ""},
        {ID_UPDATE, "Update", "Upload only modified settings to the AMP", ""},
    };
    wxToolBar* bar = frame->GetToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->HasFlag(wxTB_FLAT));
    EXPECT_TRUE(bar->HasFlag(wxTB_TEXT));
    EXPECT_TRUE(bar->HasFlag(wxTB_DOCKABLE));
    EXPECT_EQ(bar->GetMargins(), wxSize(2, 2));
    ASSERT_EQ(bar->GetToolsCount(), std::size(kTools));
    for (size_t i = 0; i < std::size(kTools); ++i) {
        const Tool& t = kTools[i];
        SCOPED_TRACE(t.label);
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
        ASSERT_NE(tool, nullptr);
        if (t.id == wxID_SEPARATOR) {
            EXPECT_TRUE(tool->IsSeparator());
            continue;
        }
        EXPECT_EQ(tool->GetId(), t.id);
        EXPECT_TRUE(tool->IsButton());
        EXPECT_EQ(tool->GetLabel(), t.label);
        EXPECT_EQ(tool->GetShortHelp(), t.tip);
        EXPECT_EQ(tool->GetLongHelp(), t.status);
        EXPECT_TRUE(tool->GetNormalBitmap().IsOk());
    }

    wxStatusBar* status = frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetFieldsCount(), 1);
    EXPECT_EQ(status->GetStatusText(), "Ready");
    EXPECT_EQ(frame->GetTitle(), kAppName);

    // The report's printing object: the right margin a third of the default.
    wxPageSetupDialogData* page = frame->printing->GetPageSetupData();
    EXPECT_EQ(page->GetMarginTopLeft(), wxPoint(25, 25));
    EXPECT_EQ(page->GetMarginBottomRight(), wxPoint(8, 25));
}

TEST_F(FrameTest, CommandsEnabledByTheDraftAndThePort)
{
    CDocument& draft = wxGetApp().draftDocument;
    wxToolBar* tools = frame->GetToolBar();
    wxMenuBar* menus = frame->GetMenuBar();
    auto refresh = [&] { frame->UpdateWindowUI(wxUPDATE_UI_RECURSE); };

    // Print Amp needs an open port; Print Draft is always there.
    refresh();
    EXPECT_FALSE(tools->GetToolEnabled(ID_PRINT_AMP));
    EXPECT_TRUE(tools->GetToolEnabled(ID_PRINT_DRAFT));

    struct Case { const char* what; int slot; bool enabled; };
    const Case kCases[] = {
        {"no slot has a container", -1, false},
        {"only a slot beyond the setups in use", 5, false},
        {"the last slot in use", 4, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        draft.reset();
        if (c.slot >= 0)
            draft.dspsetup[c.slot].filename = "C:\\setups\\hall.qds";
        refresh();
        EXPECT_EQ(tools->GetToolEnabled(ID_UPLOAD), c.enabled);
        EXPECT_EQ(tools->GetToolEnabled(ID_UPDATE), c.enabled);
        EXPECT_EQ(menus->IsEnabled(ID_UPLOAD), c.enabled);
        EXPECT_EQ(menus->IsEnabled(ID_UPDATE), c.enabled);
    }
}

TEST_F(FrameTest, LoadSetsTitleAndLastConfigurationToTheDraftsFile)
{
    const wxString good = writeConfiguration("hall.qcf", 21.5);
    EXPECT_TRUE(frame->load(good));
    EXPECT_EQ(frame->GetTitle(), wxString(kAppName) + " - hall.qcf");
    EXPECT_EQ(storedSetting(kSettingLastConfiguration), good);
    EXPECT_DOUBLE_EQ(wxGetApp().draftDocument.temperature, 21.5);

    // An empty file is a configuration without a model: the draft is reset
    // and takes the file's name, and the title says so, since Save now
    // writes there.
    const wxString bad = temp.file("notes.qcf");
    writeBytes(bad, "\xEF\xBB\xBF\r\n  \r\n");
    EXPECT_FALSE(frame->load(bad));
    EXPECT_EQ(frame->GetTitle(), wxString(kAppName) + " - notes.qcf");
    EXPECT_EQ(storedSetting(kSettingLastConfiguration), bad);
    EXPECT_DOUBLE_EQ(wxGetApp().draftDocument.temperature, 19.0);
    EXPECT_EQ(wxGetApp().draftDocument.documentFilename, bad);
}

// Opening a file that is no configuration (a picture renamed .qcf) changes
// nothing but says so once; a later Save writes the configuration's own file
// and never the picture.
TEST_F(FrameTest, OpenOfAFileThatIsNoConfigurationKeepsDraftTitleAndFile)
{
    const wxString good = writeConfiguration("hall.qcf", 21.5);
    ASSERT_TRUE(frame->load(good));
    const wxString picture = temp.file("photo.qcf");
    const std::string pictureBytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x02\x58\0\0\x01\xB1\x08\x02\r\n", 28);
    {
        wxFFile f(picture, "wb");
        f.Write(pictureBytes.data(), pictureBytes.size());
    }
    DialogAnswers dialogs;
    SeenMessage error;
    dialogs.expect(answerFile(picture));
    dialogs.expect(answerMessage(wxID_OK, &error));
    command(ID_OPEN);
    EXPECT_EQ(error.text, "The file " + picture + " is not an amplifier configuration.");
    EXPECT_EQ(error.style & wxICON_MASK, wxICON_ERROR);

    CDocument& draft = wxGetApp().draftDocument;
    EXPECT_DOUBLE_EQ(draft.temperature, 21.5);
    EXPECT_EQ(draft.documentFilename, good);
    EXPECT_EQ(frame->GetTitle(), wxString(kAppName) + " - hall.qcf");
    EXPECT_EQ(storedSetting(kSettingLastConfiguration), good);

    draft.temperature = 23.0;
    draft.modified = true;
    command(ID_SAVE);
    EXPECT_DOUBLE_EQ(savedTemperature(good), 23.0);
    wxFFile f(picture, "rb");
    std::string after(static_cast<size_t>(f.Length()), '\0');
    f.Read(&after[0], after.size());
    EXPECT_EQ(after, pictureBytes);
}

// Files of other programs hold lines of the form of entries and groups, but
// none that the configuration reader reads: Open refuses each, draft, title
// and setting stay, and Save writes the configuration's own file, never them.
TEST_F(FrameTest, OpenRefusesFilesOfOtherProgramsAndSaveLeavesThemAlone)
{
    const wxString good = writeConfiguration("hall.qcf", 21.5);
    ASSERT_TRUE(frame->load(good));
    CDocument& draft = wxGetApp().draftDocument;
    for (const foreign_files::File& f : foreign_files::all()) {
        SCOPED_TRACE(f.what);
        const wxString path = temp.file(f.name);
        writeBytes(path, f.bytes);
        const double before = draft.temperature;
        {
            DialogAnswers dialogs;
            SeenMessage error;
            dialogs.expect(answerFile(path));
            dialogs.expect(answerMessage(wxID_OK, &error));
            command(ID_OPEN);
            EXPECT_EQ(error.text, "The file " + path + " is not an amplifier configuration.");
            EXPECT_EQ(error.style & wxICON_MASK, wxICON_ERROR);
        }
        EXPECT_DOUBLE_EQ(draft.temperature, before);
        EXPECT_EQ(draft.documentFilename, good);
        EXPECT_EQ(frame->GetTitle(), wxString(kAppName) + " - hall.qcf");
        EXPECT_EQ(storedSetting(kSettingLastConfiguration), good);

        draft.temperature = before + 1.0;
        draft.modified = true;
        command(ID_SAVE);
        EXPECT_DOUBLE_EQ(savedTemperature(good), before + 1.0);
        const std::string after = readBytes(path);
        EXPECT_TRUE(after == f.bytes) << "written over: " << f.bytes.size() << " bytes before, " << after.size() << " after";
    }
}

// A file with one entry that the reader reads is a configuration, whatever
// else it holds: lines the reader cannot place stay when it is saved.
TEST_F(FrameTest, OpenTakesAFileWithAnEntryOfOursAmongOtherLines)
{
    struct Case { const char* what; const char* name; std::string bytes; int model; double temperature; };
    const Case kCases[] = {
        {"the model alone", "minimal.qcf", "model=V0150\r\n", 1, 19.0},
        {"edited by hand", "edited.qcf",
         "; tuned on site\r\nmodel=V0151\r\n<<<<<<< mine\r\ntemperature=23\r\nbring spare cables\r\n"
         "[channel0]\r\ndelayXLR=2\r\n",
         2, 23.0},
    };
    CDocument& draft = wxGetApp().draftDocument;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const wxString path = openWritten(c.name, c.bytes);
        EXPECT_EQ(draft.model, c.model);
        EXPECT_DOUBLE_EQ(draft.temperature, c.temperature);
        EXPECT_EQ(draft.documentFilename, path);
        EXPECT_EQ(frame->GetTitle(), wxString(kAppName) + " - " + c.name);

        draft.temperature = 25.0;
        draft.modified = true;
        command(ID_SAVE);
        const std::string after = readBytes(path);
        EXPECT_NE(after.find("temperature=25\r\n"), std::string::npos) << after;
        // Every line of the file stays, the changed value aside.
        size_t from = 0;
        for (size_t end; (end = c.bytes.find("\r\n", from)) != std::string::npos; from = end + 2) {
            const std::string line = c.bytes.substr(from, end + 2 - from);
            if (line.compare(0, 12, "temperature=") != 0)
                EXPECT_NE(after.find(line), std::string::npos) << line;
        }
    }
}

TEST_F(FrameTest, OpenAsksForAFileAndLoadsIt)
{
    const wxString path = writeConfiguration("stage.qcf", 12.5);
    DialogAnswers dialogs;
    SeenFileDialog seen;
    dialogs.expect(answerFile(path, &seen));
    command(ID_OPEN);

    expectFileDialog(seen, "Select Amplifier configuration", wxFD_OPEN | wxFD_FILE_MUST_EXIST);

    EXPECT_DOUBLE_EQ(wxGetApp().draftDocument.temperature, 12.5);
    EXPECT_EQ(frame->GetTitle(), wxString(kAppName) + " - stage.qcf");
    EXPECT_EQ(storedSetting(kSettingLastConfiguration), path);
    // The chosen file's folder is the working folder now.
    EXPECT_TRUE(wxFileName::DirExists(wxGetCwd()));
    EXPECT_TRUE(wxFileName(wxGetCwd(), "").SameAs(wxFileName(temp.path(), "")));
}

TEST_F(FrameTest, NewAndOpenOnAModifiedDraftAskFirst)
{
    const wxString saved = writeConfiguration("draft.qcf", 19.0);
    struct Case { const char* what; int command; int answer; bool goesOn; double fileTemperature; };
    const Case kCases[] = {
        {"New, Cancel keeps the draft", ID_NEW, wxID_CANCEL, false, 19.0},
        {"New, No discards the edit", ID_NEW, wxID_NO, true, 19.0},
        {"New, Yes saves first", ID_NEW, wxID_YES, true, 27.5},
        {"Open, Cancel opens no file dialog", ID_OPEN, wxID_CANCEL, false, 19.0},
        {"Open, No goes on to the file dialog", ID_OPEN, wxID_NO, true, 19.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        writeConfiguration("draft.qcf", 19.0);
        editedDraft(saved);
        DialogAnswers dialogs;
        SeenMessage question;
        dialogs.expect(answerMessage(c.answer, &question));
        if (c.command == ID_OPEN && c.goesOn)
            dialogs.expect(answerFile(wxString()));  // the user then cancels the file dialog
        command(c.command);

        EXPECT_EQ(question.text, kSaveQuestion);
        EXPECT_EQ(question.caption, kAppName);
        EXPECT_EQ(question.style & (wxYES_NO | wxCANCEL | wxICON_MASK), wxYES_NO | wxCANCEL | wxICON_QUESTION);
        EXPECT_DOUBLE_EQ(savedTemperature(saved), c.fileTemperature);
        const CDocument& draft = wxGetApp().draftDocument;
        if (c.command == ID_NEW && c.goesOn) {
            EXPECT_FALSE(draft.modified);
            EXPECT_DOUBLE_EQ(draft.temperature, 19.0);
            EXPECT_TRUE(draft.documentFilename.empty());
        } else {
            EXPECT_TRUE(draft.modified);
            EXPECT_DOUBLE_EQ(draft.temperature, 27.5);
        }
    }
}

TEST_F(FrameTest, NewKeepsTitleAndThenSaveAsksForAName)
{
    frame->load(writeConfiguration("hall.qcf", 20.0));
    command(ID_NEW);
    EXPECT_EQ(frame->GetTitle(), wxString(kAppName) + " - hall.qcf");
    EXPECT_TRUE(wxGetApp().draftDocument.documentFilename.empty());

    // A name typed without extension gets .qcf; title and setting follow it.
    DialogAnswers dialogs;
    SeenFileDialog seen;
    dialogs.expect(answerFile(temp.file("fresh"), &seen));
    command(ID_SAVE);
    expectFileDialog(seen, "Save Amplifier Configuration", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);

    const wxString written = temp.file("fresh.qcf");
    EXPECT_TRUE(wxFileExists(written));
    EXPECT_EQ(wxGetApp().draftDocument.documentFilename, written);
    EXPECT_EQ(frame->GetTitle(), wxString(kAppName) + " - fresh.qcf");
    EXPECT_EQ(storedSetting(kSettingLastConfiguration), written);
}

TEST_F(FrameTest, SaveWritesTheCurrentFileAndSaveAsANewOne)
{
    const wxString first = writeConfiguration("first.qcf", 19.0);
    frame->load(first);
    editedDraft(first);
    command(ID_SAVE);  // no dialog: the draft has its file
    EXPECT_DOUBLE_EQ(savedTemperature(first), 27.5);
    EXPECT_FALSE(wxGetApp().draftDocument.modified);

    DialogAnswers dialogs;
    dialogs.expect(answerFile(wxString()));  // Save As cancelled: nothing changes
    dialogs.expect(answerFile(temp.file("second.qcf")));
    command(ID_SAVE_AS);
    EXPECT_EQ(frame->GetTitle(), wxString(kAppName) + " - first.qcf");
    command(ID_SAVE_AS);
    EXPECT_DOUBLE_EQ(savedTemperature(temp.file("second.qcf")), 27.5);
    EXPECT_EQ(frame->GetTitle(), wxString(kAppName) + " - second.qcf");
    EXPECT_EQ(storedSetting(kSettingLastConfiguration), temp.file("second.qcf"));
}

TEST_F(FrameTest, ClosingAModifiedDraftAsksYesNoCancel)
{
    struct Case { const char* what; int answer; bool viaQuit; bool closes; double fileTemperature; };
    const Case kCases[] = {
        {"Cancel keeps the window", wxID_CANCEL, false, false, 19.0},
        {"No closes without saving", wxID_NO, true, true, 19.0},
        {"Yes saves and closes", wxID_YES, false, true, 27.5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const wxString path = writeConfiguration("close.qcf", 19.0);
        CFrame* window = new CFrame();
        window->Show();
        editedDraft(path);
        DialogAnswers dialogs;
        SeenMessage question;
        dialogs.expect(answerMessage(c.answer, &question));
        if (c.viaQuit) {
            wxCommandEvent quit(wxEVT_MENU, wxID_EXIT);
            window->GetEventHandler()->ProcessEvent(quit);
        } else {
            window->Close();
        }
        EXPECT_EQ(question.text, kSaveQuestion);
        EXPECT_EQ(wxTheApp->IsScheduledForDestruction(window), c.closes);
        EXPECT_DOUBLE_EQ(savedTemperature(path), c.fileTemperature);
        if (!c.closes)
            window->Destroy();
        wxTheApp->ProcessIdle();
    }
}

TEST_F(FrameTest, ClosingAnUnmodifiedDraftOrAtShutdownAsksNothing)
{
    DialogAnswers dialogs;  // no dialog expected
    frame->Close();
    EXPECT_TRUE(closed());

    CFrame* window = new CFrame();
    editedDraft();
    window->Close(true);  // a close that cannot be vetoed
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(window));
    wxTheApp->ProcessIdle();
}

// Printing runs inside the window's handler, and the print dialog (and the
// toolkit's "Printing" window after it) runs a loop of its own, which also
// deletes closed windows when it idles.  A close that comes meanwhile is
// refused, or, when it cannot be, carried out once the print has returned; a
// second print command is ignored (no second print dialog).
TEST_F(FrameTest, CloseWhilePrintingWaitsForThePrint)
{
    struct Case { const char* what; bool force; bool closesAfter; };
    const Case kCases[] = {
        {"a close that can be refused is", false, false},
        {"one that cannot waits for the print", true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        wxGetApp().draftDocument.modified = false;
        wxWeakRef<CFrame> window(new CFrame());
        window->Show();
        DialogAnswers dialogs;
        bool refused = false;
        bool aliveDuringPrint = false;
        auto printDraft = [&] {
            wxCommandEvent print(wxEVT_MENU, ID_PRINT_DRAFT);
            print.SetEventObject(window);
            window->GetEventHandler()->ProcessEvent(print);
        };
        dialogs.expect([&](wxDialog*) {
            printDraft();
            refused = !window->Close(c.force);
            wxTheApp->ProcessIdle();
            aliveDuringPrint = window && !wxTheApp->IsScheduledForDestruction(window);
            return int(wxID_CANCEL);
        });
        printDraft();
        EXPECT_EQ(dialogs.shown(), 1);
        EXPECT_TRUE(aliveDuringPrint);
        EXPECT_EQ(refused, !c.force);
        ASSERT_TRUE(window);
        EXPECT_EQ(wxTheApp->IsScheduledForDestruction(window), c.closesAfter);
        if (!c.closesAfter) {
            // The print over, the window closes as usual.
            EXPECT_TRUE(window->Close());
        }
        wxTheApp->ProcessIdle();
        EXPECT_FALSE(window);
    }
}

// A save that fails never loses the edit.  The window
// stays open, the draft stays modified, and the user sees one error.
TEST_F(FrameTest, FailedSaveKeepsTheWindowOpenAndTheDraftModified)
{
    const wxString unwritable = temp.path() + "\\missing-folder\\hall.qcf";
    editedDraft(unwritable);
    DialogAnswers dialogs;
    SeenMessage question, error;
    dialogs.expect(answerMessage(wxID_YES, &question));
    dialogs.expect(answerMessage(wxID_OK, &error));
    frame->Close();

    EXPECT_EQ(question.text, kSaveQuestion);
    EXPECT_TRUE(error.text.Contains("could not be written")) << error.text;
    EXPECT_EQ(error.caption, kAppName);
    EXPECT_EQ(error.style & wxICON_MASK, wxICON_ERROR);
    EXPECT_EQ(dialogs.shown(), 2);
    EXPECT_FALSE(closed());
    EXPECT_TRUE(wxGetApp().draftDocument.modified);
    EXPECT_DOUBLE_EQ(wxGetApp().draftDocument.temperature, 27.5);
}

TEST_F(FrameTest, FailedSaveAsKeepsTitleAndSetting)
{
    frame->load(writeConfiguration("hall.qcf", 19.0));
    editedDraft(temp.file("hall.qcf"));
    DialogAnswers dialogs;
    SeenMessage error;
    dialogs.expect(answerFile(temp.path() + "\\missing-folder\\other.qcf"));
    dialogs.expect(answerMessage(wxID_OK, &error));
    EXPECT_FALSE(frame->saveAs());
    EXPECT_EQ(error.style & wxICON_MASK, wxICON_ERROR);
    EXPECT_TRUE(wxGetApp().draftDocument.modified);
    EXPECT_EQ(frame->GetTitle(), wxString(kAppName) + " - hall.qcf");
    EXPECT_EQ(storedSetting(kSettingLastConfiguration), temp.file("hall.qcf"));
}

TEST_F(FrameTest, OpenReportsMissingSetupFilesButKeepsThoseBesideTheFile)
{
    // One container lies beside the .qcf file (its stored path is elsewhere),
    // the other is nowhere; the index does not know it either.
    {
        wxFFile f(temp.file("beside.qds"), "wb");
        f.Write(wxString("x"));
    }
    CDocument doc;
    doc.dspsetup[0].filename = "C:\\elsewhere\\beside.qds";
    const wxString path = temp.file("setups.qcf");
    ASSERT_TRUE(doc.save(path));

    DialogAnswers dialogs;
    dialogs.expect(answerFile(path));
    command(ID_OPEN);
    EXPECT_TRUE(frame->verifyDocumentFilenames());
    EXPECT_FALSE(wxGetApp().draftDocument.modified);
    EXPECT_EQ(wxGetApp().draftDocument.dspsetup[0].filename, "C:\\elsewhere\\beside.qds");

    doc.dspsetup[1].filename = "C:\\elsewhere\\gone.qds";
    ASSERT_TRUE(doc.save(path));
    SeenMessage question;
    SeenMessage error;
    dialogs.expect(answerFile(path));
    // The index is asked for the missing container and offers to scan a
    // folder: No gives up the search.
    dialogs.expect(answerMessage(wxID_NO, &question));
    dialogs.expect(answerMessage(wxID_OK, &error));
    command(ID_OPEN);
    EXPECT_NE(question.text.Find("\"gone.qds\""), wxNOT_FOUND) << question.text;
    EXPECT_EQ(error.text, "This configuration references setup files (.qds files) that cannot be found.\n"
                          "It will not be possible to upload the configuration to the amplifier.");
    EXPECT_EQ(error.style & wxICON_MASK, wxICON_ERROR);
    // The draft stays loaded, its paths as stored.
    EXPECT_EQ(wxGetApp().draftDocument.dspsetup[1].filename, "C:\\elsewhere\\gone.qds");
    EXPECT_EQ(frame->GetTitle(), wxString(kAppName) + " - setups.qcf");
}

TEST_F(FrameTest, AboutShowsThePictureWithVersionAndLink)
{
    DialogAnswers dialogs;
    dialogs.expect([](wxDialog* dialog) {
        EXPECT_NE(dynamic_cast<CAboutDialog*>(dialog), nullptr);
        EXPECT_EQ(dialog->GetTitle(), kAppName);
        EXPECT_NE(dialog->FindWindow(ID_ABOUT_PICTURE), nullptr);
        EXPECT_NE(dialog->FindWindow("hyperlink"), nullptr);
        return int(wxID_CANCEL);
    });
    command(wxID_ABOUT);
}

// Configurations edited by hand or merged by a version-control tool (a note
// or a conflict marker on the first line, keys typed in other letter cases,
// another code page, a byte-order mark, LF line ends, damaged lines further
// down) open with every value; after Save they open again with the saved ones.
TEST_F(FrameTest, OpenTakesHandEditedConfigurationsWithEveryValue)
{
    CDocument& draft = wxGetApp().draftDocument;
    for (const hand_edited::File& f : hand_edited::all()) {
        SCOPED_TRACE(f.what);
        const wxString path = openWritten(f.name, f.bytes);
        EXPECT_EQ(draft.model, f.model);
        EXPECT_DOUBLE_EQ(draft.temperature, f.temperature);
        EXPECT_EQ(draft.port, f.port);
        EXPECT_DOUBLE_EQ(draft.channel[0].delayXLR, f.delayXLR0);
        EXPECT_EQ(draft.channel[1].muted, f.muted1);
        EXPECT_EQ(draft.documentFilename, path);
        EXPECT_EQ(frame->GetTitle(), wxString(kAppName) + " - " + f.name);

        draft.temperature = 24.5;
        draft.channel[1].muted = !f.muted1;
        draft.modified = true;
        command(ID_SAVE);
        EXPECT_FALSE(draft.modified);
        openFile(path);
        EXPECT_DOUBLE_EQ(draft.temperature, 24.5);
        EXPECT_EQ(draft.channel[1].muted, !f.muted1);
        EXPECT_EQ(draft.port, f.port);
    }
}

// What Save writes, Open takes, through the main window: whatever a file held
// before (a configuration, one edited by hand or merged, a file of another
// program, binary noise, an empty file), after Save As over it (the user chose
// to replace it) or, when Open takes it, after loading it and Save, Open takes
// the file and the draft shows every value that was saved.
TEST_F(FrameTest, SaveAndSaveAsOverAnyPriorContentWriteWhatOpenTakes)
{
    // Setup containers that exist, so that Open finds each without a question.
    std::vector<wxString> containers;
    for (const char* name : {"hall.qds", "open air.qds"}) {
        writeBytes(temp.file(name), "x");
        containers.push_back(temp.file(name));
    }
    qcf_priors::Generator generate(20261216);
    CDocument& draft = wxGetApp().draftDocument;
    const wxString fresh = temp.file("fresh.qcf");
    int saved = 0;
    int savedAs = 0;
    for (int n = 0; n < 40; ++n) {
        std::string what;
        const std::string prior = generate.prior(n, &what);
        SCOPED_TRACE(testing::Message() << "prior " << n << ", " << what);
        const wxString target = temp.file(wxString::Format("target%d.qcf", n));
        writeBytes(target, prior);
        bool refused = false;
        {
            std::unique_ptr<CDocument> probe(new CDocument);
            probe->load(target, &refused, true);
        }
        if (!refused)
            frame->load(target);

        // The values a file of the draft's own gives.
        generate.draft(draft, containers, 40);
        wxRemoveFile(fresh);
        ASSERT_TRUE(draft.save(fresh));
        std::unique_ptr<CDocument> reference(new CDocument);
        reference->load(fresh);
        draft.documentFilename = refused ? wxString() : target;
        draft.modified = true;

        DialogAnswers dialogs;
        if (refused) {
            dialogs.expect(answerFile(target));
            command(ID_SAVE_AS);
            ++savedAs;
        } else {
            command(ID_SAVE);
            ++saved;
        }
        EXPECT_FALSE(draft.modified);
        draft.reset();
        dialogs.expect(answerFile(target));
        command(ID_OPEN);
        EXPECT_EQ(qcf_priors::differences(draft, *reference), "");
        EXPECT_EQ(draft.documentFilename, target);
        EXPECT_EQ(frame->GetTitle(), wxString(kAppName) + " - " + target.AfterLast('\\'));
    }
    EXPECT_GT(saved, 10);
    EXPECT_GT(savedAs, 10);
}

} // namespace
