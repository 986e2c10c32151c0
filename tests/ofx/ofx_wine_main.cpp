// The Windows OpenFX bundle under Wine: its PE exports (exactly the three
// entry points) and imports (Windows' own DLLs only), then the raw host's
// renders of the scenes, compared byte for byte with the Linux bundle's.
//
// Usage: vantrel_ofx_wine_test <Vantrel.ofx> <ofx_linux_renders.bin>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/ofx/ofx_scene_renders.h"

namespace {

// Failed checks are only counted, so one run reports them all; main turns the count into the exit
// code.
int gFailures = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++gFailures;
}

// A loaded module's handle is the address its image is mapped at, so offsets stored in the headers
// can be added to it directly.
const IMAGE_NT_HEADERS64* NtHeaders(HMODULE module) {
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
}

std::vector<std::string> ExportNames(HMODULE module) {
    std::vector<std::string> names;
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DATA_DIRECTORY& dir =
        NtHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0) return names;
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* rvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        names.emplace_back(reinterpret_cast<const char*>(base + rvas[i]));
    }
    // Functions exported only by ordinal have no name. Four functions with three names add this
    // marker, and main's comparison with the exact list then fails.
    if (exports->NumberOfFunctions != exports->NumberOfNames) names.emplace_back("(unnamed)");
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ImportNames(HMODULE module) {
    std::vector<std::string> names;
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DATA_DIRECTORY& dir =
        NtHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return names;
    // The import table has no stored length here; a descriptor whose Name is zero ends it.
    for (const auto* d =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         d->Name != 0; ++d) {
        std::string n = reinterpret_cast<const char*>(base + d->Name);
        // DLL names ignore case and binaries spell them differently, so KERNEL32.dll has to match
        // the lower-case list in IsWindowsDll.
        std::transform(n.begin(), n.end(), n.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        names.push_back(n);
    }
    return names;
}

bool IsWindowsDll(const std::string& n) {
    for (const char* s : {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "ntdll.dll",
                          "ucrtbase.dll", "shell32.dll"}) {
        if (n == s) return true;
    }
    // rfind with position 0 can match only at the start, so this is a prefix test for the API set
    // DLLs.
    return n.rfind("api-ms-win-", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vantrel_ofx_wine_test <Vantrel.ofx> <linux_renders.bin>\n");
        return 2;
    }
    HMODULE module = LoadLibraryA(argv[1]);
    Check(module != nullptr, "the bundle's binary loads");
    // The header readers below would dereference a null base, so the run ends here.
    if (module == nullptr) return 1;
    Check(ExportNames(module) ==
              std::vector<std::string>{"OfxGetNumberOfPlugins", "OfxGetPlugin", "OfxSetHost"},
          "exports exactly OfxGetNumberOfPlugins, OfxGetPlugin and OfxSetHost");
    for (const std::string& n : ImportNames(module)) {
        Check(IsWindowsDll(n), "imports only Windows' own DLLs: " + n);
    }
    // Drops this load before RenderOfxScenes loads the same binary again through its own hosts.
    FreeLibrary(module);

    std::vector<std::vector<std::uint8_t>> renders;
    const std::string problem = vantrel::test::ofxhost::RenderOfxScenes(argv[1], renders);
    Check(problem.empty(), "the raw host renders every scene " + problem);
    std::vector<std::vector<std::uint8_t>> linux;
    Check(vantrel::test::ofxhost::ReadRenders(argv[2], linux), "the Linux renders read");
    Check(renders.size() == linux.size(), "as many scenes as the Linux renders");
    // Only the scenes present on both sides are compared; a difference in number has already been
    // counted as a failure above.
    for (std::size_t i = 0; i < std::min(renders.size(), linux.size()); ++i) {
        Check(renders[i] == linux[i], "scene " + std::to_string(i) + " renders the Linux bytes");
    }
    std::printf("%d failure(s)\n", gFailures);
    return gFailures == 0 ? 0 : 1;
}
