// The file names of the Windows and system folders, read once per run.  The
// copy engine asks for every file it installs whether a file of that name
// lies there (where the version installation would find an older copy), and
// Wine answers a name that is missing by reading the whole folder each time.
#pragma once

// 1 when the Windows or the system folder may hold a file of this name (long
// or short form, any case); also 1 when the folders could not be listed.
int IsInWindowsFolders(const char* name);

// Forgets the names read, so that the next question reads the folders again:
// for a new installation, and once a file may have gone into one of them.
void ForgetWindowsFolders();
