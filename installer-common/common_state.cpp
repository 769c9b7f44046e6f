/*
 * Defines the one RestartNeeded flag, starting at 0.
 */
#include "common_state.h"

LONG RestartNeeded = 0;
