// The Windows plug-in under test: loads Vantrel.aex, checks its PE exports
// and imports, reads its PiPL and version record through the Windows
// resource and version APIs, runs About, Global Setup and Params Setup
// through the host side, renders the shared scenes at 8 bits, 16 bits and
// float, and compares them with the Linux build's renders; then drives the
// plug-in through the raw host's byte buffers (the host's literal offsets)
// and compares what it reads there with the host side's records and render.
//   vantrel_wine_test PLUGIN LINUX_RENDERS
//
// Index
//   Checks .................. Check, CheckEqual
//   PE tables ............... ExportNames, ImportNames
//   Resources ............... CheckPipl, CheckVersionRecord
//   Host side ............... CheckCommands, CheckRenders
//   Raw host ................ CheckRawHost
//   main

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostside/host.h"
#include "params/param_index.h"
#include "plugin/identity.h"
#include "tests/hostside/raw_host.h"
#include "tests/plugin/pipl_expected.h"
#include "tests/support/test_scene.h"
#include "tests/windows/scene_renders.h"

namespace {

using vantrel::hostside::Host;

// ---------------------------------------------------------------- checks

int gFailures = 0;

// Prints a line for every check, passed or not, and only counts failures, so one run reports them
// all. It never stops the caller: a function that can't go on after a failed check has to return
// by itself, as CheckPipl does on a null resource. main turns gFailures into the exit code.
void Check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++gFailures;
}

// Works for arithmetic types only, because the failure text goes through std::to_string; strings
// belong in CheckText. The two sides may differ in type, so call sites cast where signed and
// unsigned values would otherwise meet, as with the out flags.
template <typename A, typename B>
void CheckEqual(const A& actual, const B& expected, const std::string& what) {
    const bool ok = actual == expected;
    if (ok) {
        Check(true, what);
    } else {
        Check(false, what + " (got " + std::to_string(actual) + ", want " +
                         std::to_string(expected) + ")");
    }
}

void CheckText(const std::string& actual, const std::string& expected, const std::string& what) {
    Check(actual == expected, what + (actual == expected ? "" : " (got \"" + actual + "\")"));
}

// ---------------------------------------------------------------- PE tables

const IMAGE_NT_HEADERS64* NtHeaders(HMODULE module) {
    // An HMODULE is the address at which the loader mapped the image, so every relative virtual
    // address in the PE headers becomes a pointer by adding it to this base.
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
}

// Returns the DLL name stored in the export directory and appends the exported names to names in
// table order. An image without an export directory gives "" and leaves names as it was.
std::string ExportDllName(HMODULE module, std::vector<std::string>& names) {
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DATA_DIRECTORY& dir =
        NtHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0) return "";
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        names.emplace_back(reinterpret_cast<const char*>(base + nameRvas[i]));
    }
    // An export by ordinal alone has a function entry but no name. With 4 functions and 3 names,
    // the placeholder becomes a fourth element, so the exact list comparison in CheckPeTables
    // fails instead of overlooking the extra export.
    if (exports->NumberOfFunctions != exports->NumberOfNames)
        names.emplace_back("(unnamed export)");
    return reinterpret_cast<const char*>(base + exports->Name);
}

