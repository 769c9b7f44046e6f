#include "menus.h"

#include "ids.h"
#include "pictures.h"

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

namespace {

// An entry with a picture is a menu item object that gets its picture before
// it is appended (a native menu takes the picture only then).
void appendWithPicture(wxMenu* menu, int id, const wxString& label, const wxString& help, unsigned int picture)
{
    wxMenuItem* item = new wxMenuItem(menu, id, label, help);
    item->SetBitmap(ToolbarBitmapsFunc(picture));
    menu->Append(item);
}

} // namespace

wxMenuBar* Vanto1MenuBarFunc()
{
    wxMenuBar* bar = new wxMenuBar;

    // The text after the tab in a label is the entry's keyboard shortcut.
    wxMenu* file = new wxMenu;
    file->Append(ID_NEW, _("New"), _("Create new Configuration, reset to defaults."));
    appendWithPicture(file, ID_OPEN, _("Open\tCtrl-O"), _("Load amplifier Control file"), 1);
    appendWithPicture(file, ID_SAVE, _("Save\tCtrl-S"), _("Save amplifier configuration into the current file"), 2);
    file->Append(ID_SAVE_AS, _("Save As..."), _("Save amplifier configuration into a new file."));
    file->AppendSeparator();
    appendWithPicture(file, ID_PRINT_DRAFT, _("Print Draft"), _("Print current Draft"), 6);
    appendWithPicture(file, ID_PRINT_AMP, _("Print Amp\tCtrl-P"), _("Print current amplifier configuration"), 4);
    file->AppendSeparator();
    appendWithPicture(file, ID_UPLOAD, _("Upload\tCtrl-D"), _("Upload all settings to Amp"), 3);
    appendWithPicture(file, ID_UPDATE, _("Update\tCtrl-U"), _("Upload only modified settings to the AMP"), 5);
    file->AppendSeparator();
    file->Append(wxID_EXIT, _("Quit\tCtrl-Q"), "");
    bar->Append(file, _("File"));

    wxMenu* help = new wxMenu;
    help->Append(wxID_ABOUT, _("About"), "");
    bar->Append(help, _("Help"));
    return bar;
}

void Vanto1ToolBarFunc(wxToolBar* toolBar)
{
    toolBar->SetMargins(2, 2);
    // Short help is the tool tip, long help what the status bar shows while
    // the pointer is over the tool.
    toolBar->AddTool(ID_OPEN, _("Open"), ToolbarBitmapsFunc(1), wxNullBitmap, wxITEM_NORMAL,
                     _("Load amplifier control file"), "");
    toolBar->AddTool(ID_SAVE, _("Save"), ToolbarBitmapsFunc(2), wxNullBitmap, wxITEM_NORMAL,
                     "", _("Save amplifier configuration into the current file"));
    toolBar->AddSeparator();
    toolBar->AddTool(ID_PRINT_DRAFT, _("Print Draft"), ToolbarBitmapsFunc(6), wxNullBitmap, wxITEM_NORMAL,
                     _("Print the current configuration draft"), _("Print the current configuration draft"));
    toolBar->AddTool(ID_PRINT_AMP, _("Print Amp"), ToolbarBitmapsFunc(6), wxNullBitmap, wxITEM_NORMAL,
                     _("Print current amplifier configuration"), _("Print current amplifier configuration"));
    toolBar->AddSeparator();
    toolBar->AddTool(ID_UPLOAD, _("Upload"), ToolbarBitmapsFunc(3), wxNullBitmap, wxITEM_NORMAL,
                     _("Upload all settings to Amp"), "");
    toolBar->AddTool(ID_UPDATE, _("Update"), ToolbarBitmapsFunc(5), wxNullBitmap, wxITEM_NORMAL,
                     _("Upload only modified settings to the AMP"), "");
    toolBar->Realize();
}
