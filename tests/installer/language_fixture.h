// The English language driver, loaded as a data file as setup loads it.
#pragma once

#include <windows.h>

inline HMODULE LoadEnglishDriver()
{
    return LoadLibraryExA(QV_LANGUAGE_DRIVER, NULL, LOAD_LIBRARY_AS_DATAFILE);
}
