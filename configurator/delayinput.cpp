#include "delayinput.h"

#include "app.h"
#include "channel.h"
#include "document.h"
#include "messages.h"
#include "numbers.h"

#include <wx/intl.h>

#include <algorithm>
#include <cmath>

namespace {

// Whether a length has a tick count at the draft's air temperature, at which
// the delays of both documents convert.
bool fitsAmplifier(double metres)
{
    return CChannel::meter2tick(metres, wxGetApp().speedOfSound(), nullptr);
}

double pairSum(const CDocument& doc, int first)
{
    return doc.channel[first].delayXLR + doc.channel[first].delayDAY + doc.channel[first + 1].delayXLR
         + doc.channel[first + 1].delayDAY;
}

// The messages of pairs 1+2 and 3+4 are separate texts of the catalog.  The
// pair of the box being edited also says how much that box may still take;
// for the other pair no value of this box would help.  Their numbers are
// filled in as messageNumber() quotes them.
wxString pairExceedsMessage(int first, bool edited)
{
    if (edited)
        return first == 0 ? _("The delay sum of Channel 1 and 2 Input+Output exceeds the maximum of %s meters by "
                              "%s meters. The maximum value you may use is %s meters")
                          : _("The delay sum of Channel 3 and 4 Input+Output exceeds the maximum of %s meters by "
                              "%s meters. The maximum value you may use is %s meters");
    return first == 0 ? _("The delay sum of Channel 1 and 2 Input+Output exceeds the maximum of %s meters by %s "
                          "meters.")
                      : _("The delay sum of Channel 3 and 4 Input+Output exceeds the maximum of %s meters by %s "
                          "meters.");
}

wxString pairAdoptedMessage(int first)
{
    return first == 0
               ? _("The delay sum of Channel 1 and 2 Input+Output exceeds the maximum for the new temperature. "
                   "Delays are adopted.")
               : _("The delay sum of Channel 3 and 4 Input+Output exceeds the maximum for the new temperature. "
                   "Delays are adopted.");
}

} // namespace

InputResult editDelay(CDocument& doc, int channel, bool output, const wxString& text, wxWindow* parent)
{
    double value = 0.0;
    if (!parseWholeDouble(text, &value) || !(value >= 0.0)) {
        showMessage(_("The data input does not form a positive floating-point number"), wxOK | wxICON_ERROR, parent);
        return InputResult::Invalid;
    }
    double& field = output ? doc.channel[channel].delayDAY : doc.channel[channel].delayXLR;
    if (value == field)
        return InputResult::Unchanged;
    const double max = CChannel::tick2meter(CChannel::maxTicks, wxGetApp().speedOfSound());
    if (!fitsAmplifier(value)) {
        // A typed 1e308 is quoted short, not with its 309 digits.
        showMessage(wxString::Format(_("The delay %s in meters is too big for the AMP, highest value possible is %s"),
                                     messageNumber(value), messageNumber(max)),
                    wxOK | wxICON_ERROR, parent);
        return InputResult::Invalid;
    }
    const double old = field;
    field = value;
    bool fits = true;
    // A pair of channels the amplifier does not have (both at or above the
    // channel count) holds whatever a file gave it; it never blocks an edit.
    for (int first = 0; first < CDocument::maxChannels && first < doc.numberOfChannels; first += 2) {
        const double sum = pairSum(doc, first);
        if (fitsAmplifier(sum))
            continue;
        const double excess = sum - max;
        const bool edited = channel / 2 * 2 == first;
        // What the box may still take; nothing when the pair's other delays
        // already exceed the maximum on their own.
        const double room = std::max(0.0, value - excess);
        // A delay a file gave another channel may be of any size.
        const wxString text = edited ? wxString::Format(pairExceedsMessage(first, true), messageNumber(max),
                                                        messageNumber(excess), messageNumber(room))
                                     : wxString::Format(pairExceedsMessage(first, false), messageNumber(max),
                                                        messageNumber(excess));
        showMessage(text, wxOK | wxICON_ERROR, parent);
        fits = false;
    }
    if (!fits) {
        field = old;
        return InputResult::Restored;
    }
    doc.modified = true;
    return InputResult::Accepted;
}

InputResult editTemperature(CDocument& doc, const wxString& text, wxWindow* parent, bool* adopted)
{
    *adopted = false;
    const double before = doc.getMeters_per_second();
    double t = 0.0;
    if (!parseWholeDouble(text, &t) || !(t > -50.0 && t < 100.0)) {
        showMessage(_("The temperature input does not form a floating-point number between -50.0 and 100.0"),
                    wxOK | wxICON_ERROR, parent);
        return InputResult::Invalid;
    }
    // 0.01 itself counts as no change, also when the binary fractions of the
    // two values differ by a hair more (19.01 - 19 is 0.0100000000000016).
    if (std::fabs(t - doc.temperature) <= 0.01 + 1e-9)
        return InputResult::Unchanged;
    doc.temperature = t;
    doc.modified = true;
    const double ratio = doc.getMeters_per_second() / before;
    if (ratio < 1.0) {
        for (int first = 0; first < CDocument::maxChannels; first += 2) {
            if (fitsAmplifier(pairSum(doc, first)))
                continue;
            for (int c = first; c < first + 2; ++c) {
                doc.channel[c].delayXLR = std::trunc(ratio * doc.channel[c].delayXLR * 100.0) / 100.0;
                doc.channel[c].delayDAY = std::trunc(ratio * doc.channel[c].delayDAY * 100.0) / 100.0;
            }
            showMessage(pairAdoptedMessage(first), wxOK | wxICON_ERROR, parent);
            *adopted = true;
        }
    }
    return InputResult::Accepted;
}
