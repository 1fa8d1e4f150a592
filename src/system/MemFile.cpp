/*
 * Hands out a borrowed buffer as bytes or as text lines. Read, Seek and ReadLine share one
 * position, so the calls can be mixed and each goes on where the last one stopped; the buffer has
 * to outlive the view because no copy is made.
 */
#include "MemFile.h"

#include <cstring>
#include <string_view>

#include "platform/Gbk.h"

void CMemFile::Attach(const void* buffer, uint32_t size) {
    m_data     = static_cast<const uint8_t*>(buffer);
    m_size     = buffer != nullptr ? size : 0;
    m_position = 0;
}

uint32_t CMemFile::Read(void* buffer, uint32_t length) {
    // Seek does not clamp, so the position may lie past the end. Testing that first keeps the
    // subtraction below from wrapping.
    if (m_position >= m_size) {
        return 0;
    }
    const uint32_t count = length < m_size - m_position ? length : m_size - m_position;
    memcpy(buffer, m_data + m_position, count);
    m_position += count;
    return count;
}

uint32_t CMemFile::Seek(int32_t distance, SeekOrigin origin) {
    switch (origin) {
        case SeekOrigin::Current:
            m_position += static_cast<uint32_t>(distance);
            break;
        case SeekOrigin::Begin:
            m_position = static_cast<uint32_t>(distance);
            break;
        default:
            m_position = m_size;
            break;
    }
    return m_position;
}

bool CMemFile::ReadLine(char* out) {
    if (m_position >= m_size) {
        return false;
    }
    memset(out, 0, MEMFILE_LINE_BYTES);
    for (uint32_t begin = m_position;;) {
        uint32_t end = begin;
        while (end < m_size && m_data[end] != '\n' && m_data[end] != '\0') {
            ++end;
        }
        uint32_t contentEnd = end;
        while (contentEnd > begin && m_data[contentEnd - 1] == '\r') {
            --contentEnd;
        }
        const bool endsWithLf = end < m_size && m_data[end] == '\n';
        if (contentEnd == begin) {
            if (!endsWithLf) {
                return false;  // only the NUL or the end of the buffer is left
            }
            begin = end + 1;
            continue;
        }
        const std::string_view line(reinterpret_cast<const char*>(m_data) + begin,
                                    contentEnd - begin);
        if (line.size() > MEMFILE_LINE_BYTES - 1) {
            // The rest of the line stays for the next call: 300 single-byte characters come back
            // as 259 and then 41.
            const size_t cut = GbkCutPos(line, MEMFILE_LINE_BYTES - 1);
            memcpy(out, line.data(), cut);
            m_position = begin + static_cast<uint32_t>(cut);
            return true;
        }
        memcpy(out, line.data(), line.size());
        // A NUL is not stepped over, so the next call stops at it again and returns false.
        m_position = endsWithLf ? end + 1 : end;
        return true;
    }
}
