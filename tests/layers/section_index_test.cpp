// Every section index of a source file agrees with the file's banners.
//
// A long file opens with an index, a comment block of its sections in
// order, and each section starts at a banner:
//
//   // Sections:
//   //   Name ........... Function, Function,
//   //                    Function               (a longer list goes on)
//   //   Name             - what the section holds
//   //   Name (what it holds)
//   ...
//   // ---------------------------------------------------------------- name
//
// An entry's name is its text up to the dot leader or to an aligned " - "
// description; a banner names it alike (letter case aside), or gives the
// part before a parenthesis or a colon ("Name (more)", "Name: more"). The
// test reads every C++ source and header of the repository and fails on an
// index entry without a banner, a banner missing from the index, sections
// out of the index's order, and a function listed after a dot leader that is
// not in its section: where the file defines the name at the top level (a
// line starting with it, or with its return type, up to a body), one such
// definition must lie in the section; a name without one (a member, a
// callback slot) must at least occur there. Listed words that are not one
// identifier ("world suite") are descriptions and not looked up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {
namespace {

std::string Trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const std::size_t last = s.find_last_not_of(" \t\r");
    return std::string(s.substr(first, last - first + 1));
}

// Lower case with every run of blanks made one space, for comparing names.
std::string Folded(std::string_view s) {
    std::string out;
    for (const char c : Trimmed(s)) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

bool IsIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool IsIdentifier(std::string_view s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0])) != 0) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return IsIdentifierChar(c) || c == ':'; });
}

struct Entry {
    std::string name;                    // as written
    std::vector<std::string> functions;  // after the dot leader, identifiers only
    int line = 0;                        // 1-based
};

struct Banner {
    std::string title;
    int line = 0;  // 1-based
};

// The entries of the index block that follows the line "// Sections:";
// `found` tells whether the file has one.
std::vector<Entry> ReadIndex(const std::vector<std::string>& lines, bool& found) {
    std::vector<Entry> entries;
    std::vector<std::string> texts;
    found = false;
    std::size_t at = 0;
    while (at < lines.size() && Trimmed(lines[at]) != "// Sections:") ++at;
    if (at == lines.size()) return entries;
    found = true;
    std::size_t entryIndent = 0;
    for (std::size_t i = at + 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("//", 0) != 0) break;
        const std::string rest = line.substr(2);
        const std::size_t indent = rest.find_first_not_of(' ');
        if (indent == std::string::npos || indent < 2) break;
        if (entryIndent == 0) entryIndent = indent;
        if (indent < entryIndent) break;
        if (indent == entryIndent) {
            entries.push_back(Entry{{}, {}, static_cast<int>(i + 1)});
            texts.push_back(Trimmed(rest));
        } else {
            texts.back() += " " + Trimmed(rest);  // a longer list goes on
        }
    }
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const std::string& text = texts[e];
        std::string name = text;
        const std::size_t dots = text.find("..");
        if (dots != std::string::npos) {
            name = text.substr(0, dots);
            std::string list = text.substr(dots);
            list.erase(0, list.find_first_not_of(". "));
            std::istringstream items(list);
            std::string item;
            while (std::getline(items, item, ',')) {
                item = Trimmed(item);
                if (IsIdentifier(item)) entries[e].functions.push_back(item);
            }
        } else {
            // An aligned description: two blanks or more, a dash, a blank.
            std::size_t dash = text.find(" - ");
            while (dash != std::string::npos && (dash == 0 || text[dash - 1] != ' ')) {
                dash = text.find(" - ", dash + 1);
            }
            if (dash != std::string::npos) name = text.substr(0, dash);
        }
        entries[e].name = Trimmed(name);
    }
    return entries;
}

// "// ------------ title" lines, also indented ones (sections inside a body).
std::vector<Banner> ReadBanners(const std::vector<std::string>& lines) {
    std::vector<Banner> banners;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trimmed(lines[i]);
        if (line.rfind("// --------", 0) != 0) continue;
        const std::size_t title = line.find_first_not_of('-', 3);
        if (title == std::string::npos || line[title] != ' ') continue;
        const std::string text = Trimmed(line.substr(title));
        if (std::none_of(text.begin(), text.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
            continue;
        }
        banners.push_back(Banner{text, static_cast<int>(i + 1)});
    }
    return banners;
}

bool BannerNames(const Banner& banner, const Entry& entry) {
    const std::string title = Folded(banner.title);
    const std::string name = Folded(entry.name);
    if (title == name) return true;
    if (name.size() <= title.size() || name.compare(0, title.size(), title) != 0) return false;
    const std::string_view more = std::string_view(name).substr(title.size());
    return more.rfind(" (", 0) == 0 || more.rfind(":", 0) == 0;
}

