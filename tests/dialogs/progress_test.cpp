// The upload's progress dialog: its controls, Cancel and the close box (both
// only record a cancel), and the upload dialog that shows itself at once.
#include "progressdialog.h"
#include "uploaddialog.h"

#include "frame.h"
#include "gui_test.h"
#include "ids.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

namespace {

class ProgressTest : public GuiTest
{
};

TEST_F(ProgressTest, CancelIsRecordedOnceAndAnnounced)
{
    CProgressDialog dialog(nullptr, "Upload");
    ASSERT_TRUE(dialog.m_cancelButton && dialog.m_gauge && dialog.m_firstLine && dialog.m_secondLine);
    EXPECT_EQ(dialog.m_cancelButton->GetId(), ID_PROGRESS_CANCEL);
    EXPECT_EQ(dialog.m_secondLine->GetId(), ID_PROGRESS_LINE2);
    EXPECT_FALSE(dialog.IsShown()); // the caller shows it
    EXPECT_FALSE(dialog.cancelled);
    dialog.m_secondLine->SetLabel("to DSP setup 3");
    dialog.setProgress(42);
    EXPECT_EQ(dialog.m_gauge->GetValue(), 42);

    wxCommandEvent click(wxEVT_BUTTON, ID_PROGRESS_CANCEL);
    click.SetEventObject(dialog.m_cancelButton);
    dialog.GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(dialog.cancelled);
    EXPECT_FALSE(dialog.m_cancelButton->IsEnabled());
    EXPECT_EQ(dialog.m_secondLine->GetLabel(), "Will cancel after finishing current DSP Setup.");
}

TEST_F(ProgressTest, TheCloseBoxCancelsButLeavesTheDialogOpen)
{
    CProgressDialog dialog(nullptr, "Upload");
    dialog.Show();
    dialog.m_secondLine->SetLabel("to DSP setup 1");
    EXPECT_FALSE(dialog.Close(false));
    EXPECT_TRUE(dialog.cancelled);
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(&dialog));
    EXPECT_TRUE(dialog.m_cancelButton->IsEnabled()); // only the button's own path changes it
    EXPECT_EQ(dialog.m_secondLine->GetLabel(), "to DSP setup 1");

    // A close that cannot be refused must not free the dialog under the upload
    // that owns it: it is hidden, and the owner destroys it.
    dialog.Close(true);
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(&dialog));
}

TEST_F(ProgressTest, UploadDialogShowsItselfAtOnceWithoutBlocking)
{
    CFrame* frame = new CFrame();
    frame->Show();
    {
        CUploadDialog dialog(frame, 3, true);
        EXPECT_TRUE(dialog.IsShown());
        EXPECT_FALSE(dialog.IsModal());
        EXPECT_EQ(dialog.GetTitle(), wxTheApp->GetAppName() + " - Upload");
        EXPECT_EQ(dialog.fileCount, 3u);
        EXPECT_EQ(dialog.fileIndex, 0);
        EXPECT_TRUE(dialog.onlyModified);
        EXPECT_FALSE(dialog.m_timer.IsRunning());
        EXPECT_EQ(dialog.GetParent(), frame);
        // Centred over the main window.
        const wxPoint mid = dialog.GetScreenRect().GetPosition() + dialog.GetSize() / 2;
        const wxPoint frameMid = frame->GetScreenRect().GetPosition() + frame->GetSize() / 2;
        EXPECT_LE(std::abs(mid.x - frameMid.x), 2);

        // The yielder side: Yield runs what is pending; getCancelled follows Cancel.
        bool ran = false;
        dialog.CallAfter([&ran] { ran = true; });
        wxSerYielder& yielder = dialog;
        yielder.Yield();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(yielder.getCancelled());
        dialog.Close(false);
        EXPECT_TRUE(yielder.getCancelled());
    }
    frame->Destroy();
}

} // namespace
