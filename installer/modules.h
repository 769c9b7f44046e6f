// The module selection: SelectedModuleList (setup_state.h) filled from the
// chosen setup type and asked by the "$IFMODULE(" conditions and the copy phase.
#pragma once

#include <stddef.h>

// 1 when id is in SelectedModuleList (compared case-insensitively), 0
// otherwise or when the list is missing or empty.
int IsModuleSelected(const char* id);

// Fills SelectedModuleList from the "selectedmodules" key of the type's
// section (ids separated by ","; empty pieces skipped).  1 when the type's
// "special" value is "userdef" (any case): the user picks the modules.
int ReadSetupType(const char* typeSection);

// Empties SelectedModuleList, allocating it on first use.  0 when there is no
// memory for it.
int ClearModuleList();

// Appends the first `length` characters of id to SelectedModuleList, whose
// ids take `*used` bytes so far, growing the list as needed.  0 when the
// memory for it could not be had (the list is then unchanged, and the user
// has been told that the module selection is not whole).
int AddModuleId(size_t* used, const char* id, size_t length);
