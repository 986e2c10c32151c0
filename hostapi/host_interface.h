// The host's effect plug-in interface, as this effect uses it.
//
// This is our own C-compatible definition of the records, command numbers,
// error codes, callbacks and suites that the effect and the host exchange.
// Everything that crosses the plug-in boundary is a plain C struct of
// fixed-width fields: no C++ types, no exceptions. Every record, callback
// table and suite has the host's layout, the same on 64-bit Windows and
// 64-bit Linux: each field up to the last one the effect uses sits at the
// host's offset with the host's type, in the host's order, under 8-byte
// packing; runs the effect never touches are kept as untyped slots or
// reserved fields of the right size. The end of the header proves each size
// and each used offset at compile time. The host side in hostside/ is
// written against the very same header, so its records have the real
// host's layout too.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------- scalars

typedef int32_t PF_Err;          // 0 success, else one of the codes below or a host's code
typedef int32_t PF_Cmd;          // command number
typedef int32_t PF_ParamIndex;   // position in the parameter array (0 = input layer)
typedef int32_t PF_ParamType;    // parameter kind code
typedef int32_t PF_Fixed;        // 16.16 fixed point
typedef void* PF_ProgPtr;        // the host's handle for this effect instance
typedef int32_t PF_PixelFormat;  // four characters, the first in the lowest byte

// One-byte truth values in records: a plain char on Windows, an unsigned
// char elsewhere. The basic suite's comparison result is wider on Windows.
#if defined(_WIN32)
typedef char PF_Boolean;
typedef int32_t SPBoolean;
#else
typedef unsigned char PF_Boolean;
typedef uint8_t SPBoolean;
#endif

// ---------------------------------------------------------------- commands

enum {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_GLOBAL_SETDOWN = 3,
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

// A layer parameter's default layer (PF_LayerDef.dephault): the effect's own
// layer, or none.
enum { PF_LayerDefault_MYSELF = -1, PF_LayerDefault_NONE = 0 };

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

// The host packs its records to 8 bytes; with these field types that is the
// natural layout, stated here so that no build option can change it.
#pragma pack(push, 8)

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

typedef struct PF_RationalScale {  // num / den, e.g. 1 / 2 for a half-resolution preview
    int32_t num;
    uint32_t den;
} PF_RationalScale;

typedef struct PF_Point {
    int32_t h;
    int32_t v;
} PF_Point;

typedef struct PF_SpecVersion {
    int16_t major;
    int16_t minor;
} PF_SpecVersion;

typedef struct PF_SoundFormatInfo {
    double rateF;  // samples per second
    int16_t num_channels;
    int16_t format;
    int16_t sample_size;
} PF_SoundFormatInfo;

typedef struct PF_SoundWorld {
    PF_SoundFormatInfo fi;
    int32_t num_samples;
    void* dataP;
} PF_SoundWorld;

typedef struct PF_EffectWorld {  // a pixel buffer; also the value of a layer parameter
    void* reserved0;             // the host's
    void* reserved1;             // the host's
    int32_t world_flags;         // PF_WorldFlag_DEEP for 16-bit channels
    void* data;                  // first byte of row 0
    int32_t rowbytes;            // bytes from one row to the next
    int32_t width;               // pixels
    int32_t height;              // pixels
    PF_LRect extent_hint;
    void* platform_ref;
    int32_t reserved_long1;
    void* reserved_long4;
    PF_RationalScale pix_aspect_ratio;
    void* reserved_long2;
    int32_t origin_x;
    int32_t origin_y;
    int32_t reserved_long3;
    int32_t dephault;  // default layer, when the record describes a layer parameter
} PF_EffectWorld;
typedef PF_EffectWorld PF_LayerDef;

typedef struct PF_PopupDef {
    int32_t value;          // current choice, 1-based
    int16_t num_choices;    // number of choices
    int16_t default_value;  // default choice, 1-based
    union {
        const char* namesptr;  // choices separated by '|'
    } u;
} PF_PopupDef;

typedef struct PF_SliderDef {  // integer slider
    int32_t value;
    char value_str[32];   // the host's text of the value
    char value_desc[32];  // the host's unit text
    int32_t valid_min;
    int32_t valid_max;
    int32_t slider_min;
    int32_t slider_max;
    int32_t default_value;
} PF_SliderDef;

typedef struct PF_FloatSliderDef {
    double value;         // current value
    double phase;         // audio sliders only; 0 here
    char value_desc[32];  // unit text, zero-terminated; empty here
    float valid_min;
    float valid_max;
    float slider_min;
    float slider_max;
    float default_value;
    int16_t precision;       // decimal places shown
    int16_t display_flags;   // unit flags (percent, pixel); 0 here
    uint32_t fs_flags;       // slider flags; 0 here
    float curve_tolerance;   // 0 here
    PF_Boolean useExponent;  // 0 here
    float exponent;          // 0 here
} PF_FloatSliderDef;

typedef struct PF_CheckBoxDef {
    int32_t value;             // 0 or 1
    PF_Boolean default_value;  // 0 or 1
    char reserved;
    int16_t reserved1;
    union {
        const char* nameptr;  // text beside the box
    } u;
} PF_CheckBoxDef;

typedef struct PF_AngleDef {
    PF_Fixed value;          // degrees, 16.16 fixed point
    PF_Fixed default_value;  // degrees, 16.16 fixed point
    PF_Fixed valid_min;      // 0 here: the host's full range
    PF_Fixed valid_max;
} PF_AngleDef;

typedef struct PF_ColorDef {
    PF_Pixel value;          // current colour
    PF_Pixel default_value;  // default colour
} PF_ColorDef;

// The value part of a parameter. The host's other kinds (fixed-point slider,
// point, arbitrary data, path, button, 3-D point) are all smaller than the
// layer record, which alone sets the union's size.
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
    union {
        int32_t id;            // the parameter's fixed identifier (when registering)
        int32_t change_flags;  // what changed (when the host reports a change)
    } uu;
    int32_t ui_flags;  // user-interface flags; 0 here
    int16_t ui_width;
    int16_t ui_height;
    PF_ParamType param_type;  // PF_Param_*
    char name[32];            // display name, zero-terminated
    int32_t flags;            // parameter flags; 0 here
    int32_t unused;
    PF_ParamDefUnion u;  // the value part of the parameter's kind
} PF_ParamDef;