// Position of `name` as a whole word in `line` at or after `from`, or npos.
std::size_t FindWord(const std::string& line, const std::string& name, std::size_t from = 0) {
    for (std::size_t at = line.find(name, from); at != std::string::npos;
         at = line.find(name, at + 1)) {
        const bool startsWord = at == 0 || !IsIdentifierChar(line[at - 1]);
        const std::size_t end = at + name.size();
        const bool endsWord = end == line.size() || !IsIdentifierChar(line[end]);
        if (startsWord && endsWord) return at;
    }
    return std::string::npos;
}

// True when lines[i] starts a top-level definition of `name`: the line
// starts at column 0 (no comment, directive or closing brace), names the
// function before its parameter list or the type before its body, and a
// body follows before any semicolon.
bool DefinesAt(const std::vector<std::string>& lines, std::size_t i, const std::string& name) {
    const std::string& line = lines[i];
    if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '/' || line[0] == '#' ||
        line[0] == '}') {
        return false;
    }
    const std::size_t at = FindWord(line, name);
    if (at == std::string::npos) return false;
    std::size_t pos = line.find_first_not_of(' ', at + name.size());
    const bool isType = [&] {
        for (const char* keyword : {"struct ", "class ", "union ", "enum "}) {
            const std::size_t k = line.find(keyword);
            if (k != std::string::npos && k < at) return true;
        }
        return false;
    }();
    if (!isType && (pos == std::string::npos || line[pos] != '(')) return false;
    // From here on, over as many lines as it takes: skip the balanced
    // parameter list, then the first '{' before any ';' is a body.
    int depth = 0;
    for (std::size_t l = i; l < lines.size() && l < i + 40; ++l) {
        const std::string& text = lines[l];
        for (std::size_t c = (l == i ? (pos == std::string::npos ? text.size() : pos) : 0);
             c < text.size(); ++c) {
            const char ch = text[c];
            if (ch == '/' && c + 1 < text.size() && text[c + 1] == '/') break;  // comment
            if (ch == '(') ++depth;
            if (ch == ')') --depth;
            if (depth > 0) continue;
            if (ch == '{') return true;
            if (ch == ';') return false;
        }
    }
    return false;
}

// One message per disagreement between the index of `text` (the contents
// of the file at `path`) and its banners; none for a file without an index.
std::vector<std::string> IndexProblems(const std::string& path, const std::string& text) {
    std::vector<std::string> lines;
    {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
    }
    bool hasIndex = false;
    const std::vector<Entry> entries = ReadIndex(lines, hasIndex);
    std::vector<std::string> problems;
    if (!hasIndex) return problems;
    const auto where = [&path](int line) { return path + ":" + std::to_string(line) + ": "; };
    if (entries.empty()) {
        problems.push_back(where(1) + "the index lists no section");
        return problems;
    }
    const std::vector<Banner> banners = ReadBanners(lines);

    // Each banner to the first entry it names that no earlier banner took.
    std::vector<int> entryOfBanner(banners.size(), -1);
    std::vector<int> bannerOfEntry(entries.size(), -1);
    for (std::size_t b = 0; b < banners.size(); ++b) {
        for (std::size_t e = 0; e < entries.size(); ++e) {
            if (bannerOfEntry[e] < 0 && BannerNames(banners[b], entries[e])) {
                entryOfBanner[b] = static_cast<int>(e);
                bannerOfEntry[e] = static_cast<int>(b);
                break;
            }
        }
        if (entryOfBanner[b] < 0) {
            problems.push_back(where(banners[b].line) + "banner \"" + banners[b].title +
                               "\" is missing from the index");
        }
    }
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (bannerOfEntry[e] < 0) {
            problems.push_back(where(entries[e].line) + "the index names section \"" +
                               entries[e].name + "\", which has no banner");
        }
    }
    int lastEntry = -1;
    std::string lastName;
    for (std::size_t b = 0; b < banners.size(); ++b) {
        const int e = entryOfBanner[b];
        if (e < 0) continue;
        if (e < lastEntry) {
            problems.push_back(where(banners[b].line) + "section \"" + banners[b].title +
                               "\" comes after \"" + lastName +
                               "\" in the file but before it in the index");
        }
        if (e > lastEntry) {
            lastEntry = e;
            lastName = banners[b].title;
        }
    }

    // Listed functions: the section runs from its banner to the next one.
    const auto sectionOf = [&](std::size_t lineIndex) -> int {
        int found = -1;
        for (std::size_t b = 0; b < banners.size(); ++b) {
            if (static_cast<std::size_t>(banners[b].line - 1) <= lineIndex)
                found = static_cast<int>(b);
        }
        return found;
    };
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const int b = bannerOfEntry[e];
        if (b < 0) continue;
        const std::size_t begin = static_cast<std::size_t>(banners[b].line);
        const std::size_t end = static_cast<std::size_t>(b) + 1 < banners.size()
                                    ? static_cast<std::size_t>(banners[b + 1].line - 1)
                                    : lines.size();
        for (const std::string& name : entries[e].functions) {
            bool occurs = false;
            bool definedInside = false;
            int definedIn = -1;
            std::size_t definedAt = 0;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const bool inside = i >= begin && i < end;
                if (inside && FindWord(lines[i], name) != std::string::npos) occurs = true;
                if (!DefinesAt(lines, i, name)) continue;
                if (inside) {
                    definedInside = true;
                } else if (definedIn < 0) {
                    definedIn = sectionOf(i);
                    definedAt = i + 1;
                }
            }
            const std::string listed =
                where(entries[e].line) + name + ", listed under \"" + entries[e].name + "\", ";
            if (!definedInside && definedAt > 0) {
                problems.push_back(listed + "is defined at line " + std::to_string(definedAt) +
                                   (definedIn < 0 ? std::string(", before the first section")
                                                  : ", in \"" + banners[definedIn].title + "\""));
            } else if (!occurs) {
                problems.push_back(listed + "is not in that section");
            }
        }
    }
    return problems;
}

