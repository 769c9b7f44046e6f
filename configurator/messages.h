// The one way the configurator shows a message: a modal message box captioned
// with the application name.  Tests replace the box with a hook that records
// what the user would have seen and gives the answer.
#pragma once

#include <wx/string.h>

#include <functional>

class wxWindow;

// Returns what wxMessageBox returns (wxYES, wxNO, wxOK or wxCANCEL).
int showMessage(const wxString& text, long style, wxWindow* parent = nullptr);

// `text` cut to a length a message box can show: at most `maxLength`
// characters, the middle replaced by "..." so the start and the end (a
// path's folder and its file name, a reply's echo and its last line) stay.
// Messages quote names, paths and replies through it, since a name read from
// a file or a reply from a device may be of any length.
wxString elided(const wxString& text, size_t maxLength = 160);

using MessageHook = std::function<int(const wxString& text, long style)>;
// Installs a hook in place of the message box; an empty hook restores the box.
void setMessageHook(MessageHook hook);
