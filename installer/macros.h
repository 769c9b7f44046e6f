// Folder macros and disk-id prefixes of script values.
//
//   $(WinPath), $(Windows)   the Windows folder
//   $(SYSTEM32), $(SYSTEM)   the system folder
//   $(SYSTEM16)              NT family: Windows folder + "\SYSTEM"; 9x: system folder
//   $(APPPATH)               the target folder
//   $(programfiles)          ProgramFilesDir of the Windows version key
//   $(commonfiles)           CommonFilesDir of that key (created when missing)
//   $(commonfiles64)         the 64-bit common files folder, else the target folder
//   <disk id>:rest           the disk's source folder with rest appended
// Macros are compared without case and recognised at any position.
#pragma once

#include <stddef.h>

// Writes the expansion of source into destination (destinationSize bytes).
// 1 when it fit; 0 when it had to be cut (destination is still terminated).
int ExpandMacros(const char* source, char* destination, size_t destinationSize);

// ExpandMacros with its two text arguments in the opposite order.
int ExpandMacrosTo(char* destination, size_t destinationSize, const char* source);
