// Steps of setup that the copy engine hands on: the registration of a module
// it installed (and the extraction of a ZIP source, zip_sources.h).
#pragma once

#include "copy_engine.h"
#include "zip_sources.h"

// Registers a module through its DllRegisterServer export.
void SelfRegisterDll(const char* path);
