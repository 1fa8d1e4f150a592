/*
 * Builds and reads message frames held in one byte vector. Writes append at the end and refresh
 * the size field, while reads advance a separate position through the body. A failure sets a flag
 * that later reads and writes leave standing, so a caller can chain many fields and test IsBad
 * once at the end. Starting a new body with ID, or taking a valid frame, clears it.
 */
#include "Msg.h"

#include <cstring>

#include "platform/Cipher.h"
#include "platform/Gbk.h"

CMsg::CMsg() : m_buf(MSG_HEADER_SIZE, 0) {
    SetSizeField();
}

CMsg::CMsg(uint16_t id) : CMsg() {
    ID(id);
}

void CMsg::ID(uint16_t id) {
    m_buf.resize(MSG_HEADER_SIZE);
    std::memcpy(m_buf.data() + 2, &id, 2);
    SetSizeField();
    m_readPos = MSG_HEADER_SIZE;
    m_bad     = false;
}

uint16_t CMsg::GetID() const {
    uint16_t id = 0;
    std::memcpy(&id, m_buf.data() + 2, 2);
    return id;
}

CMsg& CMsg::WriteData(const void* data, size_t count) {
    // Compares with the room left, since adding a huge count to the size could wrap around.
    if (count > MSG_MAX_FRAME - m_buf.size()) {
        m_bad = true;
        return *this;
    }
    if (count == 0) {
        return *this;
    }
    const size_t at = m_buf.size();
    m_buf.resize(at + count);
    std::memcpy(m_buf.data() + at, data, count);
    SetSizeField();
    return *this;
}

CMsg& CMsg::ReadData(void* target, size_t count) {
    // A field is never delivered in part: with two bytes left, a four-byte read gives 0 and moves
    // to the end, so later non-empty reads fail too.
    if (count > GetRemaining()) {
        std::memset(target, 0, count);
        m_readPos = m_buf.size();
        m_bad     = true;
        return *this;
    }
    if (count > 0) {
        std::memcpy(target, m_buf.data() + m_readPos, count);
        m_readPos += count;
    }
    return *this;
}

CMsg& CMsg::operator<<(const char* text) {
    const char* const safe = text != nullptr ? text : "";
    const size_t      len  = std::strlen(safe);
    if (len + 1 > MSG_MAX_FRAME - m_buf.size()) {
        m_bad = true;
        return *this;
    }
    return WriteData(safe, len + 1);
}

CMsg& CMsg::operator<<(const std::string& text) {
    return *this << text.c_str();
}

CMsg& CMsg::operator>>(std::string& text) {
    const uint8_t* const start = m_buf.data() + m_readPos;
    const void* const    nul   = std::memchr(start, 0, GetRemaining());
    if (nul == nullptr) {
        text.clear();
        m_readPos = m_buf.size();
        m_bad     = true;
        return *this;
    }
    const size_t len = static_cast<size_t>(static_cast<const uint8_t*>(nul) - start);
    text.assign(reinterpret_cast<const char*>(start), len);
    m_readPos += len + 1;
    return *this;
}

CMsg& CMsg::ReadString(char* buffer, size_t capacity) {
    const uint8_t* const start = m_buf.data() + m_readPos;
    const void* const    nul   = std::memchr(start, 0, GetRemaining());
    if (nul == nullptr) {
        if (capacity > 0) {
            buffer[0] = '\0';
        }
        m_readPos = m_buf.size();
        m_bad     = true;
        return *this;
    }
    const size_t len = static_cast<size_t>(static_cast<const uint8_t*>(nul) - start);
    if (capacity > 0) {
        const std::string_view text(reinterpret_cast<const char*>(start), len);
        // One byte is held back for the closing NUL.
        const size_t           keep = GbkCutPos(text, capacity - 1);
        std::memcpy(buffer, start, keep);
        buffer[keep] = '\0';
    }
    // Advances by the full text, not the part kept. Ten characters read into an eight-byte buffer
    // keep at most seven but move the position by eleven, to the next field.
    m_readPos += len + 1;
    return *this;
}

// Only rewinds; the body and the bad flag stay as they are.
void CMsg::Clear() {
    m_readPos = MSG_HEADER_SIZE;
}

bool CMsg::SetFrame(const uint8_t* frame, size_t size) {
    uint16_t sizeField = 0;
    if (size >= MSG_HEADER_SIZE) {
        std::memcpy(&sizeField, frame, 2);
    }
    if (size < MSG_HEADER_SIZE || size > MSG_MAX_FRAME || sizeField != size) {
        // Drops the previous contents; the flag is set afterwards because ID clears it.
        ID(0);
        m_bad = true;
        return false;
    }
    m_buf.assign(frame, frame + size);
    m_readPos = MSG_HEADER_SIZE;
    m_bad     = false;
    return true;
}

// The returned pointer holds only until the buffer is next resized, and frameSize must cover at
// least the header.
uint8_t* CMsg::ResizeFrame(size_t frameSize) {
    m_buf.resize(frameSize);
    SetSizeField();
    m_readPos = MSG_HEADER_SIZE;
    m_bad     = false;
    return m_buf.data();
}

void CMsg::SetSizeField() {
    const uint16_t size = static_cast<uint16_t>(m_buf.size());
    std::memcpy(m_buf.data(), &size, 2);
}

CMsg& MsgReadByte(CMsg& msg, uint8_t& value) {
    return msg.ReadData(&value, 1);
}

CMsg& MsgReadWord(CMsg& msg, uint16_t& value) {
    return msg.ReadData(&value, 2);
}

CMsg& MsgReadDword(CMsg& msg, uint32_t& value) {
    return msg.ReadData(&value, 4);
}

CMsg& MsgWriteByte(CMsg& msg, uint32_t value) {
    const uint8_t low = static_cast<uint8_t>(value & 0xFF);
    return msg.WriteData(&low, 1);
}

// Zeroes the bytes but keeps the header and the length, so the size field still agrees with the
// buffer.
void CMsg::Wipe() {
    if (m_buf.size() > MSG_HEADER_SIZE) {
        WipeBytes(m_buf.data() + MSG_HEADER_SIZE, m_buf.size() - MSG_HEADER_SIZE);
    }
}
