// Entry rows and volume bytes come from the installation folder. Each input is made into a
// real archive (rows from the input, names of our own so that every row can be found) and
// every entry is opened and read through the pack file, as the loaders do.
//   byte 0: bits 0-2 entry count - 1, bit 3 wraps the volume in the scrambled-entry markers
//   then 24 bytes a row (size, offset, volume and patch are used), then the volume bytes
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzScratch.h"
#include "PackBuilder.h"
#include "platform/MrvException.h"
#include "system/ArcFile.h"
#include "system/PackFile.h"

namespace fuzz_arc_entry {

namespace {

uint32_t Le32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

std::string Marker(uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>(value >> (8 * i));
    }
    return out;
}

// Without the flush of an atomic write: thousands of inputs a second.
void WriteBytes(const char* path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        abort();
    }
}

// The archive opens relative to the current directory; libFuzzer writes its corpus relative
// to the directory it started in, so every input runs in the scratch folder and returns.
class CScratchFolder {
public:
    CScratchFolder() : m_home(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        static const std::string folder = [] {
            const std::filesystem::path path = FuzzScratchFolder("fuzz_arc_entry");
            std::filesystem::create_directories(path / "Data");
            return path.string();
        }();
        if (m_home < 0 || chdir(folder.c_str()) != 0) {
            abort();
        }
    }
    ~CScratchFolder() {
        if (fchdir(m_home) != 0) {
            abort();
        }
        close(m_home);
    }
    CScratchFolder(const CScratchFolder&)            = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

private:
    int m_home;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint32_t count = (data[0] & 7u) + 1;
    if (size < 1 + size_t{count} * ARC_ENTRY_SIZE) {
        return 0;
    }
    const CScratchFolder scratch;
    ArcIndexImage        image;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t*    row  = data + 1 + size_t{i} * ARC_ENTRY_SIZE;
        const std::string name = "E" + std::to_string(i);
        ArcEntry          entry{};
        entry.hash       = CArcFile::HashPath(name);
        entry.size       = Le32(row + 4);
        entry.offset     = Le32(row + 8);
        entry.nameOffset = static_cast<uint32_t>(image.names.size());
        entry.volume     = Le32(row + 16);
        entry.patch      = Le32(row + 20);
        image.entries.push_back(entry);
        image.names += name;
        image.names.push_back('\0');
    }
    image.patchNumbers = {7};
    image.header = {ARC_HEADER_TAG, count, static_cast<uint32_t>(image.names.size()), 1, 1, 1};

    const size_t rowsEnd = 1 + size_t{count} * ARC_ENTRY_SIZE;
    std::string  volume(reinterpret_cast<const char*>(data) + rowsEnd, size - rowsEnd);
    if (data[0] & 8u) {
        volume = Marker(ArcFirstMarker(ARC_ENTRY_SEED)) + volume +
                 Marker(ArcSecondMarker(ARC_ENTRY_SEED));
    }
    WriteBytes("Datas.sai", EncodeArcIndex(image));
    WriteBytes("Data/Datas0.sac", volume);
    // The patch volume only when a row may read from it (a patch or another volume); an empty
    // one otherwise.
    bool patched = false;
    for (const ArcEntry& entry : image.entries) {
        patched = patched || entry.patch != 0 || entry.volume != 0;
    }
    WriteBytes("Data/Datas_p7.sac", patched ? std::string(volume.rbegin(), volume.rend()) : "");
    try {
        CArcFile::StartArc("Datas");
    } catch (const CMrvException&) {
        abort();  // the index is well-formed: only the rows are the fuzzer's
    }
    SetCurrentPack("Datas.bin");
    for (uint32_t i = 0; i < count; ++i) {
        CPackFile file;
        if (file.Open("E" + std::to_string(i))) {
            std::string content(file.GetSize(), '\0');
            if (file.Read(content.data(), file.GetSize()) != content.size()) {
                __builtin_trap();
            }
        }
    }
    CArcFile::EndArc();
    return 0;
}

}  // namespace fuzz_arc_entry
