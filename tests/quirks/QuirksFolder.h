#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// A folder of the test's own under the system's temporary folder, for quirks
// files and a /sys written by the test; gone when the test ends.
class QuirksFolder {
public:
    QuirksFolder()
        : root_(std::filesystem::temp_directory_path()
                / ("brisko-quirks-" + std::to_string(::getpid()) + "-"
                   + testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    ~QuirksFolder() { std::filesystem::remove_all(root_); }
    QuirksFolder(const QuirksFolder&) = delete;
    QuirksFolder& operator=(const QuirksFolder&) = delete;

    // Writes `text` to `name` under the folder, making the folders on the way; returns its path.
    std::string write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path path = root_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::string path(const std::string& name = "") const { return (root_ / name).string(); }

private:
    std::filesystem::path root_;
};
