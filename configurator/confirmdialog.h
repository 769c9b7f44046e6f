// What the two confirmations before dangerous amplifier actions share (the
// power-on question CPwrDialog and the warning question CWarningDialog): the
// Yes button starts disabled and counts down one step a second until it becomes
// a usable "&Yes"; No is the default button; with no answer the dialog closes
// itself as No after 30 seconds.  A modal run gives 2 (the toolkit's Yes) only
// for Yes; every other way of closing gives the cancel result.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

class CConfirmDialog : public wxDialog
{
public:
    ~CConfirmDialog() override;

    // Ticks of one second; the timer starts with the dialog, shown or not.
    wxTimer m_timer;
    wxWindow* m_yes; // the Yes button (2); the dialog owns it
    int m_count;     // ticks so far

    // The tick at which the dialog answers No by itself.
    static const int closeAfterTicks = 30;

protected:
    // Creates the window (title: the application name); the subclass builds
    // its layout and then calls start().
    CConfirmDialog(wxWindow* parent, int yesAfterTicks);
    // Finds the Yes button, centres the dialog over its parent and starts the
    // timer.
    void start();

private:
    void OnYesClicked(wxCommandEvent& event);
    void OnNoClicked(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnCharHook(wxKeyEvent& event);

    const int yesAfterTicks_;

    wxDECLARE_EVENT_TABLE();
};
