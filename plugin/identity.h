// The effect's identity: names, versions, capability flags and description.
//
// Defined once here and used by global setup, the registration call, the
// PiPL resource builder and the Windows version record alike. The first
// half is plain preprocessor definitions so that the resource compiler can
// read it (it defines RC_INVOKED); the second half gives the same values as
// typed C++ constants and derives the host-packed effect version from the
// version numbers, so that no value is written twice.
#pragma once

// ---------------------------------------------------------------- shared with the resource
// compiler

#define VANTREL_NAME "Vantrel"
#define VANTREL_MATCH_NAME "ORN Vantrel"
#define VANTREL_CATEGORY "Stylize"
#define VANTREL_ENTRY_POINT "EffectMain"
#define VANTREL_DESCRIPTION                                                                \
    "Detect blob regions per frame and draw machine-vision HUD overlays: boxes, markers, " \
    "labels, connection lines, and per-blob region effects."

#define VANTREL_VERSION_MAJOR 1
#define VANTREL_VERSION_MINOR 2
#define VANTREL_VERSION_PATCH 0
#define VANTREL_VERSION_BUILD 1
// "1.2.0.1", spelled from the four numbers above.
#define VANTREL_STRINGIFY_(x) #x
#define VANTREL_STRINGIFY(x) VANTREL_STRINGIFY_(x)
// clang-format off
#define VANTREL_VERSION_STRING \
    VANTREL_STRINGIFY(VANTREL_VERSION_MAJOR) "." VANTREL_STRINGIFY(VANTREL_VERSION_MINOR) "." \
    VANTREL_STRINGIFY(VANTREL_VERSION_PATCH) "." VANTREL_STRINGIFY(VANTREL_VERSION_BUILD)
// clang-format on

// Version record strings (Windows file version resource).
#define VANTREL_FILE_DESCRIPTION "Vantrel effect for After Effects"
#define VANTREL_COMPANY_NAME "ORN"
#define VANTREL_INTERNAL_NAME VANTREL_NAME
#define VANTREL_ORIGINAL_FILENAME "Vantrel.aex"
#define VANTREL_PRODUCT_NAME VANTREL_NAME

// PiPL resource number and language: English (primary 0x09), United States
// (sub-language 0x01), together language 1033.
#define VANTREL_PIPL_RESOURCE_ID 16000
#define VANTREL_PIPL_PRIMARY_LANGUAGE 0x09
#define VANTREL_PIPL_SUB_LANGUAGE 0x01

#ifndef RC_INVOKED

#include <cstdint>

#include "hostapi/host_interface.h"

namespace vantrel {

// ---------------------------------------------------------------- typed identity values

inline constexpr const char* kEffectName = VANTREL_NAME;
inline constexpr const char* kEffectMatchName = VANTREL_MATCH_NAME;
inline constexpr const char* kEffectCategory = VANTREL_CATEGORY;
inline constexpr const char* kEffectEntryPoint = VANTREL_ENTRY_POINT;
inline constexpr const char* kEffectDescription = VANTREL_DESCRIPTION;

inline constexpr std::int32_t kVersionMajor = VANTREL_VERSION_MAJOR;
inline constexpr std::int32_t kVersionMinor = VANTREL_VERSION_MINOR;
inline constexpr std::int32_t kVersionPatch = VANTREL_VERSION_PATCH;
inline constexpr std::int32_t kVersionBuild = VANTREL_VERSION_BUILD;
inline constexpr std::int32_t kVersionStageDevelop = 0;

// The host's version packing: build in bits 0-8, stage in bits 9-10, patch
// level in bits 11-14, subversion in bits 15-18, the version's low three
// bits in bits 19-21 and its next four bits (versions above 7) in bits 26-29.
constexpr std::uint32_t PackEffectVersion(std::uint32_t version, std::uint32_t subversion,
                                          std::uint32_t patch, std::uint32_t stage,
                                          std::uint32_t build) {
    return (((version >> 3) & 0xFu) << 26) | ((version & 0x7u) << 19) |
           ((subversion & 0xFu) << 15) | ((patch & 0xFu) << 11) | ((stage & 0x3u) << 9) |
           (build & 0x1FFu);
}
static_assert(PackEffectVersion(9, 0, 0, 0, 0) == 0x04080000u);

inline constexpr std::uint32_t kEffectVersion = PackEffectVersion(
    kVersionMajor, kVersionMinor, kVersionPatch, kVersionStageDevelop, kVersionBuild);
static_assert(kEffectVersion == 0x00090001u);

// Four-character codes as the host compares them: first character in the
// highest byte.
constexpr std::uint32_t FourCharCode(const char (&code)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

inline constexpr std::uint32_t kEffectKind = FourCharCode("eFKT");
static_assert(kEffectKind == 0x65464B54u);

// Effect interface version the effect is written against.
inline constexpr std::int32_t kApiVersionMajor = 13;
inline constexpr std::int32_t kApiVersionMinor = 29;
// The registration call's reserved value.
inline constexpr std::int32_t kRegistrationReserved = 8;
// The support address the version-2 registration reports: the effect
// publishes none, so the host shows none.
inline constexpr const char* kEffectSupportUrl = "";

inline constexpr std::int32_t kGlobalOutFlags =
    PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_NON_PARAM_VARY;
inline constexpr std::int32_t kGlobalOutFlags2 =
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING | PF_OutFlag2_FLOAT_COLOR_AWARE |
    PF_OutFlag2_SUPPORTS_SMART_RENDER | PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG;
static_assert(kGlobalOutFlags == 0x02000004);
static_assert(kGlobalOutFlags2 == 0x08001408);

inline constexpr std::int32_t kPiplResourceId = VANTREL_PIPL_RESOURCE_ID;
inline constexpr std::int32_t kPiplLanguage =
    (VANTREL_PIPL_SUB_LANGUAGE << 10) | VANTREL_PIPL_PRIMARY_LANGUAGE;
static_assert(kPiplLanguage == 1033);
inline constexpr const char* kVersionString = VANTREL_VERSION_STRING;

}  // namespace vantrel

#endif  // RC_INVOKED
