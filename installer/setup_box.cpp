#include "setup_box.h"

#include "ui.h"

static SetupBoxHook BoxHook = NULL;

int SetupBox(HWND owner, const char* text, const char* caption, UINT type)
{
    ShowWaitingProgressStatus();  // the progress dialog behind it shows where the work stands
    if (BoxHook)
        return BoxHook(owner, text, caption, type);
    return MessageBoxA(owner, text, caption, type);
}

SetupBoxHook SetSetupBoxHook(SetupBoxHook hook)
{
    SetupBoxHook previous = BoxHook;
    BoxHook = hook;
    return previous;
}
