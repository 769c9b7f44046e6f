// The setup list of either face of the panel: a report-view list of one
// column without header, one row per DSP setup slot shown, "NN name" with the
// slot counted from 1, the slot number as the row's data, and the active
// slot's row green with the second picture of the list's image list.  The
// face layouts create it with its fixed identifier; the panel fills it.
#pragma once

#include <wx/listctrl.h>

#include <vector>

class CSetupList : public wxListCtrl
{
public:
    CSetupList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

    // What one row shows.
    struct Row
    {
        int slot;
        wxString text;
        bool active;
    };

    // The text of a slot's row: its number from 1, right-aligned in two
    // places, and the name.
    static wxString rowText(int slot, const wxString& name);

    // Shows `rows`, in this order, and leaves the list as a cleared and
    // refilled one would be: nothing selected or focused, scrolled to the
    // top, its column as wide as the client area.  Gives the first row that
    // was selected before (-1 for none).  No selection event leaves the list
    // while it runs.
    int showRows(const std::vector<Row>& rows);
    // Selects and focuses `row` (one a refresh remembered) and scrolls to it,
    // when the list has it.
    void reselectRow(int row);
    // Scrolls to the row of `setup` (or the nearest row before it); true
    // when the row was found and selected.
    bool scrollToSetup(int setup);

private:
    // No row selected or focused, and no anchor for a range selection.
    void forgetSelection();
    // Makes `row` show `shown`, touching only what differs.
    void writeRow(long row, const Row& shown);
    // The column as a refill of the cleared list leaves it.
    void fitColumnToRows();

    void OnSize(wxSizeEvent& event);
    void OnSelectionEvent(wxListEvent& event);

    // How many refreshes are running (a refresh may run inside another's
    // event); selection events are held while it is above 0.
    int m_refreshing = 0;
};
