#pragma once

// Shared-house invitations as the social screens read them: the answer to the player's own
// invitation (13001), another player's invitation (13002) and the player's answer to it (13003).
// Each screen asks its own question; the names are cut on a whole character and joined into
// the texts, never used as formats.

#include <cstdint>
#include <optional>
#include <string>

#include "net/Msg.h"

constexpr size_t COHABIT_NAME_BYTES = 17;  // a name field, with its zero

// 13001: i32 code; code 0 (accepted) or 1 (refused): str name.
struct CohabitInviteResult {
    int32_t     code = 0;
    std::string name;  // GBK
};
std::optional<CohabitInviteResult> ReadCohabitInviteResult(CMsg& msg);
// The question of an accepted invitation (code 0); GBK.
std::string CohabitConsentQuestion(const CohabitInviteResult& result);
// The text of any other code; GBK.
std::string CohabitInviteResultText(const CohabitInviteResult& result);

// 13002: str inviter, u8.
struct CohabitInvite {
    std::string inviter;  // GBK
    uint8_t     byte = 0;
};
std::optional<CohabitInvite> ReadCohabitInvite(CMsg& msg);
CMsg CohabitInviteAnswer(bool accept, const CohabitInvite& invite);  // 13003
