// Every command of the program (command_table.h):
//
//   render   render/render_command.cpp     params   cli/info_commands.cpp
//   presets  cli/info_commands.cpp         blobs    analysis/blob_export.cpp
//   track    analysis/blob_export.cpp      export   analysis/track_export.cpp
//   mattes   analysis/mattes.cpp           demo     render/render_command.cpp
//   preview  preview/preview_command.cpp   farm     farm/farm_command.cpp
//   about    cli/info_commands.cpp         suggest  analysis/suggest.cpp

#include "vantrel/cli/command_table.h"

#include "vantrel/analysis/blob_export.h"
#include "vantrel/analysis/mattes.h"
#include "vantrel/analysis/suggest.h"
#include "vantrel/analysis/track_export.h"
#include "vantrel/cli/info_commands.h"
#include "vantrel/farm/farm_command.h"
#include "vantrel/preview/preview_session.h"
#include "vantrel/render/render_command.h"

namespace vantrel::cli {

std::vector<Command> AddCommands(CLI::App& app, const char* argv0) {
    std::vector<Command> commands;
    commands.push_back(AddRenderCommand(app));
    commands.push_back(AddParamsCommand(app));
    commands.push_back(AddPresetsCommand(app));
    commands.push_back(AddBlobsCommand(app));
    commands.push_back(AddTrackCommand(app));
    commands.push_back(AddExportCommand(app));
    commands.push_back(AddMattesCommand(app));
    commands.push_back(AddSuggestCommand(app));
    commands.push_back(AddDemoCommand(app));
    commands.push_back(AddPreviewCommand(app));
    commands.push_back(AddFarmCommand(app, argv0));
    commands.push_back(AddAboutCommand(app));
    return commands;
}

}  // namespace vantrel::cli
