// The module selection: SelectedModuleList (setup_state.h) filled from the
// chosen setup type and asked by the "$IFMODULE(" conditions and the copy phase.
#pragma once

// 1 when id is in SelectedModuleList (compared case-insensitively), 0
// otherwise or when the list is missing or empty.
int IsModuleSelected(const char* id);

// Fills SelectedModuleList from the "selectedmodules" key of the type's
// section (ids separated by ","; empty pieces skipped).  1 when the type's
// "special" value is "userdef" (any case): the user picks the modules.
int ReadSetupType(const char* typeSection);
