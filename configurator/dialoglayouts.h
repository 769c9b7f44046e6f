// The generated layouts of the configurator's dialogs: the upload progress
// dialog, the power-on safety question and the warning question.  Each creates
// the controls of one dialog with their fixed identifiers (ids.h), arranges
// them in nested sizers and returns the top sizer.  With `setSizer` the sizer
// becomes the parent's sizer, and only then does `fit` also set the parent's
// size hints from it.  The layouts fill in no values and bind no events.
#pragma once

class wxSizer;
class wxWindow;

// Two centred text lines (10002 of 400 pixels, 10003 of 300), the gauge 10004
// (0 to 100) and the default button 10005 "Cancel".
wxSizer* ProgressDialogFunc(wxWindow* parent, bool fit, bool setSizer);
// The high-voltage picture, "WARNING", the safety question, the disabled Yes
// button 2 showing "5" (black on red) and the default button 8 "&No" (black on
// green).
wxSizer* pwrDialogFunc(wxWindow* parent, bool fit, bool setSizer);
// "ATTENTION", the empty text 10053 for the caller's question, the disabled
// Yes button 2 showing "2" and the default button 8 "&No", sharing the row.
wxSizer* warningDialogFunc(wxWindow* parent, bool fit, bool setSizer);
