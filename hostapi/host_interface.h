// The host's effect plug-in interface, as this effect uses it.
//
// This is our own C-compatible definition of the records, command numbers,
// error codes, callbacks and suites that the effect and the host exchange.
// Everything that crosses the plug-in boundary is a plain C struct of
// fixed-width fields: no C++ types, no exceptions. Values the effect relies on
// (command numbers, codes, flags, pixel-format codes, parameter type codes)
// are fixed; the layout of each record is ours, and the host side in
// hostside/ is written against the very same header.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------- scalars

typedef int32_t PF_Err;         // 0 success, else one of the codes below or a host's code
typedef int32_t PF_Cmd;         // command number
typedef int32_t PF_ParamIndex;  // position in the parameter array (0 = input layer)
typedef int32_t PF_ParamType;   // parameter kind code
typedef int32_t PF_Fixed;       // 16.16 fixed point
typedef void* PF_ProgPtr;       // the host's handle for this effect instance
typedef uint32_t PF_PixelFormat;

// ---------------------------------------------------------------- commands

enum {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_RENDER = 11,
    PF_Cmd_SMART_PRE_RENDER = 23,
    PF_Cmd_SMART_RENDER = 24
};

// ---------------------------------------------------------------- error codes

enum {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_MISSING_SUITE = 13,
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512
};

// ---------------------------------------------------------------- flags

enum {
    PF_OutFlag_NON_PARAM_VARY = 1 << 2,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 1 << 8,
    PF_OutFlag_DEEP_COLOR_AWARE = 1 << 25
};

enum {
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 1 << 3,
    PF_OutFlag2_SUPPORTS_SMART_RENDER = 1 << 10,
    PF_OutFlag2_FLOAT_COLOR_AWARE = 1 << 12,
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 1 << 27
};

// World flag: the world holds 16-bit channels.
enum { PF_WorldFlag_DEEP = 1 << 0 };

// ---------------------------------------------------------------- pixel formats

// Codes the world suite reports; the bytes of each code in memory spell
// "argb", "ae16" and "ae32".
enum {
    PF_PixelFormat_ARGB32 = 0x62677261,
    PF_PixelFormat_ARGB64 = 0x36316561,
    PF_PixelFormat_ARGB128 = 0x32336561,
    PF_PixelFormat_INVALID = 0x66646162  // "badf": what the format holds before the query
};

// ---------------------------------------------------------------- parameter kinds

enum {
    PF_Param_LAYER = 0,
    PF_Param_SLIDER = 1,
    PF_Param_ANGLE = 3,
    PF_Param_CHECKBOX = 4,
    PF_Param_COLOR = 5,
    PF_Param_POPUP = 7,
    PF_Param_FLOAT_SLIDER = 10,
    PF_Param_GROUP_START = 13,
    PF_Param_GROUP_END = 14
};

// ---------------------------------------------------------------- records

typedef struct PF_Pixel {  // one 8-bit pixel
    uint8_t alpha;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
} PF_Pixel;

typedef struct PF_LRect {  // rectangle in pixels, right and bottom exclusive
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} PF_LRect;

typedef struct PF_EffectWorld {
    int32_t world_flags;  // PF_WorldFlag_DEEP for 16-bit channels
    int32_t rowbytes;     // bytes from one row to the next
    int32_t width;        // pixels
    int32_t height;       // pixels
    void* data;           // first byte of row 0
} PF_EffectWorld;
typedef PF_EffectWorld PF_LayerDef;

typedef struct PF_PopupDef {
    int32_t value;          // current choice, 1-based
    int16_t num_choices;    // number of choices
    int16_t default_value;  // default choice, 1-based
    const char* names;      // choices separated by '|'
} PF_PopupDef;

typedef struct PF_SliderDef {  // integer slider
    int32_t value;
    int32_t valid_min;
    int32_t valid_max;
    int32_t slider_min;
    int32_t slider_max;
    int32_t default_value;
    char value_str[32];
    char value_desc[32];
} PF_SliderDef;

typedef struct PF_FloatSliderDef {
    double value;  // current value
    float valid_min;
    float valid_max;
    float slider_min;
    float slider_max;
    float default_value;
    int16_t precision;      // decimal places shown
    int16_t display_flags;  // unit flags (percent, pixel); 0 here
    int32_t fs_flags;       // slider flags; 0 here
    float curve_tolerance;  // 0 here
    int32_t reserved;
    const char* value_desc;  // unit text; null here
} PF_FloatSliderDef;

typedef struct PF_CheckBoxDef {
    int32_t value;          // 0 or 1
    int32_t default_value;  // 0 or 1
    const char* label;      // text beside the box
} PF_CheckBoxDef;