// ---------------------------------------------------------------- suites

// The basic suite: acquisition of named, versioned function tables, and the
// host's memory blocks.
typedef struct SPBasicSuite {
    PF_Err (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    PF_Err (*ReleaseSuite)(const char* name, int32_t version);
    SPBoolean (*IsEqual)(const char* a, const char* b);
    PF_Err (*AllocateBlock)(size_t size, void** block);
    PF_Err (*FreeBlock)(void* block);
    PF_Err (*ReallocateBlock)(void* block, size_t new_size, void** new_block);
    PF_Err (*Undefined)(void);
} SPBasicSuite;

#define kSPBasicSuite "SP Basic Suite"
#define kSPBasicSuiteVersion 4

#define kPFWorldSuite "PF World Suite"
#define kPFWorldSuiteVersion2 2

typedef struct PF_WorldSuite2 {
    PF_Err (*PF_NewWorld)(PF_ProgPtr effect_ref, int32_t width, int32_t height, PF_Boolean clear,
                          PF_PixelFormat pixel_format, PF_EffectWorld* world);
    PF_Err (*PF_DisposeWorld)(PF_ProgPtr effect_ref, PF_EffectWorld* world);
    PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* world, PF_PixelFormat* pixel_format);
} PF_WorldSuite2;

// ---------------------------------------------------------------- callbacks

typedef struct PF_InteractCallbacks {
    // Fills *param with the parameter at index evaluated at the given time.
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, int32_t what_time,
                             int32_t time_step, uint32_t time_scale, PF_ParamDef* param);
    // Hands a checked-out record back.
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    // Appends (index -1) or inserts a parameter definition; 0 or an error.
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDef* def);
    // Non-zero when the user cancelled the command.
    PF_Err (*abort)(PF_ProgPtr effect_ref);
    // Reports progress (current of total); non-zero when the user cancelled.
    PF_Err (*progress)(PF_ProgPtr effect_ref, int32_t current, int32_t total);
    // Entries this effect never calls: custom user interface and audio.
    void* register_ui;
    void* checkout_layer_audio;
    void* checkin_layer_audio;
    void* get_audio_data;
    void* reserved_str[3];
    void* reserved[10];
} PF_InteractCallbacks;

