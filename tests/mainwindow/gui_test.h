// What the main window's tests share: modal dialogs answered through the
// toolkit's modal-dialog hook, a settings store of the test's own, and a log
// message that goes to the test output instead of opening a window.
#pragma once

#include "app.h"

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/debug.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/msw/regconf.h>
#include <wx/timer.h>

#include <deque>
#include <functional>
#include <string>

// Answers the modal dialogs of a test in the order they are expected; each
// answer sees the dialog before it would be shown and returns the dialog's
// result, or wxID_NONE to let it really run.  A dialog that nobody expected
// fails the test and is cancelled.
class DialogAnswers : public wxModalDialogHook
{
public:
    using Answer = std::function<int(wxDialog*)>;

    DialogAnswers() { Register(); }
    ~DialogAnswers() override
    {
        Unregister();
        EXPECT_TRUE(answers_.empty()) << answers_.size() << " expected dialog(s) never came";
    }

    void expect(Answer answer) { answers_.push_back(std::move(answer)); }
    int shown() const { return shown_; }

protected:
    int Enter(wxDialog* dialog) override
    {
        ++shown_;
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected dialog \"" << dialog->GetTitle() << "\"";
            return wxID_CANCEL;
        }
        Answer answer = std::move(answers_.front());
        answers_.pop_front();
        return answer(dialog);
    }
    void Exit(wxDialog*) override {}

private:
    std::deque<Answer> answers_;
    int shown_ = 0;
};

// Shows `dialog` modally for real; `during` runs once its loop is going. A
// guard ends the run after 10 seconds with wxID_ABORT, so a dialog that never
// closes fails the test rather than hanging it. Gives the run's result.
inline int runModalGuarded(wxDialog& dialog, std::function<void(wxDialog*)> during)
{
    bool guardFired = false;
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        guardFired = true;
        dialog.EndModal(wxID_ABORT);
    });
    guard.StartOnce(10000);
    DialogAnswers dialogs;
    dialogs.expect([during](wxDialog* d) {
        if (during)
            d->CallAfter([d, during] { during(d); });
        return int(wxID_NONE);
    });
    const int result = dialog.ShowModal();
    guard.Stop();
    EXPECT_FALSE(guardFired) << "the dialog did not close";
    return result;
}

// What a message box showed.
struct SeenMessage
{
    wxString text;
    wxString caption;
    long style = 0;
};

// Answers a message box with `result` (wxID_YES, wxID_NO, wxID_CANCEL, wxID_OK).
inline DialogAnswers::Answer answerMessage(int result, SeenMessage* seen = nullptr)
{
    return [result, seen](wxDialog* dialog) {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (box == nullptr) {
            ADD_FAILURE() << "expected a message box, got \"" << dialog->GetTitle() << "\"";
            return int(wxID_CANCEL);
        }
        if (seen != nullptr) {
            seen->text = box->GetMessage();
            seen->caption = box->GetCaption();
            seen->style = box->GetMessageDialogStyle();
        }
        return result;
    };
}

// What a file dialog offered.
struct SeenFileDialog
{
    wxString title;
    wxString directory;
    wxString file;
    wxString wildcard;
    long style = 0;
};

// Answers a file dialog by choosing `path`, or with Cancel when it is empty.
inline DialogAnswers::Answer answerFile(const wxString& path, SeenFileDialog* seen = nullptr)
{
    return [path, seen](wxDialog* dialog) {
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        if (files == nullptr) {
            ADD_FAILURE() << "expected a file dialog, got \"" << dialog->GetTitle() << "\"";
            return int(wxID_CANCEL);
        }
        if (seen != nullptr) {
            seen->title = files->GetMessage();
            seen->directory = files->GetDirectory();
            seen->file = files->GetFilename();
            seen->wildcard = files->GetWildcard();
            seen->style = files->GetWindowStyle();
        }
        if (path.empty())
            return int(wxID_CANCEL);
        files->SetPath(path);
        return int(wxID_OK);
    };
}

// Every test runs with a settings key of its own, so tests may run side by
// side, and the toolkit's log goes to the test output (a log window would
// be a dialog nobody answers).  An assertion of the toolkit fails the test
// in every test program (tests/support/wx_test_main.cpp).
class GuiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        delete wxLog::SetActiveTarget(new wxLogStderr);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        vendor_ = wxString("QuorvantisTests\\") + info->test_suite_name() + "." + info->name();
        delete wxConfigBase::Set(new wxRegConfig(wxTheApp->GetAppName(), vendor_));
        wxGetApp().draftDocument.reset();
        wxGetApp().liveDocument.reset();
    }

    void TearDown() override
    {
        wxConfigBase* config = wxConfigBase::Get(false);
        if (config != nullptr)
            config->DeleteAll();
        delete wxConfigBase::Set(nullptr);
    }

    // The test's settings key below HKEY_CURRENT_USER, as the store names it.
    wxString settingsKeyPath() const { return "Software\\" + vendor_ + "\\" + wxTheApp->GetAppName(); }

    // The test's settings as the next run would read them.
    wxString storedSetting(const wxString& name) const
    {
        wxRegConfig config(wxTheApp->GetAppName(), vendor_);
        wxString value;
        return config.Read(name, &value) ? value : wxString("<none>");
    }

private:
    wxString vendor_;
};