typedef struct PF_AngleDef {
    PF_Fixed value;          // degrees, 16.16 fixed point
    PF_Fixed default_value;  // degrees, 16.16 fixed point
} PF_AngleDef;

typedef struct PF_ColorDef {
    PF_Pixel value;          // current colour
    PF_Pixel default_value;  // default colour
} PF_ColorDef;

typedef union PF_ParamDefUnion {
    PF_LayerDef ld;
    PF_PopupDef pd;
    PF_SliderDef sd;
    PF_FloatSliderDef fs_d;
    PF_CheckBoxDef bd;
    PF_AngleDef ad;
    PF_ColorDef cd;
} PF_ParamDefUnion;

typedef struct PF_ParamDef {
    PF_ParamType param_type;  // PF_Param_*
    int32_t uu_id;            // the parameter's fixed identifier
    int32_t flags;            // parameter flags; 0 here
    int32_t ui_flags;         // user-interface flags; 0 here
    int16_t ui_width;
    int16_t ui_height;
    char name[32];       // display name, zero-terminated
    PF_ParamDefUnion u;  // the value part of the parameter's kind
} PF_ParamDef;

// ---------------------------------------------------------------- suites

// The basic suite: acquisition of named, versioned function tables.
typedef struct SPBasicSuite {
    PF_Err (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    PF_Err (*ReleaseSuite)(const char* name, int32_t version);
} SPBasicSuite;

#define kPFWorldSuite "PF World Suite"
#define kPFWorldSuiteVersion2 2

typedef struct PF_WorldSuite2 {
    PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* world, PF_PixelFormat* pixel_format);
} PF_WorldSuite2;

// ---------------------------------------------------------------- callbacks

typedef struct PF_InteractCallbacks {
    // Appends (index -1) or inserts a parameter definition; 0 or an error.
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDef* def);
    // Fills *param with the parameter at index evaluated at the given time.
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, int32_t what_time,
                             int32_t time_step, uint32_t time_scale, PF_ParamDef* param);
    // Hands a checked-out record back.
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
} PF_InteractCallbacks;

typedef struct PF_UtilCallbacks {
    // printf-style formatting into a host buffer (bounded by the host).
    int32_t (*sprintf)(char* buffer, const char* format, ...);
} PF_UtilCallbacks;

#define PF_MAX_EFFECT_MSG_LEN 255

typedef struct PF_InData {
    PF_ProgPtr effect_ref;       // passed back on every callback
    int32_t current_time;        // time-scale ticks
    int32_t time_step;           // ticks per frame
    uint32_t time_scale;         // ticks per second
    SPBasicSuite* pica_basicP;   // suite acquisition
    PF_InteractCallbacks inter;  // parameter callbacks
    PF_UtilCallbacks* utils;     // sprintf and friends
} PF_InData;

typedef struct PF_OutData {
    uint32_t my_version;                         // effect version, host packing
    int32_t out_flags;                           // PF_OutFlag_*
    int32_t out_flags2;                          // PF_OutFlag2_*
    int32_t num_params;                          // parameters declared, input layer included
    char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];  // message the host shows
} PF_OutData;

// ---------------------------------------------------------------- smart render

typedef struct PF_RenderRequest {  // what the host asks of a render
    PF_LRect rect;                 // area wanted
    int32_t field;                 // field to render
    int32_t channel_mask;          // channels wanted
    int32_t preserve_rgb_of_zero_alpha;
    int32_t reserved;
} PF_RenderRequest;

typedef struct PF_CheckoutResult {  // what a layer checkout will deliver
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    int32_t par_num;
    int32_t par_den;
    int32_t solid;
    int32_t reserved;
} PF_CheckoutResult;

typedef void (*PF_DeletePreRenderDataFunc)(void* pre_render_data);

typedef struct PF_PreRenderInput {
    PF_RenderRequest output_request;
    int16_t bitdepth;
    int16_t reserved;
} PF_PreRenderInput;

typedef struct PF_PreRenderOutput {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    int32_t solid;
    int32_t flags;
    void* pre_render_data;
    PF_DeletePreRenderDataFunc delete_pre_render_data_func;
} PF_PreRenderOutput;

typedef struct PF_PreRenderCallbacks {
    PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, int32_t checkout_id,
                             const PF_RenderRequest* request, int32_t what_time, int32_t time_step,
                             uint32_t time_scale, PF_CheckoutResult* result);
} PF_PreRenderCallbacks;

typedef struct PF_PreRenderExtra {
    PF_PreRenderInput* input;
    PF_PreRenderOutput* output;
    PF_PreRenderCallbacks* cb;
} PF_PreRenderExtra;

