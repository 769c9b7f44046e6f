/*
 * Creates the controls of three dialogs on the given parent, arranges them in nested box sizers
 * and hands the top sizer to finishLayout together with `fit` and `setSizer`. The controls carry
 * fixed identifiers, so the dialog classes can find them later and bind events by number.
 * CConfirmDialog, for example, looks up the Yes button by its identifier. Each Yes button starts
 * disabled with a count-down label, which CConfirmDialog's timer then rewrites once a second.
 */
#include "dialoglayouts.h"

#include "ids.h"
#include "layoutfinish.h"
#include "pictures.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

// All dialog texts use the Swiss family in normal style without underline, with the face left to
// the toolkit; only the size and the weight vary.
wxFont swissFont(int points, wxFontWeight weight)
{
    return wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, weight, false, wxEmptyString);
}

} // namespace

wxSizer* ProgressDialogFunc(wxWindow* parent, bool fit, bool setSizer)
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);

    // The line starts empty, and wxST_NO_AUTORESIZE keeps it at its fixed width when a longer text
    // is set, so the dialog does not grow with the text.
    wxStaticText* first = new wxStaticText(parent, ID_TEXT, wxEmptyString, wxDefaultPosition, wxSize(400, -1),
                                           wxALIGN_CENTRE | wxST_NO_AUTORESIZE);
    top->Add(first, 0, wxGROW | wxALL, 10);

    wxStaticText* second = new wxStaticText(parent, ID_PROGRESS_LINE2, wxEmptyString, wxDefaultPosition,
                                            wxSize(300, -1), wxALIGN_CENTRE | wxST_NO_AUTORESIZE);
    top->Add(second, 0, wxGROW | wxALL, 10);

    // The gauge runs from 0 to 100, so a value set on it must lie in that range.
    wxGauge* gauge = new wxGauge(parent, ID_PROGRESS_GAUGE, 100, wxDefaultPosition, wxSize(500, -1), 0);
    top->Add(gauge, 0, wxALIGN_CENTER | wxALL, 5);

    wxButton* cancel = new wxButton(parent, ID_PROGRESS_CANCEL, _("Cancel"));
    // Cancel is the only button, so Enter and the default action both cancel the upload.
    cancel->SetDefault(); // Enter presses it
    top->Add(cancel, 0, wxALIGN_CENTER | wxALL, 5);

    return finishLayout(parent, top, fit, setSizer);
}

wxSizer* pwrDialogFunc(wxWindow* parent, bool fit, bool setSizer)
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);

    wxStaticBitmap* picture = new wxStaticBitmap(parent, ID_PICTURE, DialogBitmapsFunc(0));
    row->Add(picture, 0, wxALIGN_CENTER | wxALL, 5);

    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);

    wxStaticText* heading = new wxStaticText(parent, ID_TEXT, _("WARNING"));
    heading->SetFont(swissFont(14, wxFONTWEIGHT_BOLD));
    column->Add(heading, 0, wxALIGN_CENTER | wxALL, 5);

    wxStaticText* question = new wxStaticText(
        parent, ID_TEXT,
        _("Are you sure the Amplifier has been\ncorrectly setup according the the informations\nin the amplifier "
          "handbook and nobody is\ncurrently working on the wiring?"),
        wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE);
    question->SetFont(swissFont(14, wxFONTWEIGHT_NORMAL));
    column->Add(question, 0, wxALIGN_CENTER | wxALL, 5);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    // The first value of the count-down, not translated.
    wxButton* yes = new wxButton(parent, ID_DIALOG_YES, "5");
    yes->SetForegroundColour(*wxBLACK);
    yes->SetBackgroundColour(*wxRED);
    // Yes stays disabled until the count-down enables it; CConfirmDialog's Yes handler also
    // ignores command 2 while the button is disabled.
    yes->Enable(false);
    buttons->Add(yes, 0, wxALIGN_CENTER | wxALL, 5);
    wxButton* no = new wxButton(parent, ID_DIALOG_NO, _("&No"));
    // No is the default button, so Enter answers No while the count-down runs.
    no->SetDefault();
    no->SetForegroundColour(*wxBLACK);
    no->SetBackgroundColour(*wxGREEN);
    buttons->Add(no, 0, wxALIGN_CENTER | wxALL, 5);
    column->Add(buttons, 0, wxALIGN_CENTER | wxALL, 5);

    row->Add(column, 0, wxALIGN_CENTER | wxALL, 5);
    top->Add(row, 0, wxALIGN_CENTER | wxALL, 5);
    return finishLayout(parent, top, fit, setSizer);
}

wxSizer* warningDialogFunc(wxWindow* parent, bool fit, bool setSizer)
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);

    wxStaticText* heading = new wxStaticText(parent, ID_TEXT, _("ATTENTION"));
    heading->SetFont(swissFont(12, wxFONTWEIGHT_BOLD));
    column->Add(heading, 0, wxALIGN_CENTER | wxALL, 5);

    wxStaticText* message = new wxStaticText(parent, ID_WARNING_TEXT, wxEmptyString, wxDefaultPosition,
                                             wxDefaultSize, wxALIGN_CENTRE);
    column->Add(message, 0, wxALIGN_CENTER | wxALL, 5);

    // The two buttons take equal shares of the row, each centred in its share.
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    // CConfirmDialog counts down from its yesAfterTicks, so this label matches only a count of 2:
    // with 2, tick 1 shows "1" and tick 2 shows "&Yes" and enables the button.
    wxButton* yes = new wxButton(parent, ID_DIALOG_YES, "2");
    yes->Enable(false);
    buttons->Add(yes, 1, wxALIGN_CENTER | wxALL, 5);
    wxButton* no = new wxButton(parent, ID_DIALOG_NO, _("&No"));
    no->SetDefault();
    buttons->Add(no, 1, wxALIGN_CENTER | wxALL, 5);
    // wxGROW widens the button row to the column, and the proportion 1 on each button splits that
    // width evenly between them.
    column->Add(buttons, 0, wxGROW | wxALL, 5);

    row->Add(column, 0, wxALIGN_CENTER | wxALL, 5);
    top->Add(row, 0, wxALIGN_CENTER | wxALL, 5);
    return finishLayout(parent, top, fit, setSizer);
}
