#pragma once

// Builds an archive: "Datas.sai", "Data/Datas%u.sac" volumes and "Data/Datas_p%u.sac" patch
// volumes, in the format CArcFile reads. The only maker of packs: the sample data and the test
// fixtures both come from here.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "system/ArcFile.h"

enum class EntryStore {
    Plain,      // content as it is (scrambled after all if it would look scrambled)
    Scrambled,  // markers around a scrambled body; content of 1..7 bytes stays plain
};

// The index before its sections are scrambled. Tests edit it to make damaged indexes.
struct ArcIndexImage {
    ArcHeader             header{};
    std::vector<ArcEntry> entries;
    std::string           names;  // the name blob, NULs included
    std::vector<uint32_t> patchNumbers;
};

std::string EncodeArcIndex(const ArcIndexImage& image);
// The stored bytes of an entry's content.
std::string EncodeArcEntry(std::string_view content, EntryStore store);

class CPackBuilder {
public:
    // A new volume starts when the next entry would take the current one past this size.
    void SetVolumeLimit(uint64_t bytes) { m_volumeLimit = bytes; }

    // `name` is a game path (GBK) relative to the archive root, any case and separators. A
    // patch entry (patch != 0) replaces the base entry of the same name.
    bool AddFile(std::string_view name, std::string_view content, EntryStore store,
                 uint32_t patch = 0, std::string* error = nullptr);
    // Stored bytes exactly as given, for fixtures of damaged entries.
    bool AddStoredEntry(std::string_view name, std::string stored, uint32_t patch = 0,
                        std::string* error = nullptr);
    // Every regular file below `folder`, named by its path below it.
    bool AddTree(const std::filesystem::path& folder, EntryStore store, uint32_t patch = 0,
                 std::string* error = nullptr);

    using IndexEdit = std::function<void(ArcIndexImage&)>;
    // Writes the archive into `folder` (made when missing); `edit` may change the index first.
    bool Write(const std::filesystem::path& folder, std::string* error = nullptr,
               const IndexEdit& edit = nullptr) const;

    size_t GetEntryCount() const { return m_entries.size(); }

private:
    struct Pending {
        std::string stored;
        uint32_t    patch = 0;
    };
    std::map<std::string, Pending> m_entries;  // by lookup key
    uint64_t                       m_volumeLimit = uint64_t{1} << 30;
};
