// A fresh folder for the running test's files: <work>/<suite>.<test>, emptied
// first. <work> is VANTREL_FREI0R_WORK_DIR, which each frei0r test program's
// build defines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vantrel::test {

inline std::filesystem::path WorkDir() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir = std::filesystem::path(VANTREL_FREI0R_WORK_DIR) /
                                (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace vantrel::test
