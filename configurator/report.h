// The printed report of a configuration document (Print Draft, Print Amp):
// the HTML text and the page header that the main window hands to its HTML
// printing object.  Plain functions of the document and the values passed
// in, so they need no window and no application object.
//
// Headings, labels and the words of the cells pass through the translation
// lookup; numbers are formatted in the user's locale.  Names, ports and paths
// go in as they are, without HTML escaping.
#pragma once

#include <wx/string.h>

class CDocument;

// "Draft " or "Amplifier ", the document's name line, and the page counter
// that the printing object fills in: " (@PAGENUM@/@PAGESCNT@)<hr>".
wxString reportPageHeader(const CDocument& doc, bool isDraft);

// The whole report: header table, channel delays (in metres and as the
// amplifier would get them, in milliseconds, converted at `metresPerSecond`,
// the speed of sound at the draft's temperature) and the DSP setups.
wxString reportHtml(const CDocument& doc, bool isDraft, double metresPerSecond);
