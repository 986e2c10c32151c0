// What a file name on the command line stands for: one image, an image
// sequence, or a video file.
//
// The kind follows from the name alone. A sequence has one frame-number
// field in its file name, printf style (`shot.%04d.exr`, `shot.%d.png`) or
// as a run of hashes (`shot.####.exr`, four digits). A video has one of the
// video extensions below. Anything else is a single image. Sequences on
// disk are found by listing the folder: every file whose name is the
// pattern filled with some number.
//
// CheckInputFile vets a file before a decoder opens it: only regular files
// that can be opened are read, so a folder, a FIFO with no writer (which
// would block the open for ever) or a device never reaches a decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::cli {

enum class MediaKind { kImage, kSequence, kVideo };

struct MediaPath {
    std::string text;  // the name as given
    MediaKind kind = MediaKind::kImage;
    std::string extension;  // lowercase, without the dot ("" when none)
    std::string folder;     // sequences: folder part, "" for the current folder
    std::string prefix;     // sequences: file name before the number field
    std::string suffix;     // sequences: file name after the number field
    int padding = 0;        // sequences: minimum digits (zero-padded); 0 = no padding
};

// Parses a name; throws InputError for a name with two number fields or a
// malformed printf field.
MediaPath ParseMediaPath(const std::string& text);

// The file name of frame `number` of a sequence (folder included).
std::string SequenceFileName(const MediaPath& path, std::int64_t number);

// The numbers of the sequence's files on disk, ascending. Throws InputError
// when the folder cannot be listed.
std::vector<std::int64_t> FindSequenceNumbers(const MediaPath& path);

// Throws InputError naming the file when it is missing, not a regular file
// (a folder, a FIFO, a device), cannot be opened for reading, or is empty.
void CheckInputFile(const std::string& path);

// True for extensions read as video (mp4, mov, webm, mkv, avi, ...).
bool IsVideoExtension(const std::string& extension);

// True for the extensions video is written to: mp4, mov, webm.
bool IsVideoOutputExtension(const std::string& extension);

// Lowercase copy.
std::string ToLower(std::string text);

}  // namespace vantrel::cli
