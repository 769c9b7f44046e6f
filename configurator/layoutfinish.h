// What every layout function does last: with the set-sizer flag the top sizer
// becomes the parent's sizer, and only then does the fit flag size the parent.
#pragma once

#include <wx/sizer.h>
#include <wx/window.h>

inline wxSizer* finishLayout(wxWindow* parent, wxSizer* top, bool fit, bool setSizer)
{
    if (setSizer) {
        parent->SetSizer(top);
        if (fit)
            top->SetSizeHints(parent);
    }
    return top;
}
