// The compiled-in pictures: sizes, transparency, and the null bitmap for an
// index that names no picture.
#include "pictures.h"

#include "gui_test.h"

#include <wx/image.h>

namespace {

using PictureFunc = wxBitmap (*)(unsigned int);

// One row of the catalogue: the function that makes the picture, its index, the size it must have,
// and whether its corners are transparent.
struct Picture
{
    const char* name;
    PictureFunc func;
    unsigned int index;
    int width, height;
    bool transparent;  // the corners show what lies beneath
};

const Picture kPictures[] = {
    {"ToolbarBitmapsFunc", ToolbarBitmapsFunc, 0, 16, 15, false},
    {"ToolbarBitmapsFunc", ToolbarBitmapsFunc, 1, 16, 15, false},
    {"ToolbarBitmapsFunc", ToolbarBitmapsFunc, 2, 16, 15, false},
    {"ToolbarBitmapsFunc", ToolbarBitmapsFunc, 3, 16, 16, true},
    {"ToolbarBitmapsFunc", ToolbarBitmapsFunc, 4, 16, 15, false},
    {"ToolbarBitmapsFunc", ToolbarBitmapsFunc, 5, 16, 16, true},
    {"ToolbarBitmapsFunc", ToolbarBitmapsFunc, 6, 16, 15, false},
    {"ImageList2BitmapsFunc", ImageList2BitmapsFunc, 0, 16, 16, false},
    {"ImageList2BitmapsFunc", ImageList2BitmapsFunc, 1, 16, 16, false},
    {"ImageListBitmapsFunc", ImageListBitmapsFunc, 0, 16, 16, false},
    {"ImageListBitmapsFunc", ImageListBitmapsFunc, 1, 16, 16, false},
    {"DialogBitmapsFunc", DialogBitmapsFunc, 0, 138, 126, true},
    {"DialogBitmapsFunc", DialogBitmapsFunc, 1, 30, 31, true},
};

class Pictures : public GuiTest {};

TEST_F(Pictures, EachHasItsSizeAndTransparency)
{
    for (const Picture& p : kPictures) {
        // Each failure names the picture it comes from, such as "ToolbarBitmapsFunc(3)".
        SCOPED_TRACE(wxString::Format("%s(%u)", p.name, p.index).ToStdString());
        const wxBitmap bitmap = p.func(p.index);
        ASSERT_TRUE(bitmap.IsOk());
        EXPECT_EQ(bitmap.GetSize(), wxSize(p.width, p.height));
        const wxImage image = bitmap.ConvertToImage();
        // The last column and row: a 16 by 15 picture has its corners at (0,0), (15,0), (0,14) and
        // (15,14).
        const int w = p.width - 1, h = p.height - 1;
        for (const wxPoint corner : {wxPoint(0, 0), wxPoint(w, 0), wxPoint(0, h), wxPoint(w, h)})
            EXPECT_EQ(image.IsTransparent(corner.x, corner.y), p.transparent) << corner.x << "," << corner.y;
        // The middle of every picture is drawn.
        EXPECT_FALSE(image.IsTransparent(p.width / 2, p.height / 2 + 1));
    }
}

TEST_F(Pictures, PlainGreyBackgroundIsPartOfThePicture)
{
    // Index 1 has no mask and no alpha, so its grey at (0,14), the bottom-left corner of a 16 by
    // 15 picture, is drawn rather than seen through.
    const wxImage open = ToolbarBitmapsFunc(1).ConvertToImage();
    EXPECT_FALSE(open.HasMask());
    EXPECT_FALSE(open.HasAlpha());
    EXPECT_EQ(wxColour(open.GetRed(0, 14), open.GetGreen(0, 14), open.GetBlue(0, 14)), wxColour(192, 192, 192));
}

TEST_F(Pictures, IndexBeyondTheCatalogueIsTheNullBitmap)
{
    struct Case { const char* name; PictureFunc func; unsigned int index; };
    // Each index is one past the last index the catalogue table lists for that function, plus the
    // largest unsigned value for ToolbarBitmapsFunc.
    const Case kCases[] = {
        {"ToolbarBitmapsFunc", ToolbarBitmapsFunc, 7},
        {"ToolbarBitmapsFunc", ToolbarBitmapsFunc, 0xFFFFFFFFu},
        {"ImageList2BitmapsFunc", ImageList2BitmapsFunc, 2},
        {"ImageListBitmapsFunc", ImageListBitmapsFunc, 2},
        {"DialogBitmapsFunc", DialogBitmapsFunc, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(wxString::Format("%s(%u)", c.name, c.index).ToStdString());
        // A bitmap that is not OK is the null bitmap these indices must give.
        EXPECT_FALSE(c.func(c.index).IsOk());
    }
}

} // namespace
