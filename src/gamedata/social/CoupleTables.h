#pragma once

// What the lovers' and the intimate friends' own dialogs share: the two ring tables by item, the
// honour badges, the texts of their requests' results, and the readers of the replies that only
// those dialogs and the certificate read. The questions another player's request brings are in
// CoupleRequests; the ring names are the client's one table (RingNames).
//
// Every reader checks the counts it is given against the body: a reply is read whole into its
// record, then applied; a short one is logged and the record is not to be used.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/social/CoupleRequests.h"
#include "net/Msg.h"

class CPlayerInfo;

// Which dialog shows a result: some refusals have their own words only in the intimate one.
enum class CoupleDialog : uint8_t { Intimate, Marriage };

constexpr int32_t COUPLE_RING_KINDS  = 11;  // ring kinds 1..11
constexpr int32_t COUPLE_BADGES      = 5;   // honour badges 1..5
constexpr int32_t COUPLE_FIRST_BADGE = 100163;
constexpr size_t  COUPLE_TEXT_BYTES  = 260;  // a name, vow or certificate text, with its zero

// --- rings -------------------------------------------------------------------------------------

// The lover ring kind of an owned item (two items each); 0 for any other item.
int32_t LoverRingKindOfItem(int32_t code);
// The ring item the certificate shows for a ring kind; 0 (nothing) outside 1..11.
int32_t LoverRingModelItem(int32_t kind);
// The intimate ring item of a kind (26304 down to 26284); 0 outside 1..11.
int32_t IntimateRingItemCode(int32_t kind);
// The catalogue name of a kind's intimate ring item (GBK); "" outside 1..11.
const std::string& IntimateRingItemName(int32_t kind);
// The kind whose catalogue name is the text; 0 when none is.
int32_t IntimateRingKindOfName(const std::string& gbk);
// The display name of a ring kind in the relation's table (GBK); "" outside it.
const std::string& RelationRingName(uint8_t relation, int32_t kind);

// --- badges and levels -------------------------------------------------------------------------

const std::string& CoupleBadgeName(int32_t index);       // 1..5; "" otherwise
const std::string& CoupleBadgeNameOfCode(int32_t code);  // 100163..100167; "" otherwise
// Rows of the honour list a couple level unlocks: one per five levels, never more than five.
int32_t CoupleHonourRows(uint8_t level);
// The star picture of a couple level, a path of the UI pack.
const char* CoupleStarPicture(uint8_t level);

// --- result texts (GBK; "" shows nothing) ------------------------------------------------------

// 6501 at the proposer (any code but the notice form 1).
std::string CoupleApplyAckText(CoupleDialog dialog, uint8_t kind, int32_t code);
// 6503.
std::string CoupleBreakAckText(uint8_t kind, int32_t code);
// 6507 at the requester (any code but the question 1).
std::string RingChangeAckText(CoupleDialog dialog, int32_t code);
// 6517 when not 0.
std::string CoupleHonourAckText(int32_t code);
// The ring question of 6507 with code 1: "" when there is none.
std::string RingQuestionText(const RingChangeApply& question);

// --- replies -----------------------------------------------------------------------------------

// 6503: u8 kind, i32 code.
struct CoupleBreakAck {
    uint8_t kind = 0;
    int32_t code = 0;
};
// 6517: i32 code; 0: u8 badge index.
struct CoupleHonourAck {
    int32_t code  = 0;
    uint8_t badge = 0;
};
// 14003: i32 code; 0: i32 badge code, u8 equip; -6: i32 badge code.
struct BadgeEquipAck {
    int32_t code      = 0;
    int32_t badgeCode = 0;
    uint8_t equip     = 0;
};
// One partner of a couple as the couple page and the certificate carry him: looks and the codes
// he wears. The couple page sends no body class or skin tone (0 here).
struct CouplePerson {
    std::string            nickname;
    uint8_t                gender    = 0;  // 1 male
    uint8_t                bodyClass = 0;
    uint8_t                skinTone  = 0;
    std::array<int32_t, 4> baseParts = {};  // the record's base parts 1, 2, 3 and 5
    std::vector<int32_t>   worn;
};
// 6515 with code 0.
struct CoupleInfo {
    int32_t      code  = 0;
    int32_t      value = 0;  // the relation's value
    uint8_t      badge = 0;  // the current honour, 1..5
    uint8_t      level = 0;
    std::string  vow;
    CouplePerson partner;
};
// 6519 with code 0.
struct CoupleCertificate {
    int32_t      code   = 0;
    int32_t      number = 0;
    int32_t      item   = 0;  // the certificate item, which picks the background
    uint8_t      ring   = 0;
    std::string  nameLine;
    std::string  content;
    CouplePerson boy, girl;
};

bool ReadCoupleBreakAck(CMsg& msg, CoupleBreakAck& out);
bool ReadCoupleHonourAck(CMsg& msg, CoupleHonourAck& out);
bool ReadBadgeEquipAck(CMsg& msg, BadgeEquipAck& out);
bool ReadCoupleInfo(CMsg& msg, CoupleInfo& out);
bool ReadCoupleCertificate(CMsg& msg, CoupleCertificate& out);
// 6513, whose fields the client does not use: false for a short body; `known` tells a listed
// code (0..3) from another.
bool ReadCoupleNoteResult(CMsg& msg, bool& known);
// 6521 and the other replies that carry only their code.
bool ReadCoupleCode(CMsg& msg, int32_t& code);

// The text of 14003: "" when none. The −6 sentence names the badge the reply names.
std::string BadgeEquipAckText(const BadgeEquipAck& ack);

// Dresses a temporary record as a couple view shows a partner: looks, the worn codes placed by
// their part kinds (a code whose slot is past the named slots is dropped), then the defaults.
void DressCouplePerson(const CouplePerson& person, CPlayerInfo& record);

// --- requests ----------------------------------------------------------------------------------

CMsg CoupleApplyRequest(const std::string& target, const std::string& vow, uint8_t ring,
                        int32_t kind);                                      // 6500
CMsg CoupleBreakRequest();                                                  // 6502
CMsg IntimateRingChangeRequest(uint8_t ring, const std::string& itemName);  // 6506
CMsg LoverRingChangeRequest(uint8_t ring);                                  // 6506
CMsg CoupleHonourRequest(uint8_t badge);                                    // 6516
CMsg BadgeEquipRequest(int32_t badgeCode, bool equip);                      // 14002
// The answer to a ring question: Yes accepts, No refuses, any other button answers with no
// fields.
constexpr int32_t COUPLE_ANSWER_NO = 4;
CMsg              RingQuestionAnswer(int32_t button, const RingChangeApply& question);  // 6510
