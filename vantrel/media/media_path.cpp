/*
 * Sorts command-line names into images, sequences and videos, checks input files, and maps between
 * frame numbers and sequence file names. Parsing splits a sequence name around its number field
 * into prefix, padding and suffix. SequenceFileName joins those parts again for one number, while
 * FindSequenceNumbers takes them off the names in a folder. Both directions format numbers with
 * the same padding, and they must stay in step for a listed number to lead back to its file.
 */
#include "vantrel/media/media_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "vantrel/common/cli_error.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

std::string ToLower(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 give where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsVideoExtension(const std::string& extension) {
    static constexpr const char* kVideo[] = {"mp4", "mov",  "webm", "mkv", "avi",  "m4v",
                                             "mpg", "mpeg", "mxf",  "ts",  "m2ts", "mts",
                                             "flv", "wmv",  "ogv",  "3gp", "y4m"};
    return std::any_of(std::begin(kVideo), std::end(kVideo),
                       [&](const char* e) { return extension == e; });
}

void CheckInputFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) throw InputError(Quoted(path) + ": no such file");
        throw InputError(Quoted(path) + ": cannot open: " + std::strerror(errno));
    }
    // Shared by the two checks below: once on what stat reports for the name, and once on what the
    // open actually returned.
    const auto refuse = [&](const struct stat& node) {
        if (S_ISDIR(node.st_mode)) throw InputError(Quoted(path) + ": is a folder, not a file");
        if (!S_ISREG(node.st_mode)) {
            throw InputError(Quoted(path) + ": is not a regular file (" +
                             (S_ISFIFO(node.st_mode)   ? "a FIFO"
                              : S_ISSOCK(node.st_mode) ? "a socket"
                                                       : "a device") +
                             ")");
        }
    };
    refuse(info);
    // stat succeeds on files the permissions keep us from reading. The open
    // never blocks (O_NONBLOCK: a FIFO swapped in after the stat), and what
    // it opened is checked again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // This is where a file without read permission is reported, since stat needs no read
    // permission on the file itself.
    if (fd < 0) throw InputError(Quoted(path) + ": cannot open: " + std::strerror(errno));
    struct stat opened {};
    const bool ok = ::fstat(fd, &opened) == 0;
    ::close(fd);
    // The descriptor is closed before this check, so a throw from here on leaks nothing.
    if (ok) refuse(opened);
    if (opened.st_size == 0) throw InputError(Quoted(path) + ": is empty (0 bytes)");
}

bool IsVideoOutputExtension(const std::string& extension) {
    return extension == "mp4" || extension == "mov" || extension == "webm";
}

namespace {

// Finds one number field in a file name: printf "%d", "%0Nd", "%Nd", or a
// run of '#'. Returns false when there is none; sets start, length, padding.
bool FindNumberField(const std::string& name, const std::string& whole, std::size_t& start,
                     std::size_t& length, int& padding) {
    bool found = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        std::size_t fieldStart = i, fieldLength = 0;
        int fieldPadding = 0;
        if (name[i] == '%') {
            // Both percent signs are skipped together; otherwise the second one in "%%04d" would
            // be taken for the start of a field.
            if (i + 1 < name.size() && name[i + 1] == '%') {
                ++i;  // a literal percent sign
                continue;
            }
            // A percent sign that starts no field ("100%.mp4") is itself.
            if (i + 1 >= name.size() ||
                (name[i + 1] != 'd' && !std::isdigit(static_cast<unsigned char>(name[i + 1])))) {
                continue;
            }
            std::size_t j = i + 1;
            while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) ++j;
            // Digits after a percent sign commit the name to being a field, so "%04x" is an error
            // and not literal text.
            if (j >= name.size() || name[j] != 'd') {
                throw InputError(Quoted(whole) +
                                 ": a frame number field is written %d, %04d or ####");
            }
            const std::string digits = name.substr(i + 1, j - i - 1);
            fieldPadding = digits.empty() ? 0 : std::stoi(digits.substr(0, 3));
            if (fieldPadding > 18) {
                throw InputError(Quoted(whole) + ": frame number field is wider than 18 digits");
            }
            // The length covers the percent sign, the digits and the 'd': "%04d" at i = 5 has j =
            // 8, so its length is 4 and its padding 4.
            fieldLength = j + 1 - i;
        } else if (name[i] == '#') {
            std::size_t j = i;
            while (j < name.size() && name[j] == '#') ++j;
            fieldPadding = static_cast<int>(j - i);
            // Eighteen digits is also the longest number FindSequenceNumbers accepts, and such a
            // number fits in 64 bits.
            if (fieldPadding > 18) {
                throw InputError(Quoted(whole) + ": frame number field is wider than 18 digits");
            }
            fieldLength = j - i;
        } else {
            continue;
        }
        // The scan goes on after the first field just to catch a second one, which would leave it
        // unclear where the frame number belongs.
        if (found) {
            throw InputError(Quoted(whole) + ": a sequence name has one frame number field");
        }
        found = true;
        start = fieldStart;
        length = fieldLength;
        padding = fieldPadding;
        // Moves to the field's last character; the loop's own increment then steps past it, so
        // "####" counts as one field and not four.
        i = fieldStart + fieldLength - 1;
    }
    return found;
}

