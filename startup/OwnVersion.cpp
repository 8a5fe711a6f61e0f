#include "startup/OwnVersion.h"

#include <elf.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace quenlix {

namespace {

constexpr std::string_view kNoVersion = "0.0.0.0";
constexpr std::string_view kStampNoteName = "Quenlix";
constexpr std::uint32_t kStampNoteType = 1;

using FileVersion = std::array<std::uint32_t, 4>;

// Bounds-checked reads from the program file; every offset in it comes from the file and is not trusted.
class FileReader {
public:
    explicit FileReader(const std::string& path) : in_(path, std::ios::binary)
    {
        if (in_) {
            in_.seekg(0, std::ios::end);
            const auto end = in_.tellg();
            size_ = end < 0 ? 0 : static_cast<std::uint64_t>(end);
        }
    }

    bool read(std::uint64_t offset, void* out, std::uint64_t count)
    {
        if (!in_ || offset > size_ || count > size_ - offset) {
            return false;
        }
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
        return static_cast<std::uint64_t>(in_.gcount()) == count;
    }

    std::optional<std::vector<char>> bytes(std::uint64_t offset, std::uint64_t count)
    {
        if (count > size_) {
            return std::nullopt;
        }
        std::vector<char> out(count);
        if (!read(offset, out.data(), count)) {
            return std::nullopt;
        }
        return out;
    }

private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

std::uint64_t Align4(std::uint64_t n)
{
    return (n + 3) & ~std::uint64_t{3};
}

// Walks the notes of one note area and returns the stamp's file version when the area holds it.
std::optional<FileVersion> FindStampNote(const std::vector<char>& area)
{
    std::uint64_t at = 0;
    while (area.size() - at >= sizeof(Elf64_Nhdr)) {
        Elf64_Nhdr header;
        std::memcpy(&header, area.data() + at, sizeof header);
        const std::uint64_t nameAt = at + sizeof header;
        const std::uint64_t descAt = nameAt + Align4(header.n_namesz);
        const std::uint64_t next = descAt + Align4(header.n_descsz);
        if (next > area.size()) {
            return std::nullopt;
        }
        // The name is stored with its terminator.
        const std::string_view name(area.data() + nameAt, header.n_namesz ? header.n_namesz - 1 : 0);
        if (header.n_type == kStampNoteType && name == kStampNoteName && header.n_descsz >= sizeof(FileVersion)) {
            FileVersion version;
            std::memcpy(version.data(), area.data() + descAt, sizeof version);
            return version;
        }
        at = next;
    }
    return std::nullopt;
}

// Reads a table of count headers at offset and searches each note area one names (offset and size) for the stamp.
template <class Header, class NoteArea>
std::optional<FileVersion> FindInNoteAreas(FileReader& file, std::uint64_t offset, std::size_t count, NoteArea noteArea)
{
    std::vector<Header> headers(count);
    if (!file.read(offset, headers.data(), headers.size() * sizeof(Header))) {
        return std::nullopt;
    }
    for (const Header& header : headers) {
        if (const auto area = noteArea(header)) {
            if (auto bytes = file.bytes(area->first, area->second)) {
                if (auto version = FindStampNote(*bytes)) {
                    return version;
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<FileVersion> ReadStamp(const std::string& path)
{
    FileReader file(path);
    Elf64_Ehdr elf;
    if (!file.read(0, &elf, sizeof elf) || std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 ||
        elf.e_ident[EI_CLASS] != ELFCLASS64) {
        return std::nullopt;
    }
    // The stamp is written in the byte order of the machine that runs it; a foreign file is not ours.
    constexpr unsigned char kOwnOrder = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    if (elf.e_ident[EI_DATA] != kOwnOrder) {
        return std::nullopt;
    }

    // Section headers list every note section; without them, the loadable note segments still carry the stamp.
    // The build puts the stamp in its own note section (".note.quenlix.version"); the note's name and type
    // identify it wherever a linker placed it.
    if (elf.e_shoff != 0 && elf.e_shentsize == sizeof(Elf64_Shdr) && elf.e_shnum != 0) {
        return FindInNoteAreas<Elf64_Shdr>(file, elf.e_shoff, elf.e_shnum, [](const Elf64_Shdr& section) {
            return section.sh_type == SHT_NOTE ? std::optional(std::pair(section.sh_offset, section.sh_size))
                                               : std::nullopt;
        });
    }
    if (elf.e_phoff != 0 && elf.e_phentsize == sizeof(Elf64_Phdr) && elf.e_phnum != 0) {
        return FindInNoteAreas<Elf64_Phdr>(file, elf.e_phoff, elf.e_phnum, [](const Elf64_Phdr& segment) {
            return segment.p_type == PT_NOTE ? std::optional(std::pair(segment.p_offset, segment.p_filesz))
                                             : std::nullopt;
        });
    }
    return std::nullopt;
}

}  // namespace

std::string GetOwnVersion(const std::string& programPath)
{
    const std::optional<FileVersion> version = ReadStamp(programPath);
    if (!version) {
        return std::string(kNoVersion);
    }
    return std::to_string((*version)[0]) + "." + std::to_string((*version)[1]) + "." + std::to_string((*version)[2]) +
           "." + std::to_string((*version)[3]);
}

std::string GetOwnVersion()
{
    return GetOwnVersion("/proc/self/exe");
}

}  // namespace quenlix
