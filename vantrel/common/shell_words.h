// Words for a POSIX shell: the scripts vantrel farm submits and the command
// lines vantrel preview shows.
#pragma once

#include <string>

namespace vantrel::cli {

// The word in single quotes (a quote inside as '\''), whatever it holds.
std::string ShellQuoted(const std::string& word);

// The word bare when it holds only characters no shell treats specially,
// else ShellQuoted.
std::string ShellWord(const std::string& word);

}  // namespace vantrel::cli
