// The layouts of the main window's two faces: each function creates every
// control of its face as a direct child of `parent`, with its fixed identifier
// (ids.h), arranges them in sizers and returns the top sizer.  They fill in no
// values and bind no events: the panel finds the controls by identifier.  The
// two setup lists are CSetupList controls, which keep their own column width
// and selection events (setuplist.h).
//
// With `setSizer` the top sizer becomes the parent's sizer (the parent owns
// it) and, only then, `fit` also sets the parent's size hints from it; without
// `setSizer` the caller owns the returned sizer.
#pragma once

class wxSizer;
class wxWindow;

wxSizer* LivePanelFunc(wxWindow* parent, bool fit, bool setSizer);
wxSizer* DocumentPanelFunc(wxWindow* parent, bool fit, bool setSizer);

// Sizers of the live face that the panel shows and hides later; set by every
// call of LivePanelFunc, owned by the sizer tree of its parent.
extern wxSizer* livePanelFuncSizer;     // the live face's top sizer
extern wxSizer* livePanelFirstHSizer;   // the connection row
extern wxSizer* livePanelSizerPower;    // the "Power supply" box
extern wxSizer* livePanelDocumentSizer; // everything below the connection row
