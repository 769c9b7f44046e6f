// The main window's menu bar and tool bar, built from the fixed command
// identifiers; the main window binds the commands to its handlers.
#pragma once

class wxMenuBar;
class wxToolBar;

// A new menu bar with the File and Help menus; the caller owns it.
wxMenuBar* Vanto1MenuBarFunc();
// Fills the tool bar with its tools and realizes it.
void Vanto1ToolBarFunc(wxToolBar* toolBar);
