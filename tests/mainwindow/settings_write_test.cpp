// The settings the program writes while it runs and as it ends, when the
// product was removed meanwhile: its settings key is gone then, and a write
// neither shows the toolkit's box nor brings the key back.
#include "frame.h"
#include "gui_test.h"
#include "log_recorder.h"
#include "messages.h"
#include "temp_dir.h"

#include <wx/dirdlg.h>
#include <wx/ffile.h>

#include <windows.h>

#include <functional>

namespace {

class SettingsWrites : public GuiTest
{
protected:
    bool keyExists() const
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, settingsKeyPath().wc_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    // Deletes the settings key from another process while this one holds it
    // open, as the removal of the product does.
    void removeFromAnotherProcess() const
    {
        wxString command = "reg.exe delete \"HKCU\\" + settingsKeyPath() + "\" /f";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(CreateProcessW(nullptr, command.wchar_str(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                   nullptr, &startup, &process));
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        ASSERT_EQ(code, 0u) << command;
    }
};

TEST_F(SettingsWrites, AfterTheProductWasRemovedNoWriteShowsABoxOrBringsTheKeyBack)
{
    CFrame* frame = new CFrame();
    TempDir folder;
    const wxString configuration = folder.file("hall.qcf");
    {
        wxFFile qds(folder.file("hall.qds"), "wb");
        qds.Write(wxString("x"));
    }
    // While the key exists, a write lands in it, through the store that holds it.
    frame->setDocumentFilename(configuration);
    ASSERT_EQ(storedSetting(kSettingLastConfiguration), configuration);
    ASSERT_TRUE(keyExists());

    removeFromAnotherProcess();
    ASSERT_FALSE(keyExists());

    setMessageHook([](const wxString&, long) { return int(wxYES); });
    struct Write
    {
        const char* value;
        std::function<void()> write;
    };
    const Write writes[] = {
        {"lastconfiguration, as a configuration is loaded or saved",
         [&] { frame->setDocumentFilename(configuration); }},
        {"containerDirectory, as a container folder is chosen",
         [&] {
             DialogAnswers dialogs;
             dialogs.expect([&](wxDialog* dialog) {
                 auto* chooser = wxDynamicCast(dialog, wxDirDialog);
                 if (chooser == nullptr)
                     return int(wxID_CANCEL);
                 chooser->SetPath(folder.path());
                 return int(wxID_OK);
             });
             EXPECT_NE(wxGetApp().findQdsFile("hall.qds"), nullptr);
         }},
        {"lastconfiguration again", [&] { frame->setDocumentFilename(configuration); }},
        // Last: the end of the program also lets the toolkit go of its store.
        {"workingDirctory, as the program ends", [] { wxGetApp().OnExit(); }},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.value);
        LogRecorder log;
        w.write();
        EXPECT_TRUE(log.errors.empty()) << log.errors.front();
        EXPECT_TRUE(log.warnings.empty()) << log.warnings.front();
        EXPECT_FALSE(keyExists());
    }
    setMessageHook(MessageHook());
    frame->Destroy();
    wxTheApp->ProcessIdle();
}

} // namespace
