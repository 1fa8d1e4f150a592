/*
 * Collects named entries in memory and lays them out as an index file plus volume files. Content
 * passes from AddTree through AddFile, which encodes it, to AddStoredEntry, which files it under
 * its lookup key and settles clashes between base and patch entries. Write then walks the entries
 * in key order, gives each a volume and an offset, builds the index image and encodes it. All
 * entries must be added before Write, because the volume count, and with it the range of usable
 * patch numbers, is known only once everything is laid out. Failures come back as false with a
 * text in the optional error string.
 */
#include "PackBuilder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/Gbk.h"
#include "platform/UserDirs.h"
#include "system/Descramble.h"

namespace {

// Shifting makes the byte order independent of the host: 0x01020304 is stored as 04 03 02 01.
void PutLe32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
}

// Works on its own copy, so the caller's section stays readable, and changes the bytes in place,
// so the length stays the same. That lets the plain header state the section sizes.
std::string Scrambled(std::string bytes) {
    auto* first = reinterpret_cast<uint8_t*>(bytes.data());
    ScrambleBytes(ARC_INDEX_KEY, first, first + bytes.size());
    return bytes;
}

// Returns false so that a caller can report and leave in one statement. A null `error` means the
// caller does not want the text.
bool Fail(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

// Tests for the first marker in the first four bytes and the second marker in the last four. Eight
// bytes is the least that holds both without overlap, so shorter content never matches.
bool LooksScrambled(std::string_view stored) {
    auto le32 = [](const char* at) {
        uint32_t value = 0;
        // From the highest byte down, so the first byte ends up lowest. The cast to unsigned stops
        // a byte of 0x80 or more from being sign-extended over the ones already gathered.
        for (int i = 3; i >= 0; --i) {
            value = value << 8 | static_cast<uint8_t>(at[i]);
        }
        return value;
    };
    return stored.size() >= 8 && le32(stored.data()) == ArcFirstMarker(ARC_ENTRY_SEED) &&
           le32(stored.data() + stored.size() - 4) == ArcSecondMarker(ARC_ENTRY_SEED);
}

}  // namespace

// Writes the header plain, then the entry rows, the names and the patch rows, each scrambled by a
// separate call. The header's counts are taken as they stand and not checked against the lists, so
// an edited image comes out exactly as edited.
std::string EncodeArcIndex(const ArcIndexImage& image) {
    std::string      out;
    const ArcHeader& h = image.header;
    for (const uint32_t value :
         {h.tag, h.entryCount, h.nameBlobSize, h.version, h.volumeCount, h.patchCount}) {
        PutLe32(out, value);
    }
    std::string rows;
    for (const ArcEntry& e : image.entries) {
        // Six numbers of four bytes make a row of 24 bytes. Their order is the file format and
        // must match what the reader expects.
        for (const uint32_t value : {e.hash, e.size, e.offset, e.nameOffset, e.volume, e.patch}) {
            PutLe32(rows, value);
        }
    }
    out += Scrambled(rows);
    out += Scrambled(image.names);
    std::string patches;
    for (const uint32_t number : image.patchNumbers) {
        PutLe32(patches, number);
        // The number takes the first four bytes of a patch row; the rest is zero padding up to the
        // fixed row size.
        patches.append(ARC_PATCH_ROW_SIZE - 4, '\0');
    }
    out += Scrambled(patches);
    return out;
}

// Scrambled form is first marker, body, second marker, so it is 8 bytes longer than the content:
// 100 bytes become 108. Empty content asked for as scrambled becomes the two markers alone.
// Content that is not empty but below the minimum body is returned as it is, whichever store is
// asked for.
std::string EncodeArcEntry(std::string_view content, EntryStore store) {
    const bool canScramble = content.empty() || content.size() >= ARC_ENTRY_MIN_BODY;
    // Plain bytes that begin and end like markers would be read as scrambled.
    if (!canScramble || (store == EntryStore::Plain && !LooksScrambled(content))) {
        return std::string(content);
    }
    std::string stored;
    PutLe32(stored, ArcFirstMarker(ARC_ENTRY_SEED));
    stored.append(content);
    if (!content.empty()) {
        // Skips the first marker. The pointer is taken after the append and dropped before the
        // next one, since growing the string may move its bytes.
        auto* body = reinterpret_cast<uint8_t*>(stored.data()) + 4;
        ScrambleEntry(body, body, static_cast<uint32_t>(content.size()), ARC_ENTRY_SEED);
    }
    PutLe32(stored, ArcSecondMarker(ARC_ENTRY_SEED));
    return stored;
}

// The size limit leaves room for the two markers, so the stored size still fits the index's 32-bit
// field.
bool CPackBuilder::AddFile(std::string_view name, std::string_view content, EntryStore store,
                           uint32_t patch, std::string* error) {
    if (content.size() > UINT32_MAX - 8) {
        return Fail(error, "file too large for an archive: " + std::string(name));
    }
    return AddStoredEntry(name, EncodeArcEntry(content, store), patch, error);
}

// Entries are keyed by the normalised name, so spellings that give the same key are the same
// entry. Two base entries with one key are an error, a patch entry replaces whatever is there, and
// a base entry arriving after a patch is dropped with success. Base and patch may therefore be
// added in either order, but among patches the last one added wins, whatever its number.
bool CPackBuilder::AddStoredEntry(std::string_view name, std::string stored, uint32_t patch,
                                  std::string* error) {
    std::string key;
    if (!CArcFile::MakeLookupKey(name, key) || key.empty()) {
        return Fail(error,
                    "bad archive name (empty or longer than 259 bytes): " + std::string(name));
    }
    auto it = m_entries.find(key);
    if (it != m_entries.end() && patch == 0 && it->second.patch == 0) {
        return Fail(error, "two files have the archive name " + key);
    }
    if (it != m_entries.end() && patch == 0) {
        return true;  // a patch already replaces it
    }
    m_entries[key] = Pending{std::move(stored), patch};
    return true;
}

