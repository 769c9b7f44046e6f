// What lnkinfo (an independent reader of shortcut files, a Linux program)
// says of a shortcut, for tests that check the shortcuts setup writes.
#pragma once

#include <string>

#include "win_temp_dir.h"

// lnkinfo's whole output for the shortcut file `link` (its texts in UTF-8),
// made through a file in `scratch`.
std::string LinkInfo(const std::string& link, const WinTempDir& scratch);

// Its lines "<name> : <value>" as "name=value" lines, for the local path, the
// working directory, the arguments, the icon location and index and the
// description, those present in that order.
std::string LinkFields(const std::string& link, const WinTempDir& scratch);
