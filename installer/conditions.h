// Condition prefixes of script lines and the small system tests behind them.
//
// A line may begin with "$NOT" (negates every condition that follows on that
// line) and one or more of: "$IFINI(file,section,key,suffix[,date])",
// "$IFMODULE(id)", "$IFNOTMODULE(id)", "$IFOS(WINNT)", "$IFOS(WIN95)",
// "$IFOS(WIN64)", "$IFADMIN", "$IFVIEWER(.ext)" (all case-insensitive).  The
// line exists for the script lookups only while all its conditions hold.  An
// unknown or unclosed "$IF" condition counts as failed and hides its line.
#pragma once

#include "inf_script.h"

#include <stddef.h>
#include <windows.h>

// The text of the first line, from line on, whose conditions all hold,
// positioned after its prefixes; NULL when the section ends first or when the
// line that holds consists of conditions only.
InfLine EvaluateConditions(InfLine line);

// Reads a string value into output (outputSize bytes).  The key can't be
// opened: its error code, output empty.  The value missing, not REG_SZ or too
// long for output: the default (empty when NULL), result 0.
LONG ReadRegistryString(HKEY root, const char* subkey, const char* valueName,
                        char* output, size_t outputSize, const char* def);

// 1 if "<Windows folder>\SysWOW64\regsvr32.exe" exists.
int IsWindows64();

// 1 if a probe file of a new, unpredictable name ("WindowsIsSilly" and random
// digits) can be created in the folder; it is deleted again on closing.
int IsDirectoryWritable(const char* folder);

// 1 on Windows 95/98/ME; on the NT family 1 when the service control manager
// grants read, write and execute access.
int IsAdministrator();

// 1 if a program is registered to open files of the extension (".txt") and
// that program file exists.
int IsViewerRegistered(const char* extension);

// 1 with the 64-bit common files folder in output.
int GetCommonFiles64Folder(char* output, size_t size);
