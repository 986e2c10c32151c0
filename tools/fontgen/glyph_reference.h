// Reference data of the font: the band drawing of the small face, the exact
// coverage of four small glyphs and the ink rows of every glyph in both faces.
// The generator fits the analytic small face to it and the font tests check
// the committed tables against it.
//
// Band drawing: one 6 x 12 cell per glyph between vertical bars, all 12 rows
// shown, at five coverage bands: blank = 0, "." = 1..63, ":" = 64..127,
// "+" = 128..191, "*" = 192..255. The first line of each block names its
// glyphs ("space" is the blank).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel::fontgen {

inline constexpr const char* kSmallBandDrawing =
    R"DRAWING(|space |  0   |  1   |  2   |  3   |  4   |  5   |  6   |  7   |  8   |  9   |  A   |
|      |      |      |      |      |      |      |      |      |      |      |      |
|      |      |      |      |      |      |      |      |      |      |      |      |
|      | :**: |.:**  | :**: | ***: |  .*+ | **** | .+** |:****:| :**+.|.+**: |  +*  |
|      |.*..*.|.+:*  |.+..* |  .:* | .*++ | *    | *:.  |   .*.|.*..*.|:*..*.| .++. |
|      |:+ :*:|  :*  |   .* |  .:+ | +::+ | *    |.+    |   :+ |.*:.*.|:+..*:| :::+ |
|      |++++++|  :*  |   +: | :**: |:+ :+ | ***: |:++*+.|  .*. | :**: |.+*++:| +..* |
|      |:*: ::|  :*  |  ++. |  ..*.|******|  ..*.|:*..+:|  :+  |.*.:*.|    *.|.****.|
|      |.*..*.|  :*  |.++   |  ..*.|   :+ |  ..*.|.*..+:| .*.  |:*..+:| ..+* |::  :+|
|      | :**: |.****:|.****:|.***: |   :+ |.***: | :**+.| :+   |.+**+.|.**+. |*.  .*|
|      |      |      |      |      |      |      |      |      |      |      |      |
|      |      |      |      |      |      |      |      |      |      |      |      |
|      |      |      |      |      |      |      |      |      |      |      |      |

|  B   |  C   |  D   |  E   |  F   |  G   |  H   |  I   |  J   |  K   |  L   |  M   |
|      |      |      |      |      |      |      |      |      |      |      |      |
|      |      |      |      |      |      |      |      |      |      |      |      |
|.***+ | .***:|:***: | ****.| ****.| .***:|:+  +:|.****.| ***+ |.* .*.| *.   |:*  *:|
|.* .*.|.*:.  |:+..*.| *.   | *.   |.*:.  |:+  +:|  :+  |   :+ |.* +: | *.   |:*..++|
|.* .*.|:+    |:+  :+| *.   | *.   |:+    |:+  +:|  :+  |   :+ |.*:+  | *.   |+::::+|
|.***+.|:+    |:+  :+| **** | **** |+: **:|:****:|  :+  |   :+ |.**.  | *.   |+:++.+|
|.* .*:|:+    |:+  ++| *.   | *.   |++  +:|:+  +:|  :+  |   :+ |.*:+  | *.   |+.+:.+|
|.* .*:|.*:.  |:+.:*.| *.   | *.   |.*:.+:|:+  +:|  :+  |.+.++ |.*.+: | *.   |+.  .+|
|.***+.| :***:|:***: | ****.| *.   | :***:|:+  +:|.****.| +**. |.* .*.| ****:|+.  .*|
|      |      |      |      |      |      |      |      |      |      |      |      |
|      |      |      |      |      |      |      |      |      |      |      |      |
|      |      |      |      |      |      |      |      |      |      |      |      |

|  N   |  O   |  P   |  Q   |  R   |  S   |  T   |  U   |  V   |  W   |  X   |  Y   |
|      |      |      |      |      |      |      |      |      |      |      |      |
|      |      |      |      |      |      |      |      |      |      |      |      |
|:*. ::| :**+.|.***+.| :**+.|.***: | :*** |+****+|:+  ::|*:  .*|+.  .*|:+  +:|+:  :+|
|:*+ ::|.*..*:|.* .*:|.*..*:|.* .*.|.*.   |  :+  |:+  ::|:+  :+|+.  .+|.*::*.|.*..*.|
|:+*.::|+:  :+|.* .*:|+:  :+|.*..*.|.*:   |  :+  |:+  ::|.*. *.|+:::.+| .**. | :++: |
|:+::::|+:  :+|.***: |+:  :+|.***. | .+*: |  :+  |:+  ::| *..* |+:++.+|  +*  | .**. |
|:+.*::|+:  :+|.*    |+:  :+|.*.+: |   .*.|  :+  |:+  +:| :+:: |::++:+| :**: |  :+  |
|:+ +*:|:*..*:|.*    |:*..*:|.* .*.|  ..*:|  :+  |:*..*:| .**. |:+::+:|.*::*.|  :+  |
|:+ .*:|.+**: |.*    |.+**: |.*  +:|:***+ |  :+  |.+**+ |  **  |:*..*:|++  ++|  :+  |
|      |      |      |  :+. |      |      |      |      |      |      |      |      |
|      |      |      |  .+**|      |      |      |      |      |      |      |      |
|      |      |      |      |      |      |      |      |      |      |      |      |

