// A fresh temporary folder per test and a capture of the log, for the preference store tests.
#pragma once

#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace kestrel::testing {

// Gives each test an empty folder of its own and a log capture. The folder's name joins the suite,
// the test and the process id, so tests run at once in separate processes do not share one. `file`
// is only a path in it: a test that needs contents there must write them.
class TempDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir =
            std::filesystem::temp_directory_path() / ("kestrel-" + std::string(info->test_suite_name()) +
                                                      "-" + info->name() + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        file = dir / "prefs.json";
    }
    void TearDown() override {
        std::error_code ec;
        // Owner rights come back first, because a folder left without them cannot be emptied. The
        // error codes keep a failed cleanup from throwing.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir, ec);
    }

    // A file that cannot be opened reads as an empty string, the same as an empty file.
    static std::string readFile(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void writeFile(const std::filesystem::path& p, std::string_view text) {
        std::ofstream(p, std::ios::binary) << text;
    }

    std::filesystem::path dir;
    std::filesystem::path file;
    LogCapture log;
};

} // namespace kestrel::testing
