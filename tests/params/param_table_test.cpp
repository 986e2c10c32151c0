// The parameter table's shape: groups, identifiers around the groups, and
// the definition records made from its rows.
#include "params/param_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "params/param_defs.h"

namespace vantrel {
namespace {

// The effect's nine groups first, in this order, then any groups added
// later; each opened and closed once, nothing outside them; the end has the
// identifier after its start, the first member two above it, and every
// member names its group.
TEST(ParamTable, GroupsNestAndNumberAsDeclared) {
    const char* const groups[] = {"Detection",   "Blob Boxes",       "Center Markers",
                                  "Labels",      "Connection Lines", "Region FX",
                                  "Compositing", "Animation",        "HUD Extras"};
    int g = 0;
    const ParamRow* start = nullptr;
    bool firstMember = false;
    for (int i = 1; i < kParamCount; ++i) {
        const ParamRow& r = kParamTable[i];
        if (r.kind == ParamKind::kGroupStart) {
            ASSERT_EQ(start, nullptr) << i;
            if (g < 9) {
                EXPECT_STREQ(r.name, groups[g]);
            }
            start = &r;
            firstMember = true;
            continue;
        }
        ASSERT_NE(start, nullptr) << "row " << i << " outside every group";
        EXPECT_STREQ(r.group, start->name) << i;
        if (r.kind == ParamKind::kGroupEnd) {
            EXPECT_EQ(r.id, start->id + 1) << i;
            EXPECT_STREQ(r.name, "");
            start = nullptr;
            ++g;
            continue;
        }
        if (firstMember) {
            EXPECT_EQ(r.id, start->id + 2) << r.name;
        }
        firstMember = false;
    }
    EXPECT_GE(g, 9);
    EXPECT_EQ(start, nullptr);
    EXPECT_EQ(kParamTable[kParamInputLayer].kind, ParamKind::kLayer);
}

TEST(ParamTable, DefinitionRecordsHoldOnlyTheirKindsFields) {
    for (int i = 1; i < kParamCount; ++i) {
        const ParamRow& row = kParamTable[i];
        const PF_ParamDef def = MakeParamDef(row);
        EXPECT_EQ(def.param_type, HostParamType(row.kind));
        EXPECT_EQ(def.uu.id, row.id);
        EXPECT_EQ(std::string(def.name), row.name);
        // Every byte after the name's terminator is zero.
        for (std::size_t c = std::strlen(def.name); c < sizeof def.name; ++c) {
            EXPECT_EQ(def.name[c], 0) << row.name;
        }
        PF_ParamDef clear = def;
        std::memset(&clear.u, 0, sizeof clear.u);
        std::memset(clear.name, 0, sizeof clear.name);
        clear.param_type = 0;
        clear.uu.id = 0;
        PF_ParamDef zero;
        std::memset(&zero, 0, sizeof zero);
        EXPECT_EQ(std::memcmp(&clear, &zero, sizeof zero), 0) << row.name;
        if (row.kind == ParamKind::kGroupStart || row.kind == ParamKind::kGroupEnd) {
            PF_ParamDefUnion none;
            std::memset(&none, 0, sizeof none);
            EXPECT_EQ(std::memcmp(&def.u, &none, sizeof none), 0) << row.name;
        }
    }
}

// Every control says in one line what it does (the renderer's listing, the
// frei0r explanations and the preview show it): a sentence fragment that
// starts with a capital, fits a line, and neither ends in a full stop nor
// holds a line break; group rows have none.
TEST(ParamTable, EveryControlHasAOneLineDescription) {
    for (int i = 1; i < kParamCount; ++i) {
        const ParamRow& r = kParamTable[i];
        const std::string text = r.description;
        if (r.kind == ParamKind::kGroupStart || r.kind == ParamKind::kGroupEnd) {
            EXPECT_EQ(text, "") << "group row " << i;
            continue;
        }
        ASSERT_FALSE(text.empty()) << r.group << "/" << r.name << " has no description";
        EXPECT_TRUE(text[0] >= 'A' && text[0] <= 'Z') << r.name << ": " << text;
        EXPECT_LE(text.size(), 160u) << r.name << ": " << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << r.name;
        EXPECT_NE(text.back(), '.') << r.name << ": " << text;
    }
}

}  // namespace
}  // namespace vantrel
