// The PiPL resource byte by byte, written out by hand from its layout: the
// reference both the Linux builder test and the Windows resource test
// compare against.
#pragma once

#include <cstdint>

namespace vantrel::test {

// clang-format off
inline constexpr std::uint8_t kExpectedPipl[] = {
    0x01, 0x00,                         // version 1
    0x00, 0x00, 0x00, 0x00,             // 0
    0x0C, 0x00, 0x00, 0x00,             // 12 properties
    // 'kind': 'eFKT'
    'M', 'I', 'B', '8',  'd', 'n', 'i', 'k',  0, 0, 0, 0,  4, 0, 0, 0,
    'T', 'K', 'F', 'e',
    // 'name': "Vantrel"
    'M', 'I', 'B', '8',  'e', 'm', 'a', 'n',  0, 0, 0, 0,  8, 0, 0, 0,
    7, 'V', 'a', 'n', 't', 'r', 'e', 'l',
    // 'catg': "Stylize"
    'M', 'I', 'B', '8',  'g', 't', 'a', 'c',  0, 0, 0, 0,  8, 0, 0, 0,
    7, 'S', 't', 'y', 'l', 'i', 'z', 'e',
    // '8664': "EffectMain" and its terminator, padded to 12
    'M', 'I', 'B', '8',  '4', '6', '6', '8',  0, 0, 0, 0,  12, 0, 0, 0,
    'E', 'f', 'f', 'e', 'c', 't', 'M', 'a', 'i', 'n', 0, 0,
    // 'ePVR': 2, 0
    'M', 'I', 'B', '8',  'R', 'V', 'P', 'e',  0, 0, 0, 0,  4, 0, 0, 0,
    2, 0, 0, 0,
    // 'eSVR': 13, 29
    'M', 'I', 'B', '8',  'R', 'V', 'S', 'e',  0, 0, 0, 0,  4, 0, 0, 0,
    13, 0, 29, 0,
    // 'eVER': 0x00090001
    'M', 'I', 'B', '8',  'R', 'E', 'V', 'e',  0, 0, 0, 0,  4, 0, 0, 0,
    0x01, 0x00, 0x09, 0x00,
    // 'eINF': 16-bit 0, length 2, two bytes of padding
    'M', 'I', 'B', '8',  'F', 'N', 'I', 'e',  0, 0, 0, 0,  2, 0, 0, 0,
    0, 0, 0, 0,
    // 'eGLO': 0x02000004
    'M', 'I', 'B', '8',  'O', 'L', 'G', 'e',  0, 0, 0, 0,  4, 0, 0, 0,
    0x04, 0x00, 0x00, 0x02,
    // 'eGL2': 0x08001408
    'M', 'I', 'B', '8',  '2', 'L', 'G', 'e',  0, 0, 0, 0,  4, 0, 0, 0,
    0x08, 0x14, 0x00, 0x08,
    // 'eMNA': "ORN Vantrel"
    'M', 'I', 'B', '8',  'A', 'N', 'M', 'e',  0, 0, 0, 0,  12, 0, 0, 0,
    11, 'O', 'R', 'N', ' ', 'V', 'a', 'n', 't', 'r', 'e', 'l',
    // 'aeFL': 0
    'M', 'I', 'B', '8',  'L', 'F', 'e', 'a',  0, 0, 0, 0,  4, 0, 0, 0,
    0, 0, 0, 0,
};
// clang-format on

}  // namespace vantrel::test
