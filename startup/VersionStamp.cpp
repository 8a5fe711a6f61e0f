// Stamps the program's file version into the program file as an ELF note, which GetOwnVersion reads back.
#include <cstdint>

#include "QuenlixBuildConfig.h"

namespace {

struct VersionNote {
    std::uint32_t nameSize;
    std::uint32_t descSize;
    std::uint32_t type;
    char name[8];  // "Quenlix" and its terminator, already a multiple of 4
    std::uint32_t fileVersion[4];
    std::uint32_t productVersion[4];
};

[[gnu::section(".note.quenlix.version"), gnu::used, gnu::aligned(4)]] const VersionNote kVersionNote = {
    8,
    32,
    1,
    {'Q', 'u', 'e', 'n', 'l', 'i', 'x', '\0'},
    {quenlix::build::kVersionMajor, quenlix::build::kVersionMinor, quenlix::build::kVersionPatch,
     quenlix::build::kVersionTweak},
    {quenlix::build::kVersionMajor, quenlix::build::kVersionMinor, quenlix::build::kVersionPatch,
     quenlix::build::kVersionTweak},
};

}  // namespace
