// vantrel farm status JOB|WORKFOLDER|OUTPUT: the chunks of a farm render
// done, running, waiting and failed, from the work folder's state lines
// and squeue; a failed chunk is named with its reason. Exit code 0 while
// the render is complete or under way, 1 when it failed.
#pragma once

#include <string>

namespace vantrel::cli {

int RunFarmStatus(const std::string& target);

}  // namespace vantrel::cli