|  Z   |  .   |  :   |  x   |  %   |  #   |  +   |  -   |  (   |  )   |  ,   |
|      |      |      |      |      |      |      |      |      |      |      |
|      |      |      |      |:*+ :+|      |      |      |   :: | ::   |      |
|:****:|      |      |      |*.*.*.| .+.* |      |      |  .*. | .*:  |      |
|   .+ |      |  ++  |.*..*:|:*++: | :+.+ |  ::  |      |  *.  |  .*  |      |
|   +. |      |  ++  | ++:+ |  .+. |+*****|  ::  |      | .*   |   *. |      |
|  ::  |      |      | .**. |  +.  | :::: |+****+|      | :+   |   +: |      |
| .+.  |      |      | .**. | :++*:|*****+|  ::  | +**+ | :+   |   +: |      |
| +.   |  ++  |  ++  | +::+ |.*.*.*| +.+: |  ::  |      | .*   |   *. |  ++  |
|:****:|  ++  |  ++  |:*. *:|+: +*:| *.+. |      |      |  *.  |  .*  |  ++  |
|      |      |      |      |      |      |      |      |  .*. | .*.  |  +.  |
|      |      |      |      |      |      |      |      |   :: | ::   |      |
|      |      |      |      |      |      |      |      |      |      |      |
)DRAWING";

// Coverage range of one band character of the drawing; false for any other
// character.
inline constexpr bool BandRange(char band, int& low, int& high) {
    switch (band) {
        case ' ':
            low = 0;
            high = 0;
            return true;
        case '.':
            low = 1;
            high = 63;
            return true;
        case ':':
            low = 64;
            high = 127;
            return true;
        case '+':
            low = 128;
            high = 191;
            return true;
        case '*':
            low = 192;
            high = 255;
            return true;
        default:
            return false;
    }
}

// Band characters (72, row by row) of one glyph of the drawing. False when
// the drawing has no cell named after the character.
inline bool SmallBands(char character, char bands[72]) {
    const std::string_view drawing(kSmallBandDrawing);
    std::size_t pos = 0;
    while (pos < drawing.size()) {
        // A block: its header line, then 12 rows.
        std::size_t lineEnd = drawing.find('\n', pos);
        if (lineEnd == std::string_view::npos) lineEnd = drawing.size();
        const std::string_view header = drawing.substr(pos, lineEnd - pos);
        if (header.empty()) {
            pos = lineEnd + 1;
            continue;
        }
        // Find the cell whose trimmed name matches.
        int cell = -1;
        int index = 0;
        for (std::size_t bar = header.find('|');
             bar != std::string_view::npos && bar + 1 < header.size();) {
            const std::size_t next = header.find('|', bar + 1);
            if (next == std::string_view::npos) break;
            std::string_view name = header.substr(bar + 1, next - bar - 1);
            while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
            while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
            const bool match =
                name == "space" ? character == ' ' : (name.size() == 1 && name[0] == character);
            if (match) cell = index;
            ++index;
            bar = next;
        }
        std::size_t rowStart = lineEnd + 1;
        for (int r = 0; r < 12; ++r) {
            std::size_t rowEnd = drawing.find('\n', rowStart);
            if (rowEnd == std::string_view::npos) rowEnd = drawing.size();
            if (cell >= 0) {
                // Cell c occupies columns 1 + 7c .. 6 + 7c of the row.
                const std::size_t first = rowStart + 1 + 7 * static_cast<std::size_t>(cell);
                if (first + 6 > rowEnd) return false;
                for (int c = 0; c < 6; ++c)
                    bands[r * 6 + c] = drawing[first + static_cast<std::size_t>(c)];
            }
            rowStart = rowEnd + 1;
        }
        if (cell >= 0) return true;
        pos = rowStart;
    }
    return false;
}

