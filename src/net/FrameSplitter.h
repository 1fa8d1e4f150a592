#pragma once

// Cuts a received byte stream into frames. A frame starts with its u16 total size (its header
// included); a sealed frame carries a fixed number of extra bytes (the tag) beyond that size.
// Pure: no sockets, so it can be tested and fuzzed on its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CFrameSplitter {
public:
    enum class Result { NeedMore, Frame, Bad };

    explicit CFrameSplitter(size_t extraBytes = 0) : m_extraBytes(extraBytes) {}

    void SetExtraBytes(size_t extraBytes) { m_extraBytes = extraBytes; }
    void Append(const uint8_t* data, size_t size);

    // The next complete frame (size field, rest of the frame, extra bytes); the view stays valid
    // until the next Append. Once the stream is bad it stays bad.
    Result Next(const uint8_t*& frame, size_t& frameSize);

    const std::string& GetError() const { return m_error; }  // why the stream is bad
    size_t             GetBuffered() const { return m_buf.size() - m_readPos; }

private:
    std::vector<uint8_t> m_buf;
    size_t               m_readPos    = 0;
    size_t               m_extraBytes = 0;
    std::string          m_error;
};
