/*
 * Checks a scrambled container's header and unlocks its payload, from memory or from disk. Each
 * entry point empties the output, tests the length and HeaderIsSound, then copies or reads the
 * bytes behind the header or lead area and passes them to Unlock, which verifies and descrambles
 * them in place. The in-memory forms report damage as a NoteContainerResult. The file forms go
 * through ReadAndUnlock, return false when the file cannot be opened or read in full, and throw
 * through ThrowDamaged when the content is wrong.
 */
#include "NoteContainer.h"

#include <cstring>

#include "note/Bytes_local.h"
#include "note/Crc32.h"
#include "platform/Gbk.h"
#include "platform/MrvException.h"
#include "system/Descramble.h"
#include "system/DiskFile.h"

namespace {

using notebytes::Get32;

// The size field is compared as a 64-bit value, so a file of 4 GiB or more cannot match it by
// wrapping. The header must have 84 readable bytes.
bool HeaderIsSound(const uint8_t* header, uint64_t expectedSize) {
    return Get32(header) == NOTE_CONTAINER_MAGIC && Get32(header + 4) == NOTE_CONTAINER_VERSION &&
           Get32(header + NOTE_CONTAINER_SIZE_AT) == expectedSize;
}

// Checks both CRCs and unlocks the payload in place. Works on a copy of the header, so the
// caller's block stays as it was.
NoteContainerResult Unlock(const uint8_t* header, uint8_t* payload, size_t length) {
    uint8_t copy[NOTE_CONTAINER_HEADER_BYTES];
    std::memcpy(copy, header, NOTE_CONTAINER_HEADER_BYTES);
    // This CRC covers the still scrambled bytes 32..63, so it has to be taken before key A is
    // applied.
    if (Crc32(copy + NOTE_CONTAINER_LOCKED_AT,
              NOTE_CONTAINER_HEADER_CRC_END - NOTE_CONTAINER_LOCKED_AT) !=
        Get32(copy + NOTE_CONTAINER_HEADER_CRC_AT)) {
        return NoteContainerResult::Damaged1;
    }
    // Key B at 36 and the body CRC at 40 lie inside the locked range and can be read only after
    // this step.
    DescrambleBytes(Get32(copy + NOTE_CONTAINER_KEY_A_AT), copy + NOTE_CONTAINER_LOCKED_AT,
                    copy + NOTE_CONTAINER_HEADER_BYTES);
    // The body CRC is also taken over the scrambled payload. Descrambling first would make every
    // intact file fail here.
    if (Crc32(payload, length) != Get32(copy + NOTE_CONTAINER_BODY_CRC_AT)) {
        return NoteContainerResult::Damaged2;
    }
    DescrambleBytes(Get32(copy + NOTE_CONTAINER_KEY_B_AT), payload, payload + length);
    return NoteContainerResult::Ok;
}

// Does not return. A result other than Damaged0 or Damaged1 gets the text numbered 2.
[[noreturn]] void ThrowDamaged(const char* operation, NoteContainerResult result) {
    const char* text = result == NoteContainerResult::Damaged0   ? "Note文件破损[0]!"
                       : result == NoteContainerResult::Damaged1 ? "Note文件破损[1]!"
                                                                 : "Note文件破损[2]!";
    ThrowError(__FILE__, __LINE__, operation, "%s", Gbk(text).c_str());
}

// Reads the payload behind the container's header and unlocks it in place. A short read is a
// plain failure; a payload that does not unlock is a damaged file.
bool ReadAndUnlock(CDiskFile& file, const uint8_t* header, uint64_t offset, uint32_t length,
                   std::vector<uint8_t>& payload, const char* operation) {
    payload.resize(length);
    const uint32_t got = file.ReadAt(offset, payload.data(), length);
    // Closed before the checks, so the file is already shut when ThrowDamaged leaves by exception.
    file.Close();
    if (got != length) {
        payload.clear();
        return false;
    }
    const NoteContainerResult result = Unlock(header, payload.data(), payload.size());
    if (result != NoteContainerResult::Ok) {
        payload.clear();
        payload.shrink_to_fit();
        ThrowDamaged(operation, result);
    }
    return true;
}

}  // namespace

