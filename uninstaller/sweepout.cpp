// sweepout: reads the removal log of one installation and undoes it.
//   sweepout              the log "morlin.log" beside the program, run from a
//                         temporary copy so that the program's own file can go
//   sweepout -<log>       the same for the given log (in place when the copy
//                         cannot be started)
//   sweepout <log>        the uninstallation itself, in this process
#include <windows.h>

#include "flow.h"
#include "sweepout_state.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR tail, int) {
    ProgramInstance = instance;
    RunCommandLine(tail ? tail : "");
    return 0;
}
