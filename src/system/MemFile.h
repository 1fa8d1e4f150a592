#pragma once

// A read-only view of a buffer the caller owns, with a line reader for text tables. Lives on
// the stack; loaders read a file whole, add a NUL and attach the view with the NUL counted.

#include <cstdint>

#include "IFile.h"

constexpr uint32_t MEMFILE_LINE_BYTES = 260;  // ReadLine's buffer: 259 characters and a NUL

class CMemFile : public IFile {
public:
    void Attach(const void* buffer, uint32_t size);

    void     Close() override {}
    uint32_t GetSize() override { return m_size; }
    uint32_t Read(void* buffer, uint32_t length) override;
    uint32_t Write(const void*, uint32_t) override { return 0; }
    uint32_t GetPosition() override { return m_position; }
    // Origin End ignores the distance and goes to the end.
    uint32_t Seek(int32_t distance, SeekOrigin origin) override;
    bool     IsOpen() override { return m_data != nullptr; }

    // The next line that is not empty, without its line end, into `out` (MEMFILE_LINE_BYTES).
    // LF ends a line and CR before it belongs to the end; a line longer than the buffer comes
    // back in pieces cut on whole GBK characters. A NUL byte ends the text. False at the end.
    bool ReadLine(char* out);

private:
    const uint8_t* m_data     = nullptr;
    uint32_t       m_position = 0;
    uint32_t       m_size     = 0;
};
