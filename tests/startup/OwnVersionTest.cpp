#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "QuenlixBuildConfig.h"
#include "startup/OwnVersion.h"

namespace quenlix::test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OwnVersionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("quenlix-own-version-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        program_ = ReadFile("/proc/self/exe");
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& bytes) const
    {
        fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Offset of the stamp note's header in this program file: name size 8, desc size 32, type 1, "Quenlix".
    std::size_t stampOffset() const
    {
        std::string header(12, '\0');
        const std::uint32_t fields[3] = {8, 32, 1};
        std::memcpy(header.data(), fields, sizeof fields);
        // The search matches the three native-endian header words together with the name, not the
        // name alone, so other places the text occurs are not taken. The descriptor then begins 20
        // bytes in: 12 header bytes plus the 8-byte name.
        const std::size_t at = program_.find(header + std::string("Quenlix\0", 8));
        EXPECT_NE(at, std::string::npos);
        return at;
    }

    fs::path dir_;
    std::string program_;
};

TEST_F(OwnVersionTest, StampedProgramReadsTheConfiguredVersion)
{
    // The built test binary must carry the configured version, checked once against the literal
    // and once against the build constant.
    EXPECT_EQ(GetOwnVersion(), "1.1.0.0");
    EXPECT_EQ(GetOwnVersion(), build::kVersionText);
}

TEST_F(OwnVersionTest, ReadsWhateverTheStampSays)
{
    std::string patched = program_;
    // The descriptor holds four 32-bit parts. 65536 does not fit in 16 bits, so "2.13.0.65536"
    // only comes back if each part is kept at its full 32-bit width.
    const std::uint32_t version[4] = {2, 13, 0, 65536};
    std::memcpy(patched.data() + stampOffset() + 20, version, sizeof version);
    EXPECT_EQ(GetOwnVersion(write("patched", patched).string()), "2.13.0.65536");
}

TEST_F(OwnVersionTest, FileWithoutStampGivesZeros)
{
    std::string otherType = program_;
    // Offset 8 is the note's type word. It is changed from 1 to 2, while the name and descriptor
    // stay intact.
    otherType[stampOffset() + 8] = 2;  // a note of another type is not the stamp
    // Byte 4 of the ELF identification is the file class. Setting it to 1 marks this 64-byte
    // header copy as a 32-bit file.
    std::string elf32 = program_.substr(0, 64);
    elf32[4] = 1;  // ELFCLASS32

    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"missing file", (dir_ / "absent").string()},
        {"text file", write("text", "#!/bin/sh\necho Quenlix\n").string()},
        {"empty file", write("empty", "").string()},
        {"header only", write("header", program_.substr(0, 64)).string()},
        {"32-bit file", write("elf32", elf32).string()},
        {"other note type", write("other-type", otherType).string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetOwnVersion(c.path), "0.0.0.0");
    }
}

}  // namespace
}  // namespace quenlix::test
