#include "setup_box.h"

static SetupBoxHook BoxHook = NULL;

int SetupBox(HWND owner, const char* text, const char* caption, UINT type)
{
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
