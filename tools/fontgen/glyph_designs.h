// The glyph designs: each glyph described once as a path program.
//
// Coordinates are large-face design pixels: the cell is 12 wide and 23 tall,
// x to the right, y downward, digits and capitals standing on y = 17 with
// their tops at y = 3. Each face maps the design through its own affine map
// (see fontgen.cpp) and strokes it at its own weight, so the two faces are
// one design drawn at two sizes.
//
// Program operations (numbers in design pixels, angles in degrees from +x
// toward +y):
//   M x y                  start a subpath at (x, y)
//   L x y                  straight line to (x, y) (starts a subpath if none)
//   A cx cy rx ry a0 a1    elliptic arc from angle a0 to a1, joined to the
//                          current point by a line (starts a subpath if none)
//   Z                      close the subpath;  |  end it open
//   D cx cy r              filled disc (dots)
//   W w                    stroke weight of the following subpaths (1 = face weight)
//   BUTT ROUND SQUARE      end caps of the following subpaths (BUTT at first)
//   MJ RJ                  mitred or round corners of the following subpaths
// Strokes of weight 1 are 2 pixels wide in the large face (1 pixel in the
// small face). Vertical stems are centred on whole-pixel x and horizontal
// bars on whole-pixel y, so both edges of a stem fall on pixel boundaries in
// the large face and stay crisp when it is enlarged; curves and diagonals
// carry the antialiasing. Strokes that must end flat on the baseline, the
// cap line or a cell edge run past it and are cut by the glyph's ink rows
// or the cell.
#pragma once

