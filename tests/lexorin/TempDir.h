// A scratch folder per test, removed afterwards, with helpers that write
// dictionary files into it byte for byte.
#ifndef LEXORIN_TESTS_TEMPDIR_H
#define LEXORIN_TESTS_TEMPDIR_H

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

class TempDir {
public:
    TempDir()
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
            ("lexorin-" + std::string(info ? info->name() : "test") + "-" +
                std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes `bytes` exactly (binary mode) and returns the file's path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string file = (path_ / name).string();
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << "cannot write " << file;
        return file;
    }

    std::string Path(const std::string& name) const
    {
        return (path_ / name).string();
    }
    std::string Dir() const
    {
        return path_.string();
    }

private:
    std::filesystem::path path_;
};

#endif
