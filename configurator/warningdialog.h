// The confirmation before an upload and before the live actions that change
// the amplifier's DSP state, with the caller's question.  Yes becomes usable
// after 2 seconds; callers act only when the modal run gives 2 (the toolkit's
// Yes).  Callers build it first and show it only while confirmation dialogs
// are on; its timer runs from construction, shown or not.
#pragma once

#include "confirmdialog.h"

class CWarningDialog : public CConfirmDialog
{
public:
    CWarningDialog(wxWindow* parent, const wxString& message);
};
