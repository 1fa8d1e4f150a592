#pragma once

// A network message as it travels in one frame: u16 total size (header and body), u16 id, then
// the body, little-endian, at most 65,535 bytes in all. Fields are written and read in order.
// Reading past the end of the body never touches memory outside it: the read yields zeros (or an
// empty text) and marks the message bad. A write that would pass the largest frame writes
// nothing and marks the message bad; a bad message is never sent.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the wire is little-endian");

constexpr size_t MSG_HEADER_SIZE = 4;
constexpr size_t MSG_MAX_FRAME   = 65535;
constexpr size_t MSG_MAX_BODY    = MSG_MAX_FRAME - MSG_HEADER_SIZE;

class CMsg {
public:
    CMsg();
    explicit CMsg(uint16_t id);

    void     ID(uint16_t id);  // sets the id and starts an empty body
    uint16_t GetID() const;

    CMsg& WriteData(const void* data, size_t count);
    CMsg& ReadData(void* target, size_t count);

    // Texts are GBK bytes ending with one NUL; a std::string ends at its first NUL, if any.
    CMsg& operator<<(const char* text);
    CMsg& operator<<(const std::string& text);
    CMsg& operator>>(std::string& text);
    template <size_t N>
    CMsg& operator>>(char (&buffer)[N]) {
        return ReadString(buffer, N);
    }
    // A text longer than the buffer is cut on a whole GBK character; the rest of it is skipped.
    CMsg& ReadString(char* buffer, size_t capacity);

    void Clear();  // the read position back to the start of the body
    void Wipe();   // zeroes the body, for a message that carried a secret

    const uint8_t* GetBuff() const { return m_buf.data(); }  // the frame: header, then body
    size_t         GetSize() const { return m_buf.size(); }  // header and body
    size_t         GetCapacity() const { return m_buf.capacity(); }  // bytes the buffer holds
    // Room for a frame of `frameBytes` at once: a secret written into it is never left behind
    // in a smaller buffer the message outgrew.
    void           Reserve(size_t frameBytes) { m_buf.reserve(frameBytes); }
    const uint8_t* GetBody() const { return m_buf.data() + MSG_HEADER_SIZE; }
    size_t         GetBodySize() const { return m_buf.size() - MSG_HEADER_SIZE; }
    size_t         GetRemaining() const { return m_buf.size() - m_readPos; }
    bool           IsBad() const { return m_bad; }

    // Takes a received frame whole; false (message empty and bad) when the frame is shorter than
    // its header or its size field disagrees with its length.
    bool SetFrame(const uint8_t* frame, size_t size);

private:
    friend class CWireSession;

    uint8_t* ResizeFrame(size_t frameSize);  // header size field set, contents left to the caller
    void     SetSizeField();
    void     MarkBad() { m_bad = true; }

    std::vector<uint8_t> m_buf;
    size_t               m_readPos = MSG_HEADER_SIZE;
    bool                 m_bad     = false;
};

// Single fields; each returns the message so calls chain.
CMsg& MsgReadByte(CMsg& msg, uint8_t& value);
CMsg& MsgReadWord(CMsg& msg, uint16_t& value);
CMsg& MsgReadDword(CMsg& msg, uint32_t& value);
CMsg& MsgWriteByte(CMsg& msg, uint32_t value);  // the low byte of the value
