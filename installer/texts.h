// setup's texts by number from the language driver's string table.
#pragma once

#include <windows.h>

enum { TEXT_MAX_LENGTH = 255 };

// String id of LanguageDriver, at most 255 characters, into buffer (256
// bytes); with buffer NULL into one shared buffer, overwritten by the next
// such call.  An id the driver lacks gives an empty text.
char* LoadText(UINT id, char* buffer);