typedef struct PF_SmartRenderInput {
    PF_RenderRequest output_request;
    int16_t bitdepth;
    int16_t reserved;
    void* pre_render_data;
} PF_SmartRenderInput;

typedef struct PF_SmartRenderCallbacks {
    PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, int32_t checkout_id,
                                    PF_EffectWorld** pixels);
    PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
    PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, int32_t checkout_id);
} PF_SmartRenderCallbacks;

typedef struct PF_SmartRenderExtra {
    PF_SmartRenderInput* input;
    PF_SmartRenderCallbacks* cb;
} PF_SmartRenderExtra;

// ---------------------------------------------------------------- entry points

// Registration callback handed to PluginDataEntryFunction.
typedef PF_Err (*PF_PluginDataCB)(void* host_ptr, const char* name, const char* match_name,
                                  const char* category, const char* entry_point_name, uint32_t kind,
                                  int32_t api_major, int32_t api_minor, int32_t reserved);

typedef PF_Err (*PF_EffectMainFunc)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                    PF_ParamDef* params[], PF_LayerDef* output, void* extra);
typedef PF_Err (*PF_PluginDataEntryFunc)(void* host_ptr, PF_PluginDataCB callback);

// ---------------------------------------------------------------- record sizes

// Every record above crosses the plug-in boundary, so its layout must be the
// same for the plug-in and for any host built from this header (64-bit
// Windows and 64-bit Linux alike: fixed-width fields and 8-byte pointers).
#ifdef __cplusplus
#define PF_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define PF_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
PF_STATIC_ASSERT(sizeof(void*) == 8, "the interface is 64-bit only");
PF_STATIC_ASSERT(sizeof(PF_Pixel) == 4, "PF_Pixel");
PF_STATIC_ASSERT(sizeof(PF_LRect) == 16, "PF_LRect");
PF_STATIC_ASSERT(sizeof(PF_EffectWorld) == 24, "PF_EffectWorld");
PF_STATIC_ASSERT(sizeof(PF_PopupDef) == 16, "PF_PopupDef");
PF_STATIC_ASSERT(sizeof(PF_SliderDef) == 88, "PF_SliderDef");
PF_STATIC_ASSERT(sizeof(PF_FloatSliderDef) == 56, "PF_FloatSliderDef");
PF_STATIC_ASSERT(sizeof(PF_CheckBoxDef) == 16, "PF_CheckBoxDef");
PF_STATIC_ASSERT(sizeof(PF_AngleDef) == 8, "PF_AngleDef");
PF_STATIC_ASSERT(sizeof(PF_ColorDef) == 8, "PF_ColorDef");
PF_STATIC_ASSERT(sizeof(PF_ParamDefUnion) == 88, "PF_ParamDefUnion");
PF_STATIC_ASSERT(sizeof(PF_ParamDef) == 144, "PF_ParamDef");
PF_STATIC_ASSERT(sizeof(SPBasicSuite) == 16, "SPBasicSuite");
PF_STATIC_ASSERT(sizeof(PF_WorldSuite2) == 8, "PF_WorldSuite2");
PF_STATIC_ASSERT(sizeof(PF_InteractCallbacks) == 24, "PF_InteractCallbacks");
PF_STATIC_ASSERT(sizeof(PF_UtilCallbacks) == 8, "PF_UtilCallbacks");
PF_STATIC_ASSERT(sizeof(PF_InData) == 64, "PF_InData");
PF_STATIC_ASSERT(sizeof(PF_OutData) == 272, "PF_OutData");
PF_STATIC_ASSERT(sizeof(PF_RenderRequest) == 32, "PF_RenderRequest");
PF_STATIC_ASSERT(sizeof(PF_CheckoutResult) == 48, "PF_CheckoutResult");
PF_STATIC_ASSERT(sizeof(PF_PreRenderInput) == 36, "PF_PreRenderInput");
PF_STATIC_ASSERT(sizeof(PF_PreRenderOutput) == 56, "PF_PreRenderOutput");
PF_STATIC_ASSERT(sizeof(PF_PreRenderCallbacks) == 8, "PF_PreRenderCallbacks");
PF_STATIC_ASSERT(sizeof(PF_PreRenderExtra) == 24, "PF_PreRenderExtra");
PF_STATIC_ASSERT(sizeof(PF_SmartRenderInput) == 48, "PF_SmartRenderInput");
PF_STATIC_ASSERT(sizeof(PF_SmartRenderCallbacks) == 24, "PF_SmartRenderCallbacks");
PF_STATIC_ASSERT(sizeof(PF_SmartRenderExtra) == 16, "PF_SmartRenderExtra");
#undef PF_STATIC_ASSERT

#ifdef __cplusplus
}  // extern "C"
#endif
