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
    std::string extension;   // lowercase, without the dot ("" when none)
    std::string folder;      // sequences: folder part, "" for the current folder
    std::string prefix;      // sequences: file name before the number field
    std::string suffix;      // sequences: file name after the number field
    int padding = 0;         // sequences: minimum digits (zero-padded); 0 = no padding
    bool hashField = false;  // sequences: the field is a run of '#'
};

// Parses a name; throws InputError for a name with two number fields or a
// malformed printf field. "%%" is a literal percent sign in a sequence
// name, and so is a '%' that starts no field ("100%.png"); a run of '#' in
// a video name ("take #2.mp4") is text.
MediaPath ParseMediaPath(const std::string& text);

// An input name: an existing file of exactly that name is that file (an
// image, or a video by its extension), whatever characters it holds;
// otherwise as ParseMediaPath.
MediaPath ParseInputPath(const std::string& text);

// An output name: a run of '#' is a frame-number field only when the input
// is a sequence or a video; from a single image it is text.
MediaPath ParseOutputPath(const std::string& text, MediaKind inputKind);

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