// The host's C library entries, embedded in the utility table.
typedef struct PF_ANSICallbacks {
    double (*atan)(double);
    double (*atan2)(double y, double x);
    double (*ceil)(double);
    double (*cos)(double);
    double (*exp)(double);
    double (*fabs)(double);
    double (*floor)(double);
    double (*fmod)(double, double);
    double (*hypot)(double, double);
    double (*log)(double);
    double (*log10)(double);
    double (*pow)(double, double);
    double (*sin)(double);
    double (*sqrt)(double);
    double (*tan)(double);
    // printf-style formatting into a host buffer (bounded by the host).
    int (*sprintf)(char* buffer, const char* format, ...);
    char* (*strcpy)(char* dest, const char* src);
    double (*asin)(double);
    double (*acos)(double);
    int32_t ansi_procs[1];
} PF_ANSICallbacks;

// The utility table. This effect calls only ansi.sprintf; every other entry
// is an untyped slot in the host's order.
typedef struct PF_UtilCallbacks {
    void* begin_sampling;
    void* subpixel_sample;
    void* area_sample;
    void* get_batch_func_is_deprecated;
    void* end_sampling;
    void* composite_rect;
    void* blend;
    void* convolve;
    void* copy;
    void* fill;
    void* gaussian_kernel;
    void* iterate;
    void* premultiply;
    void* premultiply_color;
    void* new_world;
    void* dispose_world;
    void* iterate_origin;
    void* iterate_lut;
    void* transfer_rect;
    void* transform_world;
    void* host_new_handle;
    void* host_lock_handle;
    void* host_unlock_handle;
    void* host_dispose_handle;
    void* get_callback_addr;
    void* app;
    PF_ANSICallbacks ansi;
    void* colorCB[8];  // colour-space conversions
    void* get_platform_data;
    void* host_get_handle_size;
    void* iterate_origin_non_clip_src;
    void* iterate_generic;
    void* host_resize_handle;
    void* subpixel_sample16;
    void* area_sample16;
    void* fill16;
    void* premultiply_color16;
    void* iterate16;
    void* iterate_origin16;
    void* iterate_origin_non_clip_src16;
    void* get_pixel_data8;
    void* get_pixel_data16;
    int32_t reserved[1];
} PF_UtilCallbacks;

#define PF_MAX_EFFECT_MSG_LEN 255

typedef struct PF_InData {
    PF_InteractCallbacks inter;  // parameter callbacks, embedded
    PF_UtilCallbacks* utils;     // sprintf and friends
    PF_ProgPtr effect_ref;       // passed back on every callback
    int32_t quality;
    PF_SpecVersion version;  // the host's interface version
    int32_t serial_num;
    int32_t appl_id;
    int32_t num_params;
    int32_t reserved;
    int32_t what_cpu;
    int32_t what_fpu;
    int32_t current_time;  // time-scale ticks
    int32_t time_step;     // ticks per frame
    int32_t total_time;
    int32_t local_time_step;
    uint32_t time_scale;  // ticks per second
    int32_t field;
    PF_Fixed shutter_angle;
    int32_t width;
    int32_t height;
    PF_LRect extent_hint;
    int32_t output_origin_x;
    int32_t output_origin_y;
    PF_RationalScale downsample_x;  // 1/1 at full resolution, 1/2 for a half-resolution preview
    PF_RationalScale downsample_y;
    PF_RationalScale pixel_aspect_ratio;
    int32_t in_flags;
    void* global_data;
    void* sequence_data;
    void* frame_data;
    int32_t start_sampL;
    int32_t dur_sampL;
    int32_t total_sampL;
    PF_SoundWorld src_snd;
    SPBasicSuite* pica_basicP;  // suite acquisition
    int32_t pre_effect_source_origin_x;
    int32_t pre_effect_source_origin_y;
    PF_Fixed shutter_phase;
} PF_InData;

typedef struct PF_OutData {
    uint32_t my_version;  // effect version, host packing
    char name[32];
    void* global_data;
    int32_t num_params;  // parameters declared, input layer included
    void* sequence_data;
    int32_t flat_sdata_size;
    void* frame_data;
    int32_t width;
    int32_t height;
    PF_Point origin;
    int32_t out_flags;                           // PF_OutFlag_*
    char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];  // message the host shows
    int32_t start_sampL;
    int32_t dur_sampL;
    PF_SoundWorld dest_snd;
    int32_t out_flags2;  // PF_OutFlag2_*
} PF_OutData;

