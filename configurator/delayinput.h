// The checks of a typed delay or air temperature, shared by the draft and the
// live face of the main window's panel: the value is read from the box's
// text, checked against the amplifier's largest delay and the sums of both
// channel pairs, and stored in the document.  Rejections are shown as
// messages with `parent`; the caller refreshes its face and, for the live
// document, carries the change to the amplifier.
#pragma once

#include <wx/string.h>

class CDocument;
class wxWindow;

enum class InputResult
{
    Invalid,   // not accepted; the document is unchanged and the box keeps its text
    Unchanged, // the value is the stored one: nothing to do
    Restored,  // a pair sum was too big: the old value is back in the document
    Accepted   // stored, and the document marked modified
};

// A delay in metres for the input (XLR) or output delay of `channel` (0-based).
InputResult editDelay(CDocument& doc, int channel, bool output, const wxString& text, wxWindow* parent);

// An air temperature in degrees Celsius, strictly between -50 and 100; a
// change of 0.01 or less is Unchanged.  When colder air makes a pair's sum
// too big, the pair's four delays are scaled down (`adopted` set).
InputResult editTemperature(CDocument& doc, const wxString& text, wxWindow* parent, bool* adopted);