// Small glyphs whose coverage is fixed byte for byte (rows top to bottom).
struct ExactSmallGlyph {
    char character;             // glyph character
    std::uint8_t coverage[72];  // 6 x 12 coverage, row by row
};

inline constexpr ExactSmallGlyph kExactSmallGlyphs[] = {
    {'0', {0,   0,   0,   0,  0,   0,   0,   0,   0,  0,  0,   0,   0,   93,  223, 233, 117, 0,
           32,  228, 43,  30, 218, 48,  107, 140, 0,  99, 241, 116, 129, 138, 183, 185, 130, 140,
           109, 242, 103, 0,  127, 116, 42,  219, 29, 37, 225, 42,  0,   111, 232, 227, 104, 0,
           0,   0,   0,   0,  0,   0,   0,   0,   0,  0,  0,   0,   0,   0,   0,   0,   0,   0}},
    {'A', {0,  0,   0,   0,   0,   0,  0,   0,   0,  0,  0,   0,   0,   0,   172, 194, 0,   0,
           0,  29,  148, 151, 49,  0,  0,   115, 70, 71, 133, 0,   0,   186, 6,   6,   202, 0,
           30, 254, 255, 255, 255, 45, 116, 107, 0,  0,  106, 129, 201, 43,  0,   0,   43,  213,
           0,  0,   0,   0,   0,   0,  0,   0,   0,  0,  0,   0,   0,   0,   0,   0,   0,   0}},
    {'%', {0,   0,   0,   0,   0,   0,   97, 242, 173, 0,   67, 159, 194, 41, 215, 16,  199, 20,
           110, 244, 161, 128, 99,  0,   0,  0,   37,  187, 1,  0,   0,   0,  181, 43,  0,   0,
           0,   90,  135, 150, 244, 121, 15, 199, 11,  220, 35, 205, 149, 75, 0,   163, 244, 108,
           0,   0,   0,   0,   0,   0,   0,  0,   0,   0,   0,  0,   0,   0,  0,   0,   0,   0}},
    {'.', {0, 0, 0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,   0, 0,
           0, 0, 0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 179, 168, 0, 0,
           0, 0, 181, 170, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,   0, 0}},
};

// Rows (inclusive, counted from the top of the cell) that hold ink, per face.
struct InkRows {
    char character;   // glyph character
    int smallTop;     // first small-face row with ink, 0..11
    int smallBottom;  // last small-face row with ink, 0..11
    int largeTop;     // first large-face row with ink, 0..22
    int largeBottom;  // last large-face row with ink, 0..22
};

// Every glyph but the blank, which has no ink.
inline constexpr InkRows kInkRows[] = {
    {'0', 2, 8, 3, 16},  {'1', 2, 8, 3, 16},  {'2', 2, 8, 3, 16},  {'3', 2, 8, 3, 16},
    {'4', 2, 8, 3, 16},  {'5', 2, 8, 3, 16},  {'6', 2, 8, 3, 16},  {'7', 2, 8, 3, 16},
    {'8', 2, 8, 3, 16},  {'9', 2, 8, 3, 16},  {'A', 2, 8, 3, 16},  {'B', 2, 8, 3, 16},
    {'C', 2, 8, 3, 16},  {'D', 2, 8, 3, 16},  {'E', 2, 8, 3, 16},  {'F', 2, 8, 3, 16},
    {'G', 2, 8, 3, 16},  {'H', 2, 8, 3, 16},  {'I', 2, 8, 3, 16},  {'J', 2, 8, 3, 16},
    {'K', 2, 8, 3, 16},  {'L', 2, 8, 3, 16},  {'M', 2, 8, 3, 16},  {'N', 2, 8, 3, 16},
    {'O', 2, 8, 3, 16},  {'P', 2, 8, 3, 16},  {'Q', 2, 10, 3, 20}, {'R', 2, 8, 3, 16},
    {'S', 2, 8, 3, 16},  {'T', 2, 8, 3, 16},  {'U', 2, 8, 3, 16},  {'V', 2, 8, 3, 16},
    {'W', 2, 8, 3, 16},  {'X', 2, 8, 3, 16},  {'Y', 2, 8, 3, 16},  {'Z', 2, 8, 3, 16},
    {'.', 7, 8, 14, 16}, {':', 3, 8, 6, 16},  {'x', 3, 8, 6, 16},  {'%', 1, 8, 2, 16},
    {'#', 2, 8, 3, 16},  {'+', 3, 7, 6, 15},  {'-', 6, 6, 10, 11}, {'(', 1, 10, 1, 20},
    {')', 1, 10, 1, 20}, {',', 7, 9, 14, 19},
};

}  // namespace vantrel::fontgen
