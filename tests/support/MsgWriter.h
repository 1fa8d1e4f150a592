#pragma once

// Builds message bodies field by field, as the server writes them, and captures what the
// player data sends.

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/GameLinks.h"
#include "net/Msg.h"

class MsgWriter {
public:
    explicit MsgWriter(uint16_t id) : m_msg(id) {}

    MsgWriter& u8(uint8_t v) { return Raw(&v, 1); }
    MsgWriter& i16(int16_t v) { return Raw(&v, 2); }
    MsgWriter& i32(int32_t v) { return Raw(&v, 4); }
    MsgWriter& str(const std::string& text) {
        m_msg << text;
        return *this;
    }
    CMsg& Get() {
        m_msg.Clear();
        return m_msg;
    }
    // The same body cut short by `bytes`.
    CMsg Truncated(size_t bytes) const {
        CMsg         cut(m_msg.GetID());
        const size_t keep = m_msg.GetBodySize() > bytes ? m_msg.GetBodySize() - bytes : 0;
        cut.WriteData(m_msg.GetBody(), keep);
        cut.Clear();
        return cut;
    }

private:
    MsgWriter& Raw(const void* data, size_t count) {
        m_msg.WriteData(data, count);
        return *this;
    }

    CMsg m_msg;
};

struct SentMsg {
    uint16_t             id;
    int                  flag;
    std::vector<uint8_t> body;
};

// Connects the game links to lists the test reads; disconnects on destruction.
class CapturedLinks {
public:
    CapturedLinks() {
        GameLinks links;
        links.send = [this](const CMsg& msg, int flag) {
            sent.push_back(
                {msg.GetID(), flag,
                 std::vector<uint8_t>(msg.GetBody(), msg.GetBody() + msg.GetBodySize())});
        };
        links.messageBox = [this](int kind, const std::string& text) {
            boxes.push_back(std::to_string(kind) + ":" + text);
        };
        links.recommendLoggedIn   = [this] { return loggedIn; };
        links.startRecommendLogin = [this](const CPlayerInfo&) {
            ++logins;
            loggedIn = true;
        };
        SetGameLinks(std::move(links));
    }
    ~CapturedLinks() { SetGameLinks({}); }
    CapturedLinks(const CapturedLinks&)            = delete;
    CapturedLinks& operator=(const CapturedLinks&) = delete;

    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const SentMsg& m : sent) {
            ids.push_back(m.id);
        }
        return ids;
    }

    std::vector<SentMsg>     sent;
    std::vector<std::string> boxes;
    bool                     loggedIn = false;
    int                      logins   = 0;
};