NoteContainerResult UnwrapServerContainerBytes(std::span<const uint8_t> file, const uint8_t* header,
                                               std::vector<uint8_t>& payload) {
    payload.clear();
    // The length test comes first because the subtraction is unsigned and would wrap on a short
    // file. The size field counts header plus payload, not the lead area: a 1756-byte file holds a
    // 1000-byte payload and needs 1084 in the header.
    if (file.size() < NOTE_CONTAINER_LEAD_BYTES ||
        !HeaderIsSound(header,
                       file.size() - NOTE_CONTAINER_LEAD_BYTES + NOTE_CONTAINER_HEADER_BYTES)) {
        return NoteContainerResult::Damaged0;
    }
    payload.assign(file.begin() + NOTE_CONTAINER_LEAD_BYTES, file.end());
    const NoteContainerResult result = Unlock(header, payload.data(), payload.size());
    if (result != NoteContainerResult::Ok) {
        payload.clear();
    }
    return result;
}

NoteContainerResult UnwrapOwnContainerBytes(std::span<const uint8_t> file,
                                            std::vector<uint8_t>&    payload) {
    payload.clear();
    // Here the size field equals the whole file length, since the header is part of the file.
    if (file.size() < NOTE_CONTAINER_HEADER_BYTES || !HeaderIsSound(file.data(), file.size())) {
        return NoteContainerResult::Damaged0;
    }
    payload.assign(file.begin() + NOTE_CONTAINER_HEADER_BYTES, file.end());
    const NoteContainerResult result = Unlock(file.data(), payload.data(), payload.size());
    if (result != NoteContainerResult::Ok) {
        payload.clear();
    }
    return result;
}

bool UnwrapServerContainer(std::string_view path, const uint8_t* header,
                           std::vector<uint8_t>& payload, const char* operation) {
    payload.clear();
    CDiskFile file;
    if (header == nullptr || !file.Open(path)) {
        return false;
    }
    const uint64_t size = file.GetSize64();
    // A file that opens but is too short counts as damaged and throws, whereas a missing header
    // block or file only returns false.
    if (size < NOTE_CONTAINER_LEAD_BYTES ||
        !HeaderIsSound(header, size - NOTE_CONTAINER_LEAD_BYTES + NOTE_CONTAINER_HEADER_BYTES)) {
        file.Close();
        ThrowDamaged(operation, NoteContainerResult::Damaged0);
    }
    // The size field is 32-bit, so the payload fits a 32-bit read.
    return ReadAndUnlock(file, header, NOTE_CONTAINER_LEAD_BYTES,
                         static_cast<uint32_t>(size - NOTE_CONTAINER_LEAD_BYTES), payload,
                         operation);
}

bool UnwrapOwnContainer(std::string_view path, std::vector<uint8_t>& payload,
                        const char* operation) {
    payload.clear();
    CDiskFile file;
    if (!file.Open(path)) {
        return false;
    }
    // Zeroed so that a read that delivers nothing fails the magic test and is reported as
    // Damaged0.
    uint8_t        header[NOTE_CONTAINER_HEADER_BYTES] = {};
    const uint64_t size                                = file.GetSize64();
    file.ReadAt(0, header, NOTE_CONTAINER_HEADER_BYTES);
    if (size < NOTE_CONTAINER_HEADER_BYTES || !HeaderIsSound(header, size)) {
        file.Close();
        ThrowDamaged(operation, NoteContainerResult::Damaged0);
    }
    return ReadAndUnlock(file, header, NOTE_CONTAINER_HEADER_BYTES,
                         static_cast<uint32_t>(size - NOTE_CONTAINER_HEADER_BYTES), payload,
                         operation);
}
