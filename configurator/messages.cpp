#include "messages.h"

#include <wx/app.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <windows.h>

namespace {
MessageHook& hook()
{
    static MessageHook h;
    return h;
}

// Since Windows Vista the toolkit shows its message dialog as a task dialog,
// which draws no question mark.  A question goes through the classic message
// box instead, which does; it remains a message dialog to the toolkit's
// modal-dialog hooks.
class CQuestionBox : public wxMessageDialog
{
public:
    using wxMessageDialog::wxMessageDialog;

    int ShowModal() override
    {
        WX_HOOK_MODAL_DIALOG();
        const long style = GetMessageDialogStyle();
        const bool yesNo = (style & wxYES_NO) != 0;
        const bool cancel = (style & wxCANCEL) != 0;
        UINT flags = MB_ICONQUESTION | (yesNo ? (cancel ? MB_YESNOCANCEL : MB_YESNO) : (cancel ? MB_OKCANCEL : MB_OK));
        if (yesNo && (style & wxNO_DEFAULT))
            flags |= MB_DEFBUTTON2;
        else if (cancel && (style & wxCANCEL_DEFAULT))
            flags |= yesNo ? MB_DEFBUTTON3 : MB_DEFBUTTON2;
        wxWindow* owner = GetParentForModalDialog();
        if (owner == nullptr)
            flags |= MB_TASKMODAL;
        switch (MessageBoxW(owner != nullptr ? static_cast<HWND>(owner->GetHWND()) : nullptr, GetMessage().wc_str(),
                            GetCaption().wc_str(), flags)) {
        case IDYES: return wxID_YES;
        case IDNO: return wxID_NO;
        case IDOK: return wxID_OK;
        default: return wxID_CANCEL;
        }
    }
};

// What wxMessageBox returns for a dialog's result.
int messageBoxResult(int id)
{
    switch (id) {
    case wxID_YES: return wxYES;
    case wxID_NO: return wxNO;
    case wxID_OK: return wxOK;
    default: return wxCANCEL;
    }
}
} // namespace

wxString elided(const wxString& text, size_t maxLength)
{
    static const wxString mark = "...";
    if (text.length() <= maxLength)
        return text;
    if (maxLength <= mark.length())
        return mark;
    size_t head = (maxLength - mark.length() + 1) / 2;
    size_t tail = maxLength - mark.length() - head;
    // Strings are UTF-16 here: never cut a character written as a surrogate pair.
    auto isLowSurrogate = [&](size_t i) {
        const auto unit = text[i].GetValue();
        return unit >= 0xDC00 && unit <= 0xDFFF;
    };
    if (head > 0 && isLowSurrogate(head))
        --head;
    const size_t tailStart = text.length() - tail;
    if (tail > 0 && isLowSurrogate(tailStart))
        --tail;
    return text.substr(0, head) + mark + text.substr(text.length() - tail);
}

int showMessage(const wxString& text, long style, wxWindow* parent)
{
    if (hook())
        return hook()(text, style);
    // The caption is the application object's name at the time of the message.
    const wxString caption = wxTheApp != nullptr ? wxTheApp->GetAppName() : wxString("Quorvantis Konfigurator 1");
    if (parent == nullptr && wxTheApp != nullptr)
        parent = wxTheApp->GetTopWindow();
    // A Yes/No box without an icon of its own gets the question mark, as
    // wxMessageBox gives it.
    const long icon = style & wxICON_MASK;
    if (icon == wxICON_QUESTION || (icon == 0 && !(style & wxICON_NONE) && (style & wxYES_NO))) {
        CQuestionBox box(parent, text, caption, style | wxICON_QUESTION);
        return messageBoxResult(box.ShowModal());
    }
    return wxMessageBox(text, caption, style, parent);
}

void setMessageHook(MessageHook h) { hook() = std::move(h); }
