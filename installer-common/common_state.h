// Process-wide state that both setup and sweepout contain.  Declared here once;
// defined in common_state.cpp.
#pragma once

#include <windows.h>

// Set to 1 (never back to 0) whenever a replacement or deletion is left, wholly
// or partly, to the next restart of Windows.  setup offers the restart when it
// is set; sweepout sets it the same way but never reads it.
extern LONG RestartNeeded;
