#include "report.h"

#include "app.h"
#include "document.h"

#include <wx/intl.h>

#include <algorithm>

namespace {

// A name, port or path as text of the page: the amplifier's name and the
// setup names come from the amplifier and may hold "<" or "&", which the
// printer would otherwise take as markup and drop from the page.
wxString htmlText(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (const wxUniChar c : text) {
        if (c == '<')
            out << "&lt;";
        else if (c == '>')
            out << "&gt;";
        else if (c == '&')
            out << "&amp;";
        else
            out << c;
    }
    return out;
}

// The draft is named by its file, the live document by the amplifier's name.
wxString nameLine(const CDocument& doc, bool isDraft)
{
    return htmlText(isDraft ? doc.documentFilename : doc.ampname);
}

wxString headerRow(const wxString& label, const wxString& value)
{
    return "<tr><td>" + label + "</td><td>" + value + "</td></tr>\n";
}

// A delay as the amplifier would get it, truncated to whole ticks.  A length
// that has no tick value (negative, or beyond the amplifier's largest delay
// at that speed of sound) shows a dash.
wxString milliseconds(double metres, double metresPerSecond)
{
    int ticks = 0;
    if (!CChannel::meter2tick(metres, metresPerSecond, &ticks))
        return "-";
    return wxString::Format("%.1f", ticks * 1000.0 / CChannel::ticksPerSecond);
}

} // namespace

wxString reportPageHeader(const CDocument& doc, bool isDraft)
{
    return wxString(isDraft ? "Draft " : "Amplifier ") + nameLine(doc, isDraft) + " (@PAGENUM@/@PAGESCNT@)<hr>";
}

wxString reportHtml(const CDocument& doc, bool isDraft, double metresPerSecond)
{
    const wxString name = nameLine(doc, isDraft);
    wxString html;
    html << "<html><head><title>" << name << "</title>" << "</head><body>";
    html << "<h1>" << (isDraft ? _("Amplifier configuration Draft") : _("Current Amplifier configuration")) << "</h1>";

    html << "<h2>" << _("Header") << "</h2>" << "<table border=\"1\">";
    html << headerRow(isDraft ? _("Filename:") : _("Amplifier name:"), name);
    html << headerRow(_("Port:"), htmlText(doc.port));
    html << headerRow(_("Model:"), CDocument::modelName(doc.model));
    html << headerRow(_("Temperature:"), wxString::Format("%.0f", doc.temperature));
    wxString active = _("None");
    if (doc.activedspsetup >= 0 && doc.activedspsetup < CDocument::maxDspSetups)
        active = wxString::Format("%d (%s)", doc.activedspsetup + 1,
                                  htmlText(CApp::fileNameFromPath(doc.dspsetup[doc.activedspsetup].filename)));
    html << headerRow(_("Active Setup:"), active);

    html << "</table>" << "<h2>" << _("Channels") << "</h2>" << "<table border=\"1\">\n<tr><th>" << _("Channel")
         << "</th><th>" << _("XLR Input Delay") << "</th><th>" << _("XLR Input Delay") << "</th><th>"
         << _("DAC Output Delay") << "</th><th>" << _("DAC Output Delay") << "</th></tr>\n";
    const int channels = std::min(doc.numberOfChannels, static_cast<int>(CDocument::maxChannels));
    for (int i = 0; i < channels; ++i) {
        const CChannel& c = doc.channel[i];
        html << wxString::Format("<tr><td>%d</td><td align=\"right\">%.2f [m]</td><td align=\"right\">%s [ms]</td>"
                                 "<td align=\"right\">%.2f [m]</td><td align=\"right\">%s [ms]</td></tr>\n",
                                 i + 1, c.delayXLR, milliseconds(c.delayXLR, metresPerSecond), c.delayDAY,
                                 milliseconds(c.delayDAY, metresPerSecond));
    }

    html << "</table>\n" << "<h2>" << _("DSP Setups") << "</h2>\n" << "<table border=\"1\">\n<tr><th>" << _("Setup")
         << "</th><th>" << _("Filename") << "</th><th>" << _("Active") << "</th></tr>\n";
    // Small setup memories list every slot; the large one only the slots in use.
    const int slots = std::min(doc.numberOfDspSetups, static_cast<int>(CDocument::maxDspSetups));
    const bool everySlot = doc.numberOfDspSetups <= 10;
    for (int i = 0; i < slots; ++i) {
        const wxString& filename = doc.dspsetup[i].filename;
        if (!everySlot && filename.empty())
            continue;
        const wxString shown = filename.empty() ? _("[No Setup file choosen yet]") : htmlText(filename.AfterLast('\\'));
        html << wxString::Format("<tr><td width=\"15%%\" align=\"right\">%d</td><td width=\"50%%\">%s</td>"
                                 "<td width=\"15%%\">%s</td></tr>\n",
                                 i + 1, shown, i == doc.activedspsetup ? _("yes") : _("no"));
    }
    html << "</table>\n" << "</body></html>\n";
    return html;
}
