// The registration of a module that setup installed.
#pragma once

#include "copy_engine.h"

// Registers a module through its DllRegisterServer export.
void SelfRegisterDll(const char* path);
