#include "warningdialog.h"

#include "dialoglayouts.h"
#include "ids.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

CWarningDialog::CWarningDialog(wxWindow* parent, const wxString& message)
    : CConfirmDialog(parent, 2)
{
    // Not fitted by the layout: the dialog grows to the question set here.
    warningDialogFunc(this, false, true);
    if (wxWindow* text = FindWindow(ID_WARNING_TEXT))
        text->SetLabel(message);
    Layout();
    GetSizer()->SetSizeHints(this);
    start();
}
