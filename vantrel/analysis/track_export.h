// vantrel export: the confirmed and lost tracks of a track file (or of a
// clip, tracked first exactly as vantrel track does) in the forms other
// programs read: CSV and JSON tables, After Effects keyframe text and an
// ExtendScript that builds nulls, Nuke tracker files and a Nuke script.
//
// Tentative tracks are left out: they are not objects yet (not shown, no
// id). A track's rows run from the frame it is first confirmed to its last
// confirmed or lost frame within the exported frames; lost rows hold the
// position it coasts on. docs/export.md documents every file, column and
// coordinate conversion.
//
// Every file is written through PendingFile (a temporary, renamed once
// complete); an existing file is replaced only with --force.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "detect/track_file.h"
#include "vantrel/common/command_line.h"
#include "vantrel/common/command_options.h"
#include "vantrel/media/video_io.h"

namespace vantrel::cli {

// The export command with its options.
Command AddExportCommand(CLI::App& app);

// vantrel export INPUT --format FORMAT -o OUT. INPUT is a track file or a
// clip (anything vantrel track takes). Throws InputError / RenderError.
int RunExport(const std::string& input, const CommandOptions& options);

// The table format of render --data FILE: --data-format when given, else
// the extension (.csv or .json). Throws InputError naming the file.
std::string DataFormatOf(const std::string& path, const std::string& given);

// Writes the csv or json export of frames first..last of the states to
// path (and, for csv, its summary beside it), as export does. Throws
// InputError when a file may not be written, RenderError when writing fails.
void WriteTrackData(const std::string& path, const std::string& format,
                    const TrackFileHeader& header, const std::vector<TrackFrame>& frames,
                    std::int64_t first, std::int64_t last, Rate rate, bool force);

// The files a csv export writes to `path`: the rows, then the summary
// ("tracks.csv" -> "tracks.summary.csv").
std::vector<std::string> CsvFileNames(const std::string& path);

}  // namespace vantrel::cli