// A file name's literal text: "%%" stands for "%".
std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // Skips the second sign of a pair, so "50%%" becomes "50%", while a percent sign on its
        // own is copied as it is.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
    return out;
}

}  // namespace

namespace {

// The name as one file: a video by its extension, else an image.
MediaPath LiteralPath(const std::string& text) {
    MediaPath path;
    path.text = text;
    std::string ext = fs::path(text).extension().string();
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    path.extension = ToLower(ext);
    path.kind = IsVideoExtension(path.extension) ? MediaKind::kVideo : MediaKind::kImage;
    return path;
}

}  // namespace

MediaPath ParseInputPath(const std::string& text) {
    struct stat info {};
    // Looking on disk first lets a file really named "shot.####.exr" be read as that one image.
    // The test is for existence alone; whether the file can be read is left to CheckInputFile.
    if (::stat(text.c_str(), &info) == 0) return LiteralPath(text);
    return ParseMediaPath(text);
}

MediaPath ParseOutputPath(const std::string& text, MediaKind inputKind) {
    MediaPath path = ParseMediaPath(text);
    // Just the hash form falls back to literal text. A printf field such as "%04d" stays a
    // sequence even when the input is a single image.
    if (path.kind == MediaKind::kSequence && path.hashField && inputKind == MediaKind::kImage) {
        return LiteralPath(text);
    }
    return path;
}

MediaPath ParseMediaPath(const std::string& text) {
    MediaPath path;
    path.text = text;
    const fs::path p(text);
    const std::string name = p.filename().string();
    std::string ext = p.extension().string();
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    path.extension = ToLower(ext);

    std::size_t start = 0, length = 0;
    int padding = 0;
    // The search sees the file name without its folder, so a '%' or '#' in a folder name is never
    // a field. The start and length are offsets into that file name; the full text serves error
    // messages.
    const bool field = FindNumberField(name, text, start, length, padding);
    // A video file is one file: hashes in its name ("take #2.mp4") are text.
    if (field && name[start] == '#' && IsVideoExtension(path.extension)) {
        path.kind = MediaKind::kVideo;
        return path;
    }
    if (field) {
        path.hashField = name[start] == '#';
        path.kind = MediaKind::kSequence;
        path.folder = p.parent_path().string();
        // The name is cut first and unescaped afterwards, because the offsets count the doubled
        // percent signs. For "a%%b.%04d.png" the start is 5, the prefix "a%b." and the suffix
        // ".png".
        path.prefix = Unescape(name.substr(0, start));
        path.suffix = Unescape(name.substr(start + length));
        path.padding = padding;
    } else if (IsVideoExtension(path.extension)) {
        path.kind = MediaKind::kVideo;
    } else {
        path.kind = MediaKind::kImage;
    }
    return path;
}

std::string SequenceFileName(const MediaPath& path, std::int64_t number) {
    char digits[48];
    // The padding is a minimum width: with 4, frame 7 gives "0007" and frame 12345 keeps its five
    // digits. With 0 nothing is padded. The buffer has room for any 64-bit number at the widest
    // parsed padding of 18.
    std::snprintf(digits, sizeof digits, "%0*lld", path.padding, static_cast<long long>(number));
    const std::string name = path.prefix + digits + path.suffix;
    return path.folder.empty() ? name : (fs::path(path.folder) / name).string();
}

std::vector<std::int64_t> FindSequenceNumbers(const MediaPath& path) {
    std::vector<std::int64_t> numbers;
    const fs::path folder = path.folder.empty() ? fs::path(".") : fs::path(path.folder);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        throw InputError(Quoted(path.text) + ": cannot list folder " + Quoted(folder.string()) +
                         ": " + ec.message());
    }
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        // At least one character must be left for the number. This also keeps the subtractions
        // below from wrapping and the prefix and suffix from overlapping in a short name.
        if (name.size() <= path.prefix.size() + path.suffix.size()) continue;
        if (name.compare(0, path.prefix.size(), path.prefix) != 0) continue;
        if (name.compare(name.size() - path.suffix.size(), path.suffix.size(), path.suffix) != 0) {
            continue;
        }
        const std::string digits =
            name.substr(path.prefix.size(), name.size() - path.prefix.size() - path.suffix.size());
        // The cap of 18 digits keeps stoll from throwing on a long run of digits in an unrelated
        // file name.
        if (digits.empty() || digits.size() > 18 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            continue;
        }
        const std::int64_t number = std::stoll(digits);
        // Only names the pattern itself would produce (no stray padding).
        char formatted[48];
        std::snprintf(formatted, sizeof formatted, "%0*lld", path.padding,
                      static_cast<long long>(number));
        // With padding 4, "007" parses as 7 but formats as "0007", so it is skipped. As one number
        // has one accepted spelling, the result holds no duplicates.
        if (digits != formatted) continue;
        std::error_code typeError;
        // The error_code overload returns false when the type cannot be read, so such an entry is
        // skipped instead of ending the listing with an exception.
        if (!entry.is_regular_file(typeError)) continue;
        numbers.push_back(number);
    }
    // Directory iteration has no defined order, so the ascending order comes from this sort.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

}  // namespace vantrel::cli
