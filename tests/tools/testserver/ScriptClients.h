#pragma once

// What the tests of the script host and the sandbox's parts share: a client that keeps what it
// is sent, and the text of a part of the sandbox.

#include <string_view>
#include <utility>
#include <vector>

#include "net/Msg.h"
#include "testserver/SandboxScript.h"
#include "testserver/ServerScriptHost.h"

class CRecordingScriptClient final : public IScriptClient {
public:
    void Send(const CMsg& msg) override { sent.push_back(msg); }

    // What was sent since the last look, forgotten with it.
    std::vector<CMsg> Take() { return std::exchange(sent, {}); }

    std::vector<CMsg> sent;
};

// The text of the sandbox's part `name` ("sandbox/play.lua"); empty when it holds none.
inline std::string_view SandboxPartText(std::string_view name) {
    for (const SandboxPart& part : SandboxParts()) {
        if (part.name == name) {
            return part.text;
        }
    }
    return {};
}
