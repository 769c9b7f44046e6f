// Placeholder until module registration is part of setup: a module stays
// unregistered.
#include "pending_parts.h"

void SelfRegisterDll(const char*)
{
}
