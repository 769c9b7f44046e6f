// The wizard pages of setup (target folder, terms of use, setup type,
// modules), the copy-error and insert-disk dialogs (ui.h), and the layout that
// the script applies to every dialog of setup.
//
// Page results: 1 Next, 2 Cancel, 9 Back; the target page ends with 1 or 0.
#pragma once

#include <windows.h>

#include <stddef.h>

enum { PageNext = 1, PageCancel = 2, PageBack = 9 };

// Applies the script to a dialog: script-key texts replaced, the layout
// section named by the first child's text (size, moved and added controls),
// the place from "dialogdeu.windowpos", the wizard picture in control 1007.
// Every dialog procedure of setup calls it while handling WM_INITDIALOG.
void LayoutDialog(HWND dialog);

// Replaces every text of the form section "." key in the window and all its
// descendants by the script's value, when the key exists.
void TranslateWindowTexts(HWND window);

// The shell's folder chooser; 1 with the chosen folder in path (260
// characters), 0 when nothing was chosen.
int BrowseForFolder(HWND owner, int network, char* path);

// 1 when "data.noupdate" names a file that exists in the target folder, so the
// installation must not go there.
int IsUpdateForbidden(const char* targetFolder);

// Page 11 of the language driver; ends with 1 (TargetFolder set) or 0.
INT_PTR CALLBACK TargetDirDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Page 24325 of setup's own resources with the text of `file` (opened by its
// name in the working folder) under the heading `title`.
int ShowTermsOfUse(HWND owner, const char* file, const char* title);
INT_PTR CALLBACK TermsOfUseDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Page 24326 of setup's own resources when the script has a section "Types";
// otherwise 1 at once.  Next writes the chosen type's section name into
// `section` (260 characters).
int ChooseSetupType(HWND owner, char* section);
INT_PTR CALLBACK SetupTypeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void InitTypeList(HWND dialog);
int GetSelectedType(HWND list, char* section);
void ShowTypeDescription(HWND dialog, HWND list);

// Page 24324 of the language driver: one check box per module line.
INT_PTR CALLBACK ModulesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
