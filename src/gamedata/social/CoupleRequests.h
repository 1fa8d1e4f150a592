#pragma once

// The couple and intimate-friend questions another player's request brings (6501, 6507), the
// results of the local player's own requests (6505, 6511) and the answers (6504, 6510). The hall
// and the lobby ask and show these the same way; only where the box opens is theirs.
//
// Codes: 1 is the normal case of these messages, the others are the server's refusals.

#include <cstdint>
#include <string>

#include "net/Msg.h"

constexpr uint8_t COUPLE_KIND_COUPLE    = 0;
constexpr uint8_t COUPLE_KIND_INTIMATE  = 1;
constexpr size_t  COUPLE_NAME_BYTES     = 100;  // applicant and vow fields, with their zero
constexpr size_t  COUPLE_QUESTION_BYTES = 200;  // a question box's text, with its zero

// 6501: u8 kind, i32 code; code 1: str applicant, u8 ring, str vow.
struct CoupleApply {
    uint8_t     kind = 0;
    int32_t     code = 0;
    std::string applicant;  // GBK, cut to its field on a whole character
    uint8_t     ring = 0;
    std::string vow;
};
// 6505: u8 answer, u8 kind, i32 code; code 1: str name.
struct CoupleApplyResult {
    uint8_t     answer = 0;
    uint8_t     kind   = 0;
    int32_t     code   = 0;
    std::string name;
};
// 6507: i32 code; code 1: u8 kind, u8 ring.
struct RingChangeApply {
    int32_t code = 0;
    uint8_t kind = 0;
    uint8_t ring = 0;
};
// 6511: u8 kind, u8 answer, i32 code; code 1: u8 ring.
struct RingChangeResult {
    uint8_t kind   = 0;
    uint8_t answer = 0;
    int32_t code   = 0;
    uint8_t ring   = 0;
};

// Each reader fills the record from a body read from its start; false (logged) when the body is
// short for what its code promises, and the record is then not to be used.
bool ReadCoupleApply(CMsg& msg, CoupleApply& out);
bool ReadCoupleApplyResult(CMsg& msg, CoupleApplyResult& out);
bool ReadRingChangeApply(CMsg& msg, RingChangeApply& out);
bool ReadRingChangeResult(CMsg& msg, RingChangeResult& out);

// The yes/no question of a couple or intimate application with code 1; "" for any other (no
// box opens). GBK.
std::string CoupleApplyQuestion(const CoupleApply& apply);
// The text shown to the applicant; "" when the result shows none. GBK.
std::string CoupleApplyResultText(const CoupleApplyResult& result);
// The question of a ring change with code 1; "" otherwise. GBK.
std::string RingChangeQuestion(const RingChangeApply& apply);
// The text shown to the asker of a ring change; "" when none. GBK.
std::string RingChangeResultText(const RingChangeResult& result);

// The answers of the question boxes: 3 (yes) accepts; any other answer refuses, and both carry
// the question's fields, so the server always learns which request was answered.
constexpr int32_t COUPLE_ANSWER_YES = 3;
CMsg              CoupleApplyAnswer(int32_t answer, const CoupleApply& apply);     // 6504
CMsg              RingChangeAnswer(int32_t answer, const RingChangeApply& apply);  // 6510
