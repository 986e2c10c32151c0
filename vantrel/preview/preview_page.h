// The preview's one page: markup, style and script in one document built
// into the program, so the preview needs nothing from the network. The
// controls are not in it: the script builds them from /api/info, which
// comes from the parameter table.
#pragma once

#include <string>

namespace vantrel::cli {

const std::string& PreviewPageHtml();

}  // namespace vantrel::cli