// ---------------------------------------------------------------- smart render

typedef struct PF_RenderRequest {  // what the host asks of a render
    PF_LRect rect;                 // area wanted
    int32_t field;                 // field to render
    int32_t channel_mask;          // channels wanted
    PF_Boolean preserve_rgb_of_zero_alpha;
    char unused[3];       // zero
    int32_t reserved[4];  // zero
} PF_RenderRequest;

typedef struct PF_CheckoutResult {  // what a layer checkout will deliver
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_RationalScale par;  // pixel aspect ratio
    PF_Boolean solid;
    PF_Boolean reservedB[3];
    int32_t ref_width;
    int32_t ref_height;
    int32_t reserved[6];
} PF_CheckoutResult;

typedef void (*PF_DeletePreRenderDataFunc)(void* pre_render_data);

typedef struct PF_PreRenderInput {
    PF_RenderRequest output_request;
    int16_t bitdepth;  // bits per channel
    const void* gpu_data;
    int32_t what_gpu;
    uint32_t device_index;
} PF_PreRenderInput;

typedef struct PF_PreRenderOutput {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_Boolean solid;
    PF_Boolean reserved;
    int16_t flags;
    void* pre_render_data;
    PF_DeletePreRenderDataFunc delete_pre_render_data_func;
} PF_PreRenderOutput;

typedef struct PF_PreRenderCallbacks {
    PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, int32_t checkout_id,
                             const PF_RenderRequest* request, int32_t what_time, int32_t time_step,
                             uint32_t time_scale, PF_CheckoutResult* result);
    PF_Err (*GuidMixInPtr)(PF_ProgPtr effect_ref, uint32_t buffer_size, const void* buffer);
} PF_PreRenderCallbacks;

typedef struct PF_PreRenderExtra {
    PF_PreRenderInput* input;
    PF_PreRenderOutput* output;
    PF_PreRenderCallbacks* cb;
} PF_PreRenderExtra;

typedef struct PF_SmartRenderInput {
    PF_RenderRequest output_request;
    int16_t bitdepth;
    void* pre_render_data;
    const void* gpu_data;
    int32_t what_gpu;
    uint32_t device_index;
} PF_SmartRenderInput;

typedef struct PF_SmartRenderCallbacks {
    PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, int32_t checkout_id,
                                    PF_EffectWorld** pixels);
    PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, int32_t checkout_id);
    PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
} PF_SmartRenderCallbacks;

typedef struct PF_SmartRenderExtra {
    PF_SmartRenderInput* input;
    PF_SmartRenderCallbacks* cb;
} PF_SmartRenderExtra;

#pragma pack(pop)

// ---------------------------------------------------------------- entry points

// Registration callbacks. The host passes its opaque pointer, which goes back
// as the first argument; the strings are the effect's name, match name,
// category and entry point name, then its kind, the interface version it is
// written against and the reserved value. Version 2 adds a support address.
typedef PF_Err (*PF_PluginDataCB)(void* host_ptr, const unsigned char* name,
                                  const unsigned char* match_name, const unsigned char* category,
                                  const unsigned char* entry_point_name, int32_t kind,
                                  int32_t api_major, int32_t api_minor, int32_t reserved);
typedef PF_Err (*PF_PluginDataCB2)(void* host_ptr, const unsigned char* name,
                                   const unsigned char* match_name, const unsigned char* category,
                                   const unsigned char* entry_point_name, int32_t kind,
                                   int32_t api_major, int32_t api_minor, int32_t reserved,
                                   const unsigned char* support_url);

typedef PF_Err (*PF_EffectMainFunc)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                    PF_ParamDef* params[], PF_LayerDef* output, void* extra);
// Registration entry points: the host's pointer, its callback, its basic
// suite, its name and its version text.
typedef PF_Err (*PF_PluginDataEntryFunc)(void* host_ptr, PF_PluginDataCB callback,
                                         SPBasicSuite* basic, const char* host_name,
                                         const char* host_version);
typedef PF_Err (*PF_PluginDataEntryFunc2)(void* host_ptr, PF_PluginDataCB2 callback,
                                          SPBasicSuite* basic, const char* host_name,
                                          const char* host_version);

// ---------------------------------------------------------------- the host's layout

