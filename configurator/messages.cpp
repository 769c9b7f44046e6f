#include "messages.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

namespace {
MessageHook& hook()
{
    static MessageHook h;
    return h;
}
}

int showMessage(const wxString& text, long style, wxWindow* parent)
{
    if (hook())
        return hook()(text, style);
    // The caption is the application object's name at the time of the message.
    const wxString caption = wxTheApp != nullptr ? wxTheApp->GetAppName() : wxString("Quorvantis Konfigurator 1");
    if (parent == nullptr && wxTheApp != nullptr)
        parent = wxTheApp->GetTopWindow();
    return wxMessageBox(text, caption, style, parent);
}

void setMessageHook(MessageHook h) { hook() = std::move(h); }
