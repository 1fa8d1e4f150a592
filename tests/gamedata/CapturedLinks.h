#pragma once

// Captures what the player data sends through the game links, and the boxes it opens.

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/GameLinks.h"
#include "net/Msg.h"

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
        links.missionText = [this](CMsg& msg) {
            uint32_t mission = 0;
            MsgReadDword(msg, mission);
            missions.push_back(mission);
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
    std::vector<uint32_t>    missions;  // the mission numbers handed on to be shown
    bool                     loggedIn = false;
    int                      logins   = 0;
};
