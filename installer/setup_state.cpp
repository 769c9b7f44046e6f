/*
 * Defines the state that setup_state.h declares; the arrays start zeroed, so TargetFolder starts
 * empty, and handles and pointers start NULL.
 */
#include "setup_state.h"

char SourceFolder[TEXT_BUFFER_SIZE];
char TargetFolder[TEXT_BUFFER_SIZE];
HMODULE LanguageDriver = NULL;
HWND MainWindow = NULL;
char HelpFile[TEXT_BUFFER_SIZE];
int HelpAvailable = 0;
char AppName[TEXT_BUFFER_SIZE];
char SelectedTypeSection[TEXT_BUFFER_SIZE];
LONG AbortFlag = 0;
DWORD CurrentFileFlags = 0;
InfScript CurrentScript = NULL;
char* SelectedModuleList = NULL;
char* LogBuffer = NULL;