// Every record above crosses the plug-in boundary, so each size and each
// offset the effect reads or writes is the host's, checked here for every
// build (64-bit Windows and 64-bit Linux alike).
#ifdef __cplusplus
#define PF_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define PF_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
#define PF_SIZE(type, size) PF_STATIC_ASSERT(sizeof(type) == (size), #type " size")
#define PF_AT(type, field, offset) \
    PF_STATIC_ASSERT(offsetof(type, field) == (offset), #type "." #field " offset")

PF_STATIC_ASSERT(sizeof(void*) == 8, "the interface is 64-bit only");
PF_SIZE(PF_Boolean, 1);
#if defined(_WIN32)
PF_SIZE(SPBoolean, 4);
#else
PF_SIZE(SPBoolean, 1);
#endif

PF_SIZE(PF_Pixel, 4);
PF_AT(PF_Pixel, alpha, 0);
PF_AT(PF_Pixel, red, 1);
PF_AT(PF_Pixel, green, 2);
PF_AT(PF_Pixel, blue, 3);
PF_SIZE(PF_LRect, 16);
PF_AT(PF_LRect, left, 0);
PF_AT(PF_LRect, top, 4);
PF_AT(PF_LRect, right, 8);
PF_AT(PF_LRect, bottom, 12);
PF_SIZE(PF_RationalScale, 8);
PF_AT(PF_RationalScale, num, 0);
PF_AT(PF_RationalScale, den, 4);
PF_SIZE(PF_Point, 8);
PF_SIZE(PF_SpecVersion, 4);
PF_SIZE(PF_SoundFormatInfo, 16);
PF_SIZE(PF_SoundWorld, 32);
PF_AT(PF_SoundWorld, dataP, 24);

PF_SIZE(PF_EffectWorld, 120);
PF_AT(PF_EffectWorld, world_flags, 16);
PF_AT(PF_EffectWorld, data, 24);
PF_AT(PF_EffectWorld, rowbytes, 32);
PF_AT(PF_EffectWorld, width, 36);
PF_AT(PF_EffectWorld, height, 40);
PF_AT(PF_EffectWorld, extent_hint, 44);
PF_AT(PF_EffectWorld, platform_ref, 64);
PF_AT(PF_EffectWorld, reserved_long1, 72);
PF_AT(PF_EffectWorld, reserved_long4, 80);
PF_AT(PF_EffectWorld, pix_aspect_ratio, 88);
PF_AT(PF_EffectWorld, reserved_long2, 96);
PF_AT(PF_EffectWorld, origin_x, 104);
PF_AT(PF_EffectWorld, origin_y, 108);
PF_AT(PF_EffectWorld, reserved_long3, 112);
PF_AT(PF_EffectWorld, dephault, 116);

PF_SIZE(PF_PopupDef, 16);
PF_AT(PF_PopupDef, value, 0);
PF_AT(PF_PopupDef, num_choices, 4);
PF_AT(PF_PopupDef, default_value, 6);
PF_AT(PF_PopupDef, u.namesptr, 8);
PF_SIZE(PF_SliderDef, 88);
PF_AT(PF_SliderDef, value, 0);
PF_AT(PF_SliderDef, value_str, 4);
PF_AT(PF_SliderDef, value_desc, 36);
PF_AT(PF_SliderDef, valid_min, 68);
PF_AT(PF_SliderDef, valid_max, 72);
PF_AT(PF_SliderDef, slider_min, 76);
PF_AT(PF_SliderDef, slider_max, 80);
PF_AT(PF_SliderDef, default_value, 84);
PF_SIZE(PF_FloatSliderDef, 88);
PF_AT(PF_FloatSliderDef, value, 0);
PF_AT(PF_FloatSliderDef, phase, 8);
PF_AT(PF_FloatSliderDef, value_desc, 16);
PF_AT(PF_FloatSliderDef, valid_min, 48);
PF_AT(PF_FloatSliderDef, valid_max, 52);
PF_AT(PF_FloatSliderDef, slider_min, 56);
PF_AT(PF_FloatSliderDef, slider_max, 60);
PF_AT(PF_FloatSliderDef, default_value, 64);
PF_AT(PF_FloatSliderDef, precision, 68);
PF_AT(PF_FloatSliderDef, display_flags, 70);
PF_AT(PF_FloatSliderDef, fs_flags, 72);
PF_AT(PF_FloatSliderDef, curve_tolerance, 76);
PF_AT(PF_FloatSliderDef, useExponent, 80);
PF_AT(PF_FloatSliderDef, exponent, 84);
PF_SIZE(PF_CheckBoxDef, 16);
PF_AT(PF_CheckBoxDef, value, 0);
PF_AT(PF_CheckBoxDef, default_value, 4);
PF_AT(PF_CheckBoxDef, reserved, 5);
PF_AT(PF_CheckBoxDef, reserved1, 6);
PF_AT(PF_CheckBoxDef, u.nameptr, 8);
PF_SIZE(PF_AngleDef, 16);
PF_AT(PF_AngleDef, value, 0);
PF_AT(PF_AngleDef, default_value, 4);
PF_AT(PF_AngleDef, valid_min, 8);
PF_AT(PF_AngleDef, valid_max, 12);
PF_SIZE(PF_ColorDef, 8);
PF_AT(PF_ColorDef, value, 0);
PF_AT(PF_ColorDef, default_value, 4);
PF_SIZE(PF_ParamDefUnion, 120);

PF_SIZE(PF_ParamDef, 176);
PF_AT(PF_ParamDef, uu.id, 0);
PF_AT(PF_ParamDef, uu.change_flags, 0);
PF_AT(PF_ParamDef, ui_flags, 4);
PF_AT(PF_ParamDef, ui_width, 8);
PF_AT(PF_ParamDef, ui_height, 10);
PF_AT(PF_ParamDef, param_type, 12);
PF_AT(PF_ParamDef, name, 16);
PF_AT(PF_ParamDef, flags, 48);
PF_AT(PF_ParamDef, unused, 52);
PF_AT(PF_ParamDef, u, 56);
PF_AT(PF_ParamDef, u.ld.world_flags, 72);
PF_AT(PF_ParamDef, u.ld.data, 80);
PF_AT(PF_ParamDef, u.ld.rowbytes, 88);
PF_AT(PF_ParamDef, u.ld.width, 92);
PF_AT(PF_ParamDef, u.ld.height, 96);
PF_AT(PF_ParamDef, u.ld.dephault, 172);
PF_AT(PF_ParamDef, u.pd.value, 56);
PF_AT(PF_ParamDef, u.pd.num_choices, 60);
PF_AT(PF_ParamDef, u.pd.default_value, 62);
PF_AT(PF_ParamDef, u.pd.u.namesptr, 64);
PF_AT(PF_ParamDef, u.sd.value, 56);
PF_AT(PF_ParamDef, u.sd.valid_min, 124);
PF_AT(PF_ParamDef, u.sd.valid_max, 128);
PF_AT(PF_ParamDef, u.sd.slider_min, 132);
PF_AT(PF_ParamDef, u.sd.slider_max, 136);
PF_AT(PF_ParamDef, u.sd.default_value, 140);
PF_AT(PF_ParamDef, u.fs_d.value, 56);
PF_AT(PF_ParamDef, u.fs_d.value_desc, 72);
PF_AT(PF_ParamDef, u.fs_d.valid_min, 104);
PF_AT(PF_ParamDef, u.fs_d.valid_max, 108);
PF_AT(PF_ParamDef, u.fs_d.slider_min, 112);
PF_AT(PF_ParamDef, u.fs_d.slider_max, 116);
PF_AT(PF_ParamDef, u.fs_d.default_value, 120);
PF_AT(PF_ParamDef, u.fs_d.precision, 124);
PF_AT(PF_ParamDef, u.bd.value, 56);
PF_AT(PF_ParamDef, u.bd.default_value, 60);
PF_AT(PF_ParamDef, u.bd.u.nameptr, 64);
PF_AT(PF_ParamDef, u.ad.value, 56);
PF_AT(PF_ParamDef, u.ad.default_value, 60);
PF_AT(PF_ParamDef, u.cd.value, 56);
PF_AT(PF_ParamDef, u.cd.default_value, 60);

PF_SIZE(SPBasicSuite, 56);
PF_AT(SPBasicSuite, AcquireSuite, 0);
PF_AT(SPBasicSuite, ReleaseSuite, 8);
PF_AT(SPBasicSuite, IsEqual, 16);
PF_AT(SPBasicSuite, AllocateBlock, 24);
PF_AT(SPBasicSuite, FreeBlock, 32);
PF_AT(SPBasicSuite, ReallocateBlock, 40);
PF_AT(SPBasicSuite, Undefined, 48);
PF_SIZE(PF_WorldSuite2, 24);
PF_AT(PF_WorldSuite2, PF_NewWorld, 0);
PF_AT(PF_WorldSuite2, PF_DisposeWorld, 8);
PF_AT(PF_WorldSuite2, PF_GetPixelFormat, 16);

PF_SIZE(PF_InteractCallbacks, 176);
PF_AT(PF_InteractCallbacks, checkout_param, 0);
PF_AT(PF_InteractCallbacks, checkin_param, 8);
PF_AT(PF_InteractCallbacks, add_param, 16);
PF_AT(PF_InteractCallbacks, abort, 24);
PF_AT(PF_InteractCallbacks, progress, 32);
PF_AT(PF_InteractCallbacks, get_audio_data, 64);
PF_AT(PF_InteractCallbacks, reserved_str, 72);
PF_AT(PF_InteractCallbacks, reserved, 96);
PF_SIZE(PF_ANSICallbacks, 160);
PF_AT(PF_ANSICallbacks, sprintf, 120);
PF_AT(PF_ANSICallbacks, acos, 144);
PF_AT(PF_ANSICallbacks, ansi_procs, 152);
PF_SIZE(PF_UtilCallbacks, 552);
PF_AT(PF_UtilCallbacks, app, 200);
PF_AT(PF_UtilCallbacks, ansi, 208);
PF_AT(PF_UtilCallbacks, ansi.sprintf, 328);
PF_AT(PF_UtilCallbacks, colorCB, 368);
PF_AT(PF_UtilCallbacks, get_platform_data, 432);
PF_AT(PF_UtilCallbacks, get_pixel_data16, 536);
PF_AT(PF_UtilCallbacks, reserved, 544);

PF_SIZE(PF_InData, 408);
PF_AT(PF_InData, inter, 0);
PF_AT(PF_InData, inter.checkout_param, 0);
PF_AT(PF_InData, inter.checkin_param, 8);
PF_AT(PF_InData, inter.add_param, 16);
PF_AT(PF_InData, utils, 176);
PF_AT(PF_InData, effect_ref, 184);
PF_AT(PF_InData, quality, 192);
PF_AT(PF_InData, version, 196);
PF_AT(PF_InData, serial_num, 200);
PF_AT(PF_InData, appl_id, 204);
PF_AT(PF_InData, num_params, 208);
PF_AT(PF_InData, reserved, 212);
PF_AT(PF_InData, what_cpu, 216);
PF_AT(PF_InData, what_fpu, 220);
PF_AT(PF_InData, current_time, 224);
PF_AT(PF_InData, time_step, 228);
PF_AT(PF_InData, total_time, 232);
PF_AT(PF_InData, local_time_step, 236);
PF_AT(PF_InData, time_scale, 240);
PF_AT(PF_InData, field, 244);
PF_AT(PF_InData, shutter_angle, 248);
PF_AT(PF_InData, width, 252);
PF_AT(PF_InData, height, 256);
PF_AT(PF_InData, extent_hint, 260);
PF_AT(PF_InData, output_origin_x, 276);
PF_AT(PF_InData, output_origin_y, 280);
PF_AT(PF_InData, downsample_x, 284);
PF_AT(PF_InData, downsample_y, 292);
PF_AT(PF_InData, pixel_aspect_ratio, 300);
PF_AT(PF_InData, in_flags, 308);
PF_AT(PF_InData, global_data, 312);
PF_AT(PF_InData, sequence_data, 320);
PF_AT(PF_InData, frame_data, 328);
PF_AT(PF_InData, start_sampL, 336);
PF_AT(PF_InData, dur_sampL, 340);
PF_AT(PF_InData, total_sampL, 344);
PF_AT(PF_InData, src_snd, 352);
PF_AT(PF_InData, pica_basicP, 384);
PF_AT(PF_InData, pre_effect_source_origin_x, 392);
PF_AT(PF_InData, pre_effect_source_origin_y, 396);
PF_AT(PF_InData, shutter_phase, 400);

PF_SIZE(PF_OutData, 408);
PF_AT(PF_OutData, my_version, 0);
PF_AT(PF_OutData, name, 4);
PF_AT(PF_OutData, global_data, 40);
PF_AT(PF_OutData, num_params, 48);
PF_AT(PF_OutData, sequence_data, 56);
PF_AT(PF_OutData, flat_sdata_size, 64);
PF_AT(PF_OutData, frame_data, 72);
PF_AT(PF_OutData, width, 80);
PF_AT(PF_OutData, height, 84);
PF_AT(PF_OutData, origin, 88);
PF_AT(PF_OutData, out_flags, 96);
PF_AT(PF_OutData, return_msg, 100);
PF_AT(PF_OutData, start_sampL, 356);
PF_AT(PF_OutData, dur_sampL, 360);
PF_AT(PF_OutData, dest_snd, 368);
PF_AT(PF_OutData, out_flags2, 400);

PF_SIZE(PF_RenderRequest, 44);
PF_AT(PF_RenderRequest, rect, 0);
PF_AT(PF_RenderRequest, field, 16);
PF_AT(PF_RenderRequest, channel_mask, 20);
PF_AT(PF_RenderRequest, preserve_rgb_of_zero_alpha, 24);
PF_AT(PF_RenderRequest, unused, 25);
PF_AT(PF_RenderRequest, reserved, 28);
PF_SIZE(PF_CheckoutResult, 76);
PF_AT(PF_CheckoutResult, result_rect, 0);
PF_AT(PF_CheckoutResult, max_result_rect, 16);
PF_AT(PF_CheckoutResult, par, 32);
PF_AT(PF_CheckoutResult, solid, 40);
PF_AT(PF_CheckoutResult, reservedB, 41);
PF_AT(PF_CheckoutResult, ref_width, 44);
PF_AT(PF_CheckoutResult, ref_height, 48);
PF_AT(PF_CheckoutResult, reserved, 52);
PF_SIZE(PF_PreRenderInput, 64);
PF_AT(PF_PreRenderInput, output_request, 0);
PF_AT(PF_PreRenderInput, bitdepth, 44);
PF_AT(PF_PreRenderInput, gpu_data, 48);
PF_AT(PF_PreRenderInput, what_gpu, 56);
PF_AT(PF_PreRenderInput, device_index, 60);
PF_SIZE(PF_PreRenderOutput, 56);
PF_AT(PF_PreRenderOutput, result_rect, 0);
PF_AT(PF_PreRenderOutput, max_result_rect, 16);
PF_AT(PF_PreRenderOutput, solid, 32);
PF_AT(PF_PreRenderOutput, reserved, 33);
PF_AT(PF_PreRenderOutput, flags, 34);
PF_AT(PF_PreRenderOutput, pre_render_data, 40);
PF_AT(PF_PreRenderOutput, delete_pre_render_data_func, 48);
PF_SIZE(PF_PreRenderCallbacks, 16);
PF_AT(PF_PreRenderCallbacks, checkout_layer, 0);
PF_AT(PF_PreRenderCallbacks, GuidMixInPtr, 8);
PF_SIZE(PF_PreRenderExtra, 24);
PF_AT(PF_PreRenderExtra, input, 0);
PF_AT(PF_PreRenderExtra, output, 8);
PF_AT(PF_PreRenderExtra, cb, 16);
PF_SIZE(PF_SmartRenderInput, 72);
PF_AT(PF_SmartRenderInput, output_request, 0);
PF_AT(PF_SmartRenderInput, bitdepth, 44);
PF_AT(PF_SmartRenderInput, pre_render_data, 48);
PF_AT(PF_SmartRenderInput, gpu_data, 56);
PF_AT(PF_SmartRenderInput, what_gpu, 64);
PF_AT(PF_SmartRenderInput, device_index, 68);
PF_SIZE(PF_SmartRenderCallbacks, 24);
PF_AT(PF_SmartRenderCallbacks, checkout_layer_pixels, 0);
PF_AT(PF_SmartRenderCallbacks, checkin_layer_pixels, 8);
PF_AT(PF_SmartRenderCallbacks, checkout_output, 16);
PF_SIZE(PF_SmartRenderExtra, 16);
PF_AT(PF_SmartRenderExtra, input, 0);
PF_AT(PF_SmartRenderExtra, cb, 8);
#undef PF_AT
#undef PF_SIZE
#undef PF_STATIC_ASSERT

#ifdef __cplusplus
}  // extern "C"
#endif
