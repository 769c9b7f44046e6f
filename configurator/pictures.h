// The compiled-in pictures of the menus, the tool bar, the setup lists and the
// power dialog.  Each call builds a new bitmap; an index that names no
// picture gives the null bitmap.
#pragma once

#include <wx/bitmap.h>

// 0 help page, 1 Open, 2 Save, 3 Upload, 4 Print Amp (menu), 5 Update,
// 6 Print Draft (and Print Amp on the tool bar); 16 by 15 pixels except the
// two arrows (3 and 5), which are 16 by 16.
wxBitmap ToolbarBitmapsFunc(unsigned int index);
// 0 a setup that is not active, 1 the active setup; 16 by 16.
wxBitmap ImageList2BitmapsFunc(unsigned int index);
// 0 and 1: round buttons, 16 by 16; not shown anywhere at present.
wxBitmap ImageListBitmapsFunc(unsigned int index);
// 0 the high-voltage sign of the power dialog (138 by 126), 1 a small warning
// sign (30 by 31).
wxBitmap DialogBitmapsFunc(unsigned int index);
