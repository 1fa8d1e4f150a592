#pragma once

// The one interface every loader reads through: a disk file, a pack-aware file and a view of
// a memory buffer. Integers are little-endian on the file side.

#include <cstdint>

enum class SeekOrigin : int32_t { Begin = 0, Current = 1, End = 2 };

class IFile {
public:
    virtual ~IFile() = default;

    virtual void     Close()                             = 0;
    virtual uint32_t GetSize()                           = 0;
    virtual uint32_t Read(void* buffer, uint32_t length) = 0;
    virtual uint8_t  ReadByte();  // a short read leaves the missing bytes 0
    virtual uint16_t ReadWord();
    virtual uint32_t ReadDword();
    virtual uint32_t Write(const void* buffer, uint32_t length) = 0;
    virtual uint32_t WriteByte(uint8_t value);
    virtual uint32_t WriteWord(uint16_t value);
    virtual uint32_t WriteDword(uint32_t value);
    virtual uint32_t GetPosition()                             = 0;
    virtual uint32_t Seek(int32_t distance, SeekOrigin origin) = 0;
    virtual uint32_t SeekToBegin() { return Seek(0, SeekOrigin::Begin); }
    virtual uint32_t SeekToEnd() { return Seek(0, SeekOrigin::End); }
    virtual bool     IsOpen() = 0;
};
