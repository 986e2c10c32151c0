/*
 * Turns a string into one shell word, adding quotes only where the bare text could be read
 * differently.
 */
#include "vantrel/common/shell_words.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vantrel::cli {

std::string ShellQuoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string ShellWord(const std::string& word) {
    // An empty word counts as not plain, since bare it would vanish from the command line.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-=:%#+,", c);
    });
    return plain ? word : ShellQuoted(word);
}

}  // namespace vantrel::cli
