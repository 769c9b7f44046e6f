#include "pictures.h"

#include <wx/colour.h>
#include <wx/image.h>

namespace {

#include "picturedata.inc"

// A picture stored as width x height pixels of 3 bytes (red, green, blue), row
// by row.  The image wraps the constant array without copying it: the image
// only reads it, and the array outlives the image.  Where a mask colour is
// given, every pixel of exactly that colour is transparent.
wxBitmap rawBitmap(const unsigned char* rgb, int width, int height, const wxColour& mask = wxNullColour)
{
    wxImage image(width, height, const_cast<unsigned char*>(rgb), true);
    if (mask.IsOk())
        image.SetMaskColour(mask.Red(), mask.Green(), mask.Blue());
    return wxBitmap(image);
}

} // namespace

wxBitmap ToolbarBitmapsFunc(unsigned int index)
{
    switch (index) {
    case 0: return rawBitmap(toolbar0_rgb, 16, 15);
    case 1: return rawBitmap(toolbar1_rgb, 16, 15);
    case 2: return wxBitmap(toolbar2_xpm);
    case 3: return rawBitmap(toolbar3_rgb, 16, 16, wxColour(246, 244, 241));
    case 4: return rawBitmap(toolbar4_rgb, 16, 15);
    case 5: return wxBitmap(toolbar5_xpm);
    case 6: return rawBitmap(toolbar6_rgb, 16, 15);
    default: return wxNullBitmap;
    }
}

wxBitmap ImageList2BitmapsFunc(unsigned int index)
{
    switch (index) {
    case 0: return wxBitmap(imagelist2_0_xpm);
    case 1: return wxBitmap(imagelist2_1_xpm);
    default: return wxNullBitmap;
    }
}

wxBitmap ImageListBitmapsFunc(unsigned int index)
{
    switch (index) {
    case 0: return rawBitmap(imagelist0_rgb, 16, 16);
    case 1: return rawBitmap(imagelist1_rgb, 16, 16);
    default: return wxNullBitmap;
    }
}

wxBitmap DialogBitmapsFunc(unsigned int index)
{
    switch (index) {
    case 0: return wxBitmap(dialog0_xpm);
    case 1: return rawBitmap(dialog1_rgb, 30, 31, wxColour(1, 0, 0));
    default: return wxNullBitmap;
    }
}