bool IsSource(const std::filesystem::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".c" ||
           ext == ".in" || ext == ".rc";
}

TEST(SectionIndex, EveryIndexMatchesItsBanners) {
    namespace fs = std::filesystem;
    const fs::path root = VANTREL_SOURCE_DIR;
    std::vector<fs::path> files;
    for (const fs::directory_entry& top : fs::directory_iterator(root)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || name.starts_with(".") || name.starts_with("build")) continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(top.path())) {
            if (e.is_regular_file() && IsSource(e.path())) files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    int indexes = 0;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("// Sections:") == std::string::npos) continue;
        ++indexes;
        const std::string relative = fs::relative(file, root).generic_string();
        for (const std::string& p : IndexProblems(relative, text.str())) ADD_FAILURE() << p;
    }
    EXPECT_GT(indexes, 20);
}

TEST(SectionIndex, FindsIndexesThatDisagreeWithTheFile) {
    const std::string twoSections =
        "// Sections:\n"
        "//   Pixels ........ Copy, Swap\n"
        "//   Update ........ Run\n"
        "\n"
        "// ---------------------------------------------------------------- pixels\n"
        "void Copy(int a,\n"
        "          int b) {}\n"
        "int Swap() { return 0; }\n"
        "// ---------------------------------------------------------------- update\n"
        "void Run() { Copy(1, 2); }\n";
    struct Case {
        const char* name;
        std::string text;
        std::size_t problems;
    };
    const Case cases[] = {
        {"index and banners agree", twoSections, 0},
        {"no index", "// ------------------------------------------------ lone banner\n", 0},
        {"entry without banner", "// Sections:\n//   One\n//   Two\n\n// ------------ One\n", 1},
        {"banner missing from the index",
         "// Sections:\n//   One\n\n// ------------ One\n"
         "// ------------ Two\n",
         1},
        {"order differs",
         "// Sections:\n//   One\n//   Two\n\n// ------------ Two\n"
         "// ------------ One\n",
         1},
        {"descriptions after the name",
         "// Sections:\n//   Helpers (small ones)\n//   Paths: straight, curved\n"
         "//   Fills           - solid and hatched\n\n// ---------------- Helpers\n"
         "// ---------------- Paths\n// ---------------- Fills\n",
         0},
        {"banners inside a body",
         "// Sections:\n//   One\n//   Two\n\nvoid F() {\n"
         "    // ------------ One\n    // ------------ Two\n}\n",
         0},
        {"a list that goes on",
         "// Sections:\n//   One ..... A,\n//             B, some words\n"
         "\n// ------------ One\nvoid A() {}\nvoid B() {}\n",
         0},
        {"function defined in another section",
         "// Sections:\n//   One ..... A\n//   Two ..... B\n\n// ------------ One\nvoid B() {}\n"
         "// ------------ Two\nvoid A() {}\n",
         2},
        {"function gone", "// Sections:\n//   One ..... Gone\n\n// ------------ One\nvoid A() {}\n",
         1},
        {"declared before, defined in its section",
         "// Sections:\n//   One ..... A\n\nvoid A();\n// ------------ One\nvoid A() {}\n", 0},
        {"a name without a definition occurs in its section",
         "// Sections:\n//   One ..... slot\n\n// ------------ One\nvoid F() {\n"
         "    table.slot = F;\n}\n",
         0},
        {"a type listed with the functions",
         "// Sections:\n//   One ..... Lease, Use\n\n// ------------ One\nstruct Lease {\n"
         "    int n;\n};\nvoid Use() {}\n",
         0},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> found = IndexProblems("x/a.cpp", c.text);
        std::string all;
        for (const std::string& p : found) all += "\n  " + p;
        EXPECT_EQ(found.size(), c.problems) << c.name << all;
    }
}

}  // namespace
}  // namespace vantrel::test
