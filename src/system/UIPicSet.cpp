/*
 * Turns the raw bytes of a picture set's three files into vectors of names, animations and frames.
 * ReadPicSetAnims yields the records that ReadPicSetFrames then uses, one at a time, to find its
 * slice of ann.dat. The readers keep no state and copy what they return, so the buffers may go
 * once a call is over.
 */
#include "system/UIPicSet.h"

#include <cstring>

#include "platform/LogMgr.h"

namespace {

// Builds the value byte by byte, low byte first, because 21-byte frame records leave most fields
// unaligned. Bytes 10 02 00 00 (hex) give 16 + 2 * 256 = 528.
uint32_t Dword(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The caller guarantees 260 readable bytes. Without a NUL among them, the first 259 become the
// name.
std::string NameField(const uint8_t* p) {
    const void* const nul = std::memchr(p, 0, PICSET_NAME_BYTES);
    const size_t      length =
        nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : PICSET_NAME_BYTES - 1;
    return std::string(reinterpret_cast<const char*>(p), length);
}

void NoteTail(size_t size, size_t record, const char* file, const char* folder) {
    if (size % record != 0) {
        MRV_LOG_WARNING("%s%s ends in %zu bytes of a cut record", folder, file, size % record);
    }
}

}  // namespace

std::vector<std::string> ReadPicSetTextures(const uint8_t* data, size_t size,
                                            const char* folderForLog) {
    std::vector<std::string> names;
    if (!data) {
        return names;
    }
    NoteTail(size, PICSET_PID_RECORD, "pid.dat", folderForLog);
    names.reserve(size / PICSET_PID_RECORD);
    // Only whole records are read: 530 bytes give two names, and the last 10 bytes are just logged
    // by NoteTail.
    for (size_t at = 0; at + PICSET_PID_RECORD <= size; at += PICSET_PID_RECORD) {
        names.push_back(NameField(data + at));
    }
    return names;
}

std::vector<PicSetAnimRecord> ReadPicSetAnims(const uint8_t* data, size_t size,
                                              const char* folderForLog) {
    std::vector<PicSetAnimRecord> anims;
    if (!data) {
        return anims;
    }
    NoteTail(size, PICSET_ANI_RECORD, "ani.dat", folderForLog);
    anims.reserve(size / PICSET_ANI_RECORD);
    for (size_t at = 0; at + PICSET_ANI_RECORD <= size; at += PICSET_ANI_RECORD) {
        PicSetAnimRecord record;
        record.name       = NameField(data + at);
        // Offset and frame count are taken as they stand; ReadPicSetFrames checks them against the
        // size of ann.dat.
        record.offset     = Dword(data + at + 260);
        record.frameCount = Dword(data + at + 264);
        anims.push_back(std::move(record));
    }
    return anims;
}

std::vector<PicSetFrameRecord> ReadPicSetFrames(const uint8_t* ann, size_t size,
                                                const PicSetAnimRecord& anim,
                                                const char*             folderForLog) {
    std::vector<PicSetFrameRecord> frames;
    // This test must precede the subtraction below, which is unsigned and would wrap for an offset
    // past the end. An offset equal to the size passes and leaves room for no frames.
    if (!ann || anim.offset > size) {
        if (anim.frameCount != 0) {
            MRV_LOG_ERROR("%s animation %s starts at %u, past ann.dat of %zu bytes", folderForLog,
                          anim.name.c_str(), anim.offset, size);
        }
        return frames;
    }
    // With 100 bytes, offset 42 and 5 frames claimed, room is 58 / 21 = 2, so two frames are
    // returned. The cap also keeps a corrupt count from driving the reserve.
    const size_t room  = (size - anim.offset) / PICSET_ANN_RECORD;
    const size_t count = anim.frameCount < room ? anim.frameCount : room;
    if (count < anim.frameCount) {
        MRV_LOG_ERROR("%s animation %s has %u frames, ann.dat holds %zu of them", folderForLog,
                      anim.name.c_str(), anim.frameCount, count);
    }
    frames.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t*    p = ann + anim.offset + i * PICSET_ANN_RECORD;
        PicSetFrameRecord frame;
        // The texture index is copied unchecked, as the texture list is not known here.
        frame.texture = Dword(p);
        frame.left    = static_cast<int32_t>(Dword(p + 4));
        frame.top     = static_cast<int32_t>(Dword(p + 8));
        frame.right   = static_cast<int32_t>(Dword(p + 12));
        frame.bottom  = static_cast<int32_t>(Dword(p + 16));
        frame.flag    = p[20];
        frames.push_back(frame);
    }
    return frames;
}