// Lists the DLLs in the import table in lower case, since Windows treats DLL names without regard
// to case and linkers spell them differently: KERNEL32.dll becomes kernel32.dll, the form
// IsWindowsDll compares with.
std::vector<std::string> ImportNames(HMODULE module) {
    std::vector<std::string> names;
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DATA_DIRECTORY& dir =
        NtHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return names;
    // The descriptor array carries no count; a zeroed descriptor ends it, so a Name of 0 is the
    // stop condition.
    for (const auto* d =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         d->Name != 0; ++d) {
        std::string n = reinterpret_cast<const char*>(base + d->Name);
        // The lambda takes unsigned char because std::tolower is undefined for negative values,
        // which a plain char can hold.
        std::transform(n.begin(), n.end(), n.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        names.push_back(n);
    }
    return names;
}

// Expects a name already in lower case, as ImportNames delivers it; the comparison itself is
// case-sensitive.
bool IsWindowsDll(const std::string& lowerName) {
    static const char* const kSystem[] = {"kernel32.dll", "msvcrt.dll", "user32.dll",
                                          "advapi32.dll", "ntdll.dll",  "ucrtbase.dll",
                                          "shell32.dll",  "ws2_32.dll"};
    for (const char* s : kSystem) {
        if (lowerName == s) return true;
    }
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. It accepts the whole family of API set names, such as
    // api-ms-win-crt-runtime-l1-1-0.dll, without listing them.
    return lowerName.rfind("api-ms-win-", 0) == 0;
}

void CheckPeTables(HMODULE module) {
    const IMAGE_NT_HEADERS64* nt = NtHeaders(module);
    CheckEqual(static_cast<int>(nt->FileHeader.Machine), IMAGE_FILE_MACHINE_AMD64,
               "64-bit x86 image");
    Check((nt->FileHeader.Characteristics & IMAGE_FILE_DLL) != 0, "image is a DLL");
    std::vector<std::string> exports;
    CheckText(ExportDllName(module, exports), "Vantrel.aex", "export table name");
    // The vectors are compared element by element, so order counts. The PE name table is sorted by
    // byte value, which puts EffectMain first and the shorter PluginDataEntryFunction before the
    // same name with a 2; a new export has to be inserted here in that order.
    const std::vector<std::string> expected = {"EffectMain", "PluginDataEntryFunction",
                                               "PluginDataEntryFunction2"};
    Check(exports == expected,
          "exports exactly EffectMain, PluginDataEntryFunction and PluginDataEntryFunction2");
    for (const std::string& n : ImportNames(module)) {
        // One check per DLL, so that a stray dependency, for instance a compiler runtime, is named
        // in its own FAIL line.
        Check(IsWindowsDll(n), "imports only Windows' own DLLs: " + n);
    }
}

// ---------------------------------------------------------------- resources

std::vector<std::uint8_t> gPipl;

// Besides checking the resource, this fills gPipl, from which PiplValue later reads the flags and
// version for CheckCommands. It therefore has to run first; if it returns early, gPipl stays empty
// and every PiplValue lookup gives 0.
void CheckPipl(HMODULE module) {
    const WORD language = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    // MAKELANGID puts the sublanguage above bit 10: (1 << 10) | 9 = 1033, the number used in the
    // messages and by the lookup below.
    CheckEqual(static_cast<int>(language), 1033, "resource language");
    HRSRC found = FindResourceExA(module, "PiPL", MAKEINTRESOURCEA(16000), language);
    Check(found != nullptr, "PiPL resource 16000, language 1033, present");
    if (found == nullptr) return;
    HGLOBAL loaded = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
    Check(bytes != nullptr, "PiPL resource loads");
    if (bytes == nullptr) return;
    gPipl.assign(bytes, bytes + size);
    CheckEqual(static_cast<std::size_t>(size), sizeof vantrel::test::kExpectedPipl, "PiPL size");
    // The size is tested first so that memcmp never reads past the end of kExpectedPipl when the
    // resource is larger.
    Check(size == sizeof vantrel::test::kExpectedPipl &&
              std::memcmp(bytes, vantrel::test::kExpectedPipl, size) == 0,
          "PiPL bytes as laid out");
}

// Walks the property records in gPipl and returns the first four data bytes of the one whose key
// matches. The key parameter takes exactly four characters plus the terminator. A key that isn't
// found gives 0, the same as a property whose value is 0.
std::uint32_t PiplValue(const char (&key)[5]) {
    const std::uint32_t wanted = vantrel::FourCharCode(key);
    std::size_t at = 10;
    // Records start after 10 leading bytes. Each needs 16 bytes of header and at least 4 of data,
    // so the bound of 20 keeps all three reads below inside the buffer.
    while (at + 20 <= gPipl.size()) {
        std::uint32_t k, length, value;
        // Copied rather than read through a pointer because the fields are not aligned: the first
        // key lies at offset 10 + 4 = 14.
        std::memcpy(&k, gPipl.data() + at + 4, 4);
        std::memcpy(&length, gPipl.data() + at + 12, 4);
        std::memcpy(&value, gPipl.data() + at + 16, 4);
        if (k == wanted) return value;
        // Data is padded to a multiple of four, while length holds the unpadded size. A length of
        // 5 rounds up to 8, so the next record is 24 bytes on; a length of 4 gives 20.
        at += 16 + ((length + 3u) & ~3u);
    }
    return 0;
}

// Looks up one string in the table 040904b0, which is language 0x0409 and code page 0x04B0 (1200)
// in hex, the same pair that CheckVersionRecord expects in the translation entry. A failed lookup
// returns a marker text that matches none of the expected strings, so it shows up as an ordinary
// mismatch.
std::string VersionString(const std::vector<char>& info, const char* name) {
    const std::string path = std::string("\\StringFileInfo\\040904b0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), path.c_str(), &value, &length) || value == nullptr) {
        return "(missing)";
    }
    // The pointer leads into info, so the text is copied out before it is returned.
    return std::string(static_cast<const char*>(value));
}

// The version functions take a file path and not a module handle, so the path of the loaded image
// is fetched first and the record is read from the file on disk.
void CheckVersionRecord(HMODULE module) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    Check(size > 0, "version record present");
    if (size == 0) return;
    std::vector<char> info(size);
    Check(GetFileVersionInfoA(path, 0, size, info.data()) != 0, "version record reads");

    void* value = nullptr;
    UINT length = 0;
    // The path "\\" selects the fixed part of the record. The length is checked before the cast so
    // that no field is read beyond the block.
    if (VerQueryValueA(info.data(), "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        CheckEqual(fixed->dwSignature, 0xFEEF04BDul, "fixed version signature");
        CheckEqual(fixed->dwFileVersionMS, 0x00010002ul, "file version 1.2");
        CheckEqual(fixed->dwFileVersionLS, 0x00000001ul, "file version .0.1");
        CheckEqual(fixed->dwProductVersionMS, 0x00010002ul, "product version 1.2");
        CheckEqual(fixed->dwProductVersionLS, 0x00000001ul, "product version .0.1");
        CheckEqual(fixed->dwFileFlagsMask, 0x3Ful, "file flags mask");
        CheckEqual(fixed->dwFileFlags, 0ul, "no file flags");
        CheckEqual(fixed->dwFileOS, 0x00040004ul, "Windows NT, Win32");
        CheckEqual(fixed->dwFileType, static_cast<unsigned long>(VFT_DLL), "dynamic library");
    } else {
        Check(false, "fixed version information");
    }
    CheckText(VersionString(info, "FileDescription"), "Vantrel effect for After Effects",
              "FileDescription");
    CheckText(VersionString(info, "FileVersion"), "1.2.0.1", "FileVersion");
    CheckText(VersionString(info, "InternalName"), "Vantrel", "InternalName");
    CheckText(VersionString(info, "OriginalFilename"), "Vantrel.aex", "OriginalFilename");
    CheckText(VersionString(info, "ProductName"), "Vantrel", "ProductName");
    CheckText(VersionString(info, "ProductVersion"), "1.2.0.1", "ProductVersion");
    CheckText(VersionString(info, "CompanyName"), VANTREL_COMPANY_NAME, "CompanyName");
    // The entry is an array of WORD pairs, language then code page. Four bytes make one pair, and
    // only the first pair is checked.
    if (VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
        const auto* words = static_cast<const WORD*>(value);
        CheckEqual(static_cast<int>(words[0]), 0x0409, "translation language");
        CheckEqual(static_cast<int>(words[1]), 1200, "translation code page");
    } else {
        Check(false, "translation entry");
    }
}

// ---------------------------------------------------------------- host side

void CheckCommands(Host& host) {
    // Starting the plug-in fills in the registration, version, flags and parameters that the
    // checks below read. The host is passed by reference, so main hands the same started host on
    // to CheckRenders and CheckRawHost, which depend on it.
    const vantrel::hostside::HostResult started = vantrel::hostside::StartPlugin(host);
    CheckEqual(started.code, 0, "registration, global setup and parameter setup");
    const vantrel::hostside::Registration& r = host.registration;
    CheckText(r.name, "Vantrel", "registered name");
    CheckText(r.matchName, "ORN Vantrel", "registered match name");
    CheckText(r.category, "Stylize", "registered category");
    CheckText(r.entryPoint, "EffectMain", "registered entry point");
    CheckEqual(r.kind, 0x65464B54u, "registered kind");
    CheckEqual(r.apiMajor, 13, "registered interface version major");
    CheckEqual(r.apiMinor, 29, "registered interface version minor");
    CheckEqual(r.reserved, 8, "registration reserved value");
    CheckEqual(r.callbackVersion, 2, "registered through PluginDataEntryFunction2");
    CheckEqual(host.version, 0x00090001u, "global setup version");
    // The version and flags exist twice, in the PiPL resource and in what Global Setup returns,
    // and After Effects expects them to agree. Changing one without the other fails here.
    CheckEqual(host.version, PiplValue("eVER"), "global setup version equals eVER");
    CheckEqual(static_cast<std::uint32_t>(host.outFlags), PiplValue("eGLO"),
               "out flags equal eGLO");
    CheckEqual(static_cast<std::uint32_t>(host.outFlags2), PiplValue("eGL2"),
               "out flags 2 equal eGL2");
    // Parameter 0 is the input layer, which the host supplies itself, so the plug-in adds one
    // parameter fewer than the count it declares.
    CheckEqual(host.addParamCalls, vantrel::kParamCount - 1, "parameters added");
    CheckEqual(host.numParams, vantrel::kParamCount, "parameters declared");

    const vantrel::hostside::HostResult about = vantrel::hostside::SendCommand(host, PF_Cmd_ABOUT);
    CheckEqual(about.code, 0, "About returns 0");
    CheckText(about.message,
              "Vantrel v1.2\rDetect blob regions per frame and draw machine-vision HUD "
              "overlays: boxes, markers, labels, connection lines, and per-blob region effects.",
              "About text");
}

// Renders the scenes in this process and pairs them by position with those in the Linux file. Both
// lists come from the same case table, so a file written before that table changed shows up as a
// difference in count or name.
void CheckRenders(const Host& host, const std::string& linuxRendersPath) {
    const std::vector<vantrel::test::SceneRender> mine = vantrel::test::RenderAllScenes(host);
    std::vector<vantrel::test::SceneRender> linux;
    const bool read = vantrel::test::ReadSceneRenders(linuxRendersPath, linux);
    Check(read, "Linux renders read from " + linuxRendersPath +
                    (read ? "" : " (run the Linux release tests first)"));
    if (!read) return;
    CheckEqual(mine.size(), linux.size(), "as many scenes as the Linux build");
    // Bounded by both lists, so the scenes they share are still compared when the counts differ.
    for (std::size_t i = 0; i < mine.size() && i < linux.size(); ++i) {
        CheckEqual(mine[i].code, 0, "scene " + mine[i].name + " renders");
        // Pairs are formed by index alone; without this check, a shifted list would look like a
        // pixel difference.
        CheckText(linux[i].name, mine[i].name, "scene order");
        // An empty result means equal; otherwise it is a position such as "12,7", or "size" or
        // "code", and goes into the message. The number of changed pixels is printed for
        // information and is not itself checked.
        const std::string diff = vantrel::test::FirstDifference(mine[i], linux[i]);
        Check(diff.empty(), "scene " + mine[i].name + " equals the Linux render (" +
                                std::to_string(mine[i].changedPixels) + " pixels drawn" +
                                (diff.empty() ? ")" : "; first difference at " + diff + ")"));
    }
}

// ---------------------------------------------------------------- raw host

void CheckRawHost(HMODULE module, const Host& host) {
    namespace raw = vantrel::rawhost;
    raw::EntryPoints plugin;
    // Copies the bits of the FARPROC into a function pointer of the proper type, which avoids a
    // cast between unrelated function types. A missing export leaves the target null, which is
    // tested below.
    const auto symbol = [&](const char* name, auto& function) {
        FARPROC p = GetProcAddress(module, name);
        std::memcpy(&function, &p, sizeof p);
    };
    symbol("EffectMain", plugin.effectMain);
    symbol("PluginDataEntryFunction", plugin.entry1);
    symbol("PluginDataEntryFunction2", plugin.entry2);
    if (plugin.effectMain == nullptr || plugin.entry2 == nullptr) {
        Check(false, "raw host finds the entry points");
        return;
    }
    raw::RawHost rh;
    // Set before the first call into the plug-in. rh is a local, so gHost must not be used once
    // this function has returned.
    raw::gHost = &rh;
    Check(plugin.entry2(&rh, raw::Register2, nullptr, "raw host", "1") == 0 &&
              rh.name == "Vantrel" && rh.matchName == "ORN Vantrel" &&
              rh.entryPoint == "EffectMain" && rh.kind == 0x65464B54 && rh.supportUrl.empty(),
          "raw host: version-2 registration");

    raw::Buffer out;
    // The call comes first in the && chain, so the buffer is inspected only after setup has
    // returned 0. The four changed runs stand for version, global data, flags and flags 2; a write
    // at some other offset would add a run and fail the check.
    Check(raw::Send(plugin, rh, raw::kCmdGlobalSetup, nullptr, &out) == 0 &&
              raw::Get<std::uint32_t>(out.data(), raw::kOutVersion) == 0x00090001u &&
              raw::Get<std::int32_t>(out.data(), raw::kOutFlags) == 0x02000004 &&
              raw::Get<std::int32_t>(out.data(), raw::kOutFlags2) == 0x08001408 &&
              raw::ChangedRuns(out).size() == 4 &&
              raw::Get<void*>(out.data(), raw::kOutGlobalData) != nullptr,
          "raw host: global setup writes version, global data, flags and flags 2 at the host's "
          "offsets only");
    // The global data pointer is taken from out here, before Params Setup is given the same
    // buffer.
    Check(raw::SendGlobalSetdown(plugin, rh, raw::Get<void*>(out.data(), raw::kOutGlobalData)) == 0,
          "raw host: global setdown frees the global data");

    // A blank record takes slot 0 for the input layer, so that the definitions the plug-in adds
    // land at the same indices as in host.params and the kParam constants.
    rh.params.emplace_back(raw::kParamSize, 0);
    const bool setUp = raw::Send(plugin, rh, raw::kCmdParamsSetup, nullptr, &out) == 0;
    CheckEqual(raw::Get<std::int32_t>(out.data(), raw::kOutNumParams), vantrel::kParamCount,
               "raw host: parameters declared");
    // Equal sizes are required before the loop, which indexes both lists with the same i. It
    // starts at 1 to skip the input layer and ends at the first mismatch, because same is part of
    // its condition.
    bool same = setUp && rh.params.size() == host.params.size();
    for (std::size_t i = 1; same && i < rh.params.size(); ++i) {
        const PF_ParamDef& d = host.params[i].def;
        const std::uint8_t* r = rh.params[i].data();
        same = raw::Get<std::int32_t>(r, raw::kParamId) == d.uu.id &&
               raw::Get<std::int32_t>(r, raw::kParamType) == d.param_type &&
               raw::TextAt(r, raw::kParamName, 32) == d.name &&
               std::memcmp(r + raw::kValue, &d.u, 4) == 0;
    }
    Check(same, "raw host: every definition reads as the host side's record");

    // Writes values straight into the raw records, in the type each parameter stores: a double for
    // the thickness, a 32-bit integer for the checkbox. The reference host below must get the same
    // two values, or the renders can't be equal.
    raw::Put<double>(rh.params[vantrel::kParamBorderThickness].data(), raw::kValue, 3.0);
    raw::Put<std::int32_t>(rh.params[vantrel::kParamEnableMarkers].data(), raw::kValue, 1);
    vantrel::test::OwnedFrame frame = vantrel::test::MakeTestScene(64, 48);
    raw::Buffer pixels;
    const raw::RawRender rendered =
        raw::RenderThroughRawRecords(plugin, rh, frame.view.data, 64, 48, pixels);
    Check(rendered.preRenderCode == 0 && rendered.renderCode == 0 &&
              rendered.outputRecordsUntouched && rendered.resultRectsMatch && rh.requestMatched &&
              rh.pixelCheckins == 1 && rh.acquires == rh.releases,
          "raw host: smart pre-render and smart render");

    // A copy, so that these settings don't leak into the caller's host.
    Host reference = host;
    vantrel::hostside::SetParamValue(reference, vantrel::kParamBorderThickness, 3.0);
    vantrel::hostside::SetParamValue(reference, vantrel::kParamEnableMarkers, 1);
    const vantrel::hostside::OwnedWorld input =
        vantrel::hostside::WorldFromFrame(frame.view, PF_PixelFormat_ARGB32);
    vantrel::hostside::RenderJob job;
    // Returns the same input for whichever frame is asked for. The lambda captures input by
    // reference, so input has to stay alive until RenderFrame is done.
    job.frames = [&input](std::int32_t) { return &input.world; };
    const vantrel::hostside::RenderOutcome expected =
        vantrel::hostside::RenderFrame(reference, job);
    // The last comparison keeps the test meaningful: if both paths merely passed the input
    // through, they would agree with each other but also equal the source frame.
    Check(expected.code == 0 && vantrel::hostside::PackedBytes(expected.output) == pixels &&
              pixels != frame.pixels,
          "raw host: the render equals the host side's");
    // Checked last so that the count covers every call made above.
    CheckEqual(rh.traps, 0, "raw host: no entry outside the effect's was called");
}

}  // namespace

// Exit codes are 0 when all checks pass, 1 when one fails or the plug-in doesn't load, and 2 for
// wrong usage.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PLUGIN LINUX_RENDERS\n", argv[0]);
        return 2;
    }
    vantrel::hostside::PluginLibrary plugin;
    const vantrel::hostside::HostResult loaded = vantrel::hostside::LoadPlugin(argv[1], plugin);
    Check(loaded.ok(), "LoadLibrary " + std::string(argv[1]) + " " + loaded.message);
    if (!loaded.ok()) return 1;
    // Borrowed from plugin, which owns the handle and has to outlive every use of module and host
    // below.
    HMODULE module = static_cast<HMODULE>(plugin.handle.get());

    // The order matters: CheckPipl supplies the values CheckCommands compares with, and
    // CheckCommands starts the host that the two render checks use.
    CheckPeTables(module);
    CheckPipl(module);
    CheckVersionRecord(module);
    Host host = vantrel::hostside::MakeHost(plugin);
    CheckCommands(host);
    CheckRenders(host, argv[2]);
    CheckRawHost(module, host);

    std::printf("%d failure%s\n", gFailures, gFailures == 1 ? "" : "s");
    return gFailures == 0 ? 0 : 1;
}
