#pragma once

// Reads one of the agency's replies field by field for the agency's readers: a count is taken
// only when its entries fit in what is left of the body, and a body that ends early is logged
// with the reply's name and makes the reader answer false.

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/Msg.h"
#include "platform/LogMgr.h"

namespace agency {

class CAgencyReader {
public:
    static constexpr size_t READ_NAME_BYTES = 20;  // a name field with its NUL

    explicit CAgencyReader(CMsg& msg) : m_msg(msg) {}

    int32_t I32() {
        uint32_t value = 0;
        MsgReadDword(m_msg, value);
        return static_cast<int32_t>(value);
    }
    uint8_t U8() {
        uint8_t value = 0;
        MsgReadByte(m_msg, value);
        return value;
    }
    std::string Str() {
        char text[READ_NAME_BYTES] = {};
        m_msg >> text;
        return text;
    }
    // A count whose entries (each at least `minBytes`) fit in the rest of the body.
    bool Count(int32_t& n, size_t minBytes, const char* what) {
        n = I32();
        if (m_msg.IsBad()) {
            return Done(what);
        }
        if (n < 0 || static_cast<size_t>(n) > m_msg.GetRemaining() / minBytes) {
            MRV_LOG_WARNING(
                "the agency's %s (%u) counts %d entries of at least %zu bytes; %zu "
                "bytes are left; ignored",
                what, m_msg.GetID(), n, minBytes, m_msg.GetRemaining());
            return false;
        }
        return true;
    }
    bool Done(const char* what) const {
        if (m_msg.IsBad()) {
            MRV_LOG_WARNING("the agency's %s (%u) came short; ignored", what, m_msg.GetID());
            return false;
        }
        return true;
    }

private:
    CMsg& m_msg;
};

}  // namespace agency
