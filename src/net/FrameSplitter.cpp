#include "FrameSplitter.h"

#include <cstdio>
#include <cstring>

#include "Msg.h"

void CFrameSplitter::Append(const uint8_t* data, size_t size) {
    if (!m_error.empty() || size == 0) {
        return;
    }
    // Only a partial frame is ever left behind, so moving it down stays cheap.
    if (m_readPos > 0) {
        m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(m_readPos));
        m_readPos = 0;
    }
    m_buf.insert(m_buf.end(), data, data + size);
}

CFrameSplitter::Result CFrameSplitter::Next(const uint8_t*& frame, size_t& frameSize) {
    if (!m_error.empty()) {
        return Result::Bad;
    }
    const size_t available = m_buf.size() - m_readPos;
    if (available < 2) {
        return Result::NeedMore;
    }
    uint16_t size = 0;
    std::memcpy(&size, m_buf.data() + m_readPos, 2);
    if (size < MSG_HEADER_SIZE) {
        char text[96];
        std::snprintf(text, sizeof(text), "frame size %u is smaller than its %zu-byte header",
                      static_cast<unsigned>(size), MSG_HEADER_SIZE);
        m_error = text;
        return Result::Bad;
    }
    const size_t total = size + m_extraBytes;
    if (available < total) {
        return Result::NeedMore;
    }
    frame     = m_buf.data() + m_readPos;
    frameSize = total;
    m_readPos += total;
    return Result::Frame;
}
