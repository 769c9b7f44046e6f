// The program's entry point: the toolkit's WinMain creates the application
// object through the factory that this macro registers.
#include "app.h"

wxIMPLEMENT_APP(CApp);
