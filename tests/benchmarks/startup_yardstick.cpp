// The yardsticks of the start-up benchmark: a frame that holds the panel's two
// layouts in a scrolled window, sized to them once and shown ("layouts"), or
// a bare frame that is only shown ("bare").
#include "panellayouts.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

namespace {

class YardstickApp : public wxApp
{
public:
    bool OnInit() override
    {
        const bool layouts = argc > 1 && wxString(argv[1]) == "layouts";
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Yardstick", wxDefaultPosition, wxSize(1024, 768));
        if (layouts) {
            wxScrolledWindow* panel = new wxScrolledWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                           wxHSCROLL | wxVSCROLL);
            wxBoxSizer* vertical = new wxBoxSizer(wxVERTICAL);
            wxBoxSizer* faces = new wxBoxSizer(wxHORIZONTAL);
            vertical->Add(faces, 1, wxGROW, 5);
            faces->Add(DocumentPanelFunc(panel, false, false), 1, wxGROW, 5);
            faces->Add(LivePanelFunc(panel, false, false), 1, wxGROW, 5);
            panel->SetSizer(vertical);
            panel->SetScrollRate(20, 20);
            // Sized once: the frame lays its panel out when it gets its size.
            frame->SetClientSize(vertical->GetMinSize());
        }
        frame->Show(true);
        SetTopWindow(frame);
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(YardstickApp);
