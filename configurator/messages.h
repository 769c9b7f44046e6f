// The one way the configurator shows a message: a modal message box captioned
// with the application name.  Tests replace the box with a hook that records
// what the user would have seen and gives the answer.
#pragma once

#include <wx/string.h>

#include <functional>

class wxWindow;

// Returns what wxMessageBox returns (wxYES, wxNO, wxOK or wxCANCEL).
int showMessage(const wxString& text, long style, wxWindow* parent = nullptr);

using MessageHook = std::function<int(const wxString& text, long style)>;
// Installs a hook in place of the message box; an empty hook restores the box.
void setMessageHook(MessageHook hook);