namespace vantrel::fontgen {

struct GlyphDesign {
    char character;       // glyph character
    const char* program;  // path program, empty for the blank
};

inline constexpr GlyphDesign kGlyphDesigns[] = {
    {' ', ""},
    // Digits.
    {'0', "M 2 8.5 A 6 8.5 4 4.5 180 360 L 10 11.5 A 6 11.5 4 4.5 0 180 Z | M 8.6 6.8 L 3.4 13.2"},
    {'1', "M 7 3 L 7 17 | M 1.2 7 L 7 3.9 | M 2 16 L 10.9 16"},
    {'2', "M 3 7.8 A 6 7.5 3 3.5 185 380 L 2.4 16 L 10.9 16"},
    {'3',
     "M 2 4 L 6.5 4 A 6.5 7 2.5 3 270 450 L 4.5 10 | M 6.5 10 A 6.5 13 2.5 3 270 450 L 1.5 16"},
    {'4', "M 8 3 L 8 17 | M 0.5 12 L 11.5 12 | M 1.4 12.4 L 8 3.6"},
    {'5', "M 10 4 L 3 4 L 3 10 L 6.5 10 A 6.5 13 2.5 3 270 450 L 1.5 16"},
    {'6', "M 11 4 L 8 4 A 8 10 6 6 270 180 L 2 13 | M 2 13 A 6 13 4 3 180 540 Z"},
    {'7', "M 1 4 L 10 4 L 3.3 18"},
    {'8', "M 6 4 A 6 6.8 3 2.8 270 630 Z | M 6 10 A 6 13 3.6 3 270 630 Z"},
    {'9', "M 10 7 A 6 7 4 3 0 360 Z | M 10 7 L 10 10 A 4 10 6 6 0 90 L 1 16"},
    // Capitals.
    {'A', "M 0 18.5 L 5.5 3 L 6.5 3 L 12 18.5 | M 2 12 L 10 12"},
    {'B',
     "M 3 3 L 3 17 | M 3 4 L 6.5 4 A 6.5 7 3 3 270 450 L 3 10 | M 6.5 10 L 7 10 A 7 13 3.2 3 270 "
     "450 L 3 16"},
    {'C', "M 10.6 4 L 6 4 A 6 8 4 4 270 180 L 2 12 A 6 12 4 4 180 90 L 10.6 16"},
    {'D', "M 2 3 L 2 17 | M 2 4 L 6 4 A 6 8 4 4 270 360 L 10 12 A 6 12 4 4 0 90 L 2 16"},
    {'E', "M 10.4 4 L 3 4 L 3 16 L 10.4 16 | M 3 10 L 9.8 10"},
    {'F', "M 10.4 4 L 3 4 L 3 17 | M 3 10 L 9.8 10"},
    {'G', "M 11 4 L 6 4 A 6 8 4 4 270 180 L 2 12 A 6 12 4 4 180 90 L 10 16 L 10 10 L 6.5 10"},
    {'H', "M 2 3 L 2 17 | M 10 3 L 10 17 | M 2 10 L 10 10"},
    {'I', "M 2 4 L 10 4 | M 2 16 L 10 16 | M 6 3 L 6 17"},
    {'J', "M 2 4 L 9 4 | M 8 3 L 8 12 A 5 12 3 4 0 165"},
    {'K', "M 3 3 L 3 17 | M 10.4 2 L 3.5 10.6 | M 5 9.4 L 10.6 18"},
    {'L', "M 3 3 L 3 16 L 11 16"},
    {'M', "M 2 3 L 2 17 | M 10 3 L 10 17 | M 2.4 4 L 6 12 L 9.6 4"},
    {'N', "M 2 3 L 2 17 | M 10 3 L 10 17 | M 2.3 3 L 9.7 17"},
    {'O', "M 2 8.5 A 6 8.5 4 4.5 180 360 L 10 11.5 A 6 11.5 4 4.5 0 180 Z"},
    {'P', "M 3 3 L 3 17 | M 3 4 L 6.5 4 A 6.5 7 3.5 3 270 450 L 3 10"},
    {'Q',
     "M 2 8.5 A 6 8.5 4 4.5 180 360 L 10 11.5 A 6 11.5 4 4.5 0 180 Z | M 7 15 A 11 16 4 4 180 90 L "
     "12 20"},
    {'R', "M 3 3 L 3 17 | M 3 4 L 6 4 A 6 7 3 3 270 450 L 3 10 | M 6 10 L 10.5 17.5"},
    {'S', "M 10.5 4 L 6 4 A 6 7 3.2 3 270 90 A 6 13 3.5 3 -90 90 L 1.5 16"},
    {'T', "M 1 4 L 11 4 | M 6 3 L 6 17"},
    {'U', "M 2 3 L 2 12 A 6 12 4 4 180 0 L 10 3"},
    {'V', "M 0.8 2 L 6 18.5 L 11.2 2"},
    {'W', "M 1.2 3 L 2.6 17 L 6 8 L 9.4 17 L 10.8 3"},
    {'X', "M 0.6 2.4 L 11.4 17.6 | M 11.4 2.4 L 0.6 17.6"},
    {'Y', "M 0.6 2.4 L 6 10 L 11.4 2.4 | M 6 9.5 L 6 17"},
    {'Z', "M 1 4 L 10.6 4 L 1.4 16 L 11 16"},
    // Punctuation and signs.
    {'.', "D 6 15.5 1.8"},
    {':', "D 6 7.5 1.8 D 6 15.5 1.8"},
    {'x', "M 1 5.4 L 11 17.6 | M 11 5.4 L 1 17.6"},
    {'%', "M 5 5 A 3 5 2 2.2 0 360 Z | M 11 13.8 A 9 13.8 2 2.2 0 360 Z | M 11.2 1.6 L 0.8 17.4"},
    {'#', "M 5.2 2.6 L 2.8 17.4 | M 9.2 2.6 L 6.8 17.4 | M 0.5 8 L 11.5 8 | M 0.5 12 L 11.5 12"},
    {'+', "M 6 6 L 6 16 | M 0.8 11 L 11.2 11"},
    {'-', "M 2.6 11 L 9.4 11"},
    {'(', "M 9 1 A 11.1 11 6.9 10.5 252 108"},
    {')', "M 3 1 A 0.9 11 6.9 10.5 -72 72"},
    {',', "D 6 15.5 1.8 | W 0.8 M 7.1 15.5 L 7.1 17 L 5 19.4"},
};

}  // namespace vantrel::fontgen
