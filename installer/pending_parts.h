// Steps of setup that the copy engine hands on: the registration of a module
// it installed and the extraction of a ZIP source.
#pragma once

#include "copy_engine.h"

// Registers a module through its DllRegisterServer export.
void SelfRegisterDll(const char* path);

// Installs the members of a ZIP archive into a folder; a CopyErrorCode.
int UnzipArchive(const char* archive, const char* targetFolder, CopyCallbackProc callback);
