/*
 * Default byte, word and dword access for file classes, layered on the virtual Read and Write and
 * assembled byte by byte, so the host's byte order plays no part.
 */
#include "IFile.h"

uint8_t IFile::ReadByte() {
    uint8_t bytes[1] = {};
    Read(bytes, sizeof(bytes));
    return bytes[0];
}

uint16_t IFile::ReadWord() {
    uint8_t bytes[2] = {};
    Read(bytes, sizeof(bytes));
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t IFile::ReadDword() {
    uint8_t bytes[4] = {};
    Read(bytes, sizeof(bytes));
    // Cast before shifting: a byte promotes to signed int, where a shift by 24 could reach the
    // sign bit. Bytes 78 56 34 12 give 0x12345678.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint32_t IFile::WriteByte(uint8_t value) {
    return Write(&value, 1);
}

uint32_t IFile::WriteWord(uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return Write(bytes, sizeof(bytes));
}

uint32_t IFile::WriteDword(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return Write(bytes, sizeof(bytes));
}
