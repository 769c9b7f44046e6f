#include "setuplist.h"

#include <wx/msw/wrapcctl.h>

#include <algorithm>

namespace {

const wxColour kActiveRowColour(0, 192, 0);

// Counts a refresh in for as long as it lives.
class RefreshScope
{
public:
    explicit RefreshScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~RefreshScope() { --m_depth; }
    RefreshScope(const RefreshScope&) = delete;
    RefreshScope& operator=(const RefreshScope&) = delete;

private:
    int& m_depth;
};

} // namespace

CSetupList::CSetupList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxListCtrl(parent, id, pos, size, style)
{
    Bind(wxEVT_SIZE, &CSetupList::OnSize, this);
    // A refreshed list starts without selection, and only the row selected
    // again afterwards announces itself, as after clearing the list: the
    // selection events of a refresh are held back here.  The handler is bound
    // once, now; binding and unbinding one for each refresh would change the
    // list's handler table while one of its own events is being dispatched,
    // which the toolkit does not allow.
    for (const auto type : {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED, wxEVT_LIST_ITEM_FOCUSED})
        Bind(type, &CSetupList::OnSelectionEvent, this);
}

wxString CSetupList::rowText(int slot, const wxString& name)
{
    return wxString::Format("%2d %s", slot + 1, name);
}

int CSetupList::showRows(const std::vector<Row>& rows)
{
    const int savedRow = static_cast<int>(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    // Under Wine a report list repaints and redoes its scroll bars for every
    // row inserted (seconds for an amplifier of 300 setups), and most refreshes
    // change a few rows or none.  So the rows are rewritten in place, only
    // where they differ, with the list frozen.
    const RefreshScope refresh(m_refreshing);
    Freeze();
    if (GetColumnCount() == 0)
        InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, GetClientSize().x);
    forgetSelection();
    const long count = static_cast<long>(rows.size());
    for (long row = 0; row < count; ++row)
        writeRow(row, rows[row]);
    if (count == 0)
        DeleteAllItems();
    while (GetItemCount() > count)
        DeleteItem(GetItemCount() - 1);
    if (GetTopItem() > 0)
        EnsureVisible(0);
    Thaw();
    fitColumnToRows();
    return savedRow;
}

void CSetupList::reselectRow(int row)
{
    if (row < 0 || row >= GetItemCount())
        return;
    EnsureVisible(row);
    SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

bool CSetupList::scrollToSetup(int setup)
{
    long before = -1;
    long found = -1;
    for (long row = 0; row < GetItemCount(); ++row) {
        const long slot = static_cast<long>(GetItemData(row));
        if (slot == setup) {
            found = row;
            break;
        }
        if (slot < setup)
            before = row;
    }
    const long row = found != -1 ? found : (before != -1 ? before : 0);
    if (row < GetItemCount())
        EnsureVisible(row);
    if (found == -1)
        return false;
    SetItemState(found, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    return true;
}

void CSetupList::forgetSelection()
{
    for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        SetItemState(row, 0, wxLIST_STATE_SELECTED);
    const long focused = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    if (focused != -1)
        SetItemState(focused, 0, wxLIST_STATE_FOCUSED);
    // The toolkit has no call for the anchor of a range selection.
    ::SendMessageW(static_cast<HWND>(GetHWND()), LVM_SETSELECTIONMARK, 0, -1);
}

// The toolkit gives a row a text colour but cannot take it back: a row that
// must lose the active colour is made anew.
void CSetupList::writeRow(long row, const Row& shown)
{
    const int image = shown.active ? 1 : 0;
    bool fresh = row >= GetItemCount();
    if (!fresh && !shown.active && GetItemTextColour(row).IsOk()) {
        DeleteItem(row);
        fresh = true;
    }
    if (fresh) {
        InsertItem(row, shown.text, image);
        SetItemData(row, shown.slot);
        if (shown.active)
            SetItemTextColour(row, kActiveRowColour);
        return;
    }
    wxListItem item;
    item.SetId(row);
    item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE | wxLIST_MASK_DATA);
    GetItem(item);
    if (item.GetText() != shown.text)
        SetItemText(row, shown.text);
    if (item.GetImage() != image)
        SetItemImage(row, image);
    if (static_cast<long>(item.GetData()) != shown.slot)
        SetItemData(row, shown.slot);
    if (shown.active && GetItemTextColour(row) != kActiveRowColour)
        SetItemTextColour(row, kActiveRowColour);
}

// A refill of the cleared list leaves the column as wide as the client area,
// or, once the rows need the vertical scroll bar, as the list's size handling
// makes it when that bar appears.  The toolkit does not tell whether the bar
// is shown: the window style does.
void CSetupList::fitColumnToRows()
{
    if (::GetWindowLongW(static_cast<HWND>(GetHWND()), GWL_STYLE) & WS_VSCROLL) {
        wxSizeEvent resized(GetSize(), GetId());
        resized.SetEventObject(this);
        GetEventHandler()->ProcessEvent(resized);
    } else if (GetColumnWidth(0) != GetClientSize().x) {
        SetColumnWidth(0, GetClientSize().x);
    }
}

void CSetupList::OnSize(wxSizeEvent& event)
{
    // Passed on: the list control's own size handling runs as well.
    event.Skip();
    if (GetColumnCount() > 0)
        SetColumnWidth(0, std::max(0, GetClientSize().x - 5));
}

void CSetupList::OnSelectionEvent(wxListEvent& event)
{
    if (m_refreshing == 0)
        event.Skip();
}