// Gathers the whole list before adding anything, so a folder that cannot be listed adds no
// entries. A failure at a later file leaves the ones before it in the builder.
bool CPackBuilder::AddTree(const std::filesystem::path& folder, EntryStore store, uint32_t patch,
                           std::string* error) {
    std::error_code                    ec;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file()) {
            files.push_back(it->path());
        }
    }
    if (ec) {
        return Fail(error, "cannot list " + folder.string() + ": " + ec.message());
    }
    // Directory order is unspecified. Sorting fixes which file is reported first on an error and,
    // in a patch tree, which of two files with the same key comes last and wins.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        const std::string                relative = file.lexically_relative(folder).string();
        const std::optional<std::string> name     = Utf8ToGbk(relative);
        if (!name) {
            return Fail(error, "file name has no GBK form: " + relative);
        }
        std::ifstream in(file, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The iterators read from the buffer and leave the stream's state alone, so a file read to
        // its end still counts as good. A file that failed to open has its fail bit set without
        // the end bit, and is caught here.
        if (!in.good() && !in.eof()) {
            return Fail(error, "cannot read " + file.string());
        }
        if (!AddFile(*name, content, store, patch, error)) {
            return false;
        }
    }
    return true;
}

// Lays everything out in memory and makes all checks before it touches the disk, so a refused
// layout leaves the folder as it was. The map's key order makes the result independent of the
// order in which different names were added.
bool CPackBuilder::Write(const std::filesystem::path& folder, std::string* error,
                         const IndexEdit& edit) const {
    ArcIndexImage                   image;
    // Starts with one volume, so an archive without base entries still gets a Datas0.sac, empty.
    std::vector<std::string>        volumes(1);
    std::map<uint32_t, std::string> patches;
    for (const auto& [key, pending] : m_entries) {
        std::string* volume = nullptr;
        if (pending.patch != 0) {
            volume = &patches[pending.patch];
        } else {
            // An empty volume takes its entry whatever the size, so one larger than the limit gets
            // a volume to itself instead of opening new ones in vain. With a limit of 100, entries
            // of 60, 50 and 200 bytes land in volumes 0, 1 and 2. Patch volumes ignore this limit.
            if (!volumes.back().empty() &&
                volumes.back().size() + pending.stored.size() > m_volumeLimit) {
                volumes.emplace_back();
            }
            volume = &volumes.back();
        }
        // Offsets and sizes are 32-bit in the index; this test is what makes the casts below
        // lossless.
        if (volume->size() + pending.stored.size() > UINT32_MAX) {
            return Fail(error, "volume larger than 4 GiB at " + key);
        }
        ArcEntry entry{};
        entry.hash       = CArcFile::HashPath(key);
        entry.size       = static_cast<uint32_t>(pending.stored.size());
        // Taken before the append, so it is the position where this entry's bytes begin. The name
        // offset works the same way within the name blob.
        entry.offset     = static_cast<uint32_t>(volume->size());
        entry.nameOffset = static_cast<uint32_t>(image.names.size());
        entry.volume     = pending.patch != 0 ? 0 : static_cast<uint32_t>(volumes.size() - 1);
        entry.patch      = pending.patch;
        image.entries.push_back(entry);
        image.names += key;
        image.names.push_back('\0');
        volume->append(pending.stored);
    }
    for (const auto& [number, bytes] : patches) {
        // Patch and volume numbers must not meet. With three volumes, numbered 0 to 2, patches 1
        // and 2 are refused and 3 is the first allowed. Splitting into more volumes can therefore
        // make a patch number unusable that was fine before.
        if (number < volumes.size()) {
            return Fail(error, "patch number " + std::to_string(number) +
                                   " is also a volume number; use " +
                                   std::to_string(volumes.size()) + " or more");
        }
        image.patchNumbers.push_back(number);
    }
    image.header = {ARC_HEADER_TAG,
                    static_cast<uint32_t>(image.entries.size()),
                    static_cast<uint32_t>(image.names.size()),
                    1,
                    static_cast<uint32_t>(volumes.size()),
                    static_cast<uint32_t>(image.patchNumbers.size())};
    // Runs after the header is filled in, so changes to the counts survive and reach the file. The
    // volumes are not part of the image and stay as laid out.
    if (edit) {
        edit(image);
    }

    std::error_code ec;
    std::filesystem::create_directories(folder / "Data", ec);
    if (ec) {
        return Fail(error, "cannot make " + (folder / "Data").string() + ": " + ec.message());
    }
    if (!WriteFileAtomic(folder / "Datas.sai", EncodeArcIndex(image), error)) {
        return false;
    }
    for (size_t k = 0; k < volumes.size(); ++k) {
        const std::string name = "Datas" + std::to_string(k) + ".sac";
        if (!WriteFileAtomic(folder / "Data" / name, volumes[k], error)) {
            return false;
        }
    }
    for (const auto& [number, bytes] : patches) {
        const std::string name = "Datas_p" + std::to_string(number) + ".sac";
        if (!WriteFileAtomic(folder / "Data" / name, bytes, error)) {
            return false;
        }
    }
    return true;
}
