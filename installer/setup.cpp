// setup's entry point.
#include <windows.h>

#include "sequence.h"

// Hands the whole installation to RunSetup; its result becomes setup's exit code.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandTail, int showCommand) {
    return RunSetup(instance, previousInstance, commandTail, showCommand);
}
