/*
 * Keeps the client's picture of the player's two-person team in step with the server. Requests go
 * out as small messages; replies enter through OnMsg, whose handlers read the result first and
 * then update the team block, the last result and the status text that screens read. Two kinds of
 * message that arrive during play are parked in m_held and fed back through OnMsg by
 * PumpHeldMessages. Separately, the prize text is parsed into blocks, the blocks become prizes,
 * and a prize is checked against the tokens and emblems in the team block. Initialize has to run
 * first, since it creates the prize list.
 */
#include "gamedata/pet/PartnerMgr.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

#include "gamedata/GameEffect.h"
#include "gamedata/GameLinks.h"
#include "gamedata/TableScan_local.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/HierarchyResource.h"
#include "system/ModelNode.h"

namespace {

constexpr int32_t kEmblemLowStateId   = 14;  // the shop shows the emblem small and low
constexpr int32_t kFirstPlayStateId   = 10;
constexpr int32_t kLastPlayStateId    = 13;
// The buttons s_ask reports back to OnInvitationAnswer; any other button sends no answer at all.
constexpr int     kInviteAccept       = 5;
constexpr int     kInviteRefuse       = 6;
// 100986 + 13 - 1 = 100998, the last code that still maps to an emblem index.
constexpr int32_t kLastEmblemCode     = PARTNER_FIRST_EMBLEM + int32_t{PARTNER_EMBLEMS} - 1;
constexpr size_t  kPartnerWornMax     = 4096;  // worn codes a 12001 may carry, beyond any record
constexpr int32_t kHeldAllowedFlags[] = {6, 7, 9};  // 12001 never sets these

// With no state callback the id counts as 0, which lies outside 10..13, so messages are then
// handled at once instead of being held.
bool PartnerInPlayState() {
    const int32_t id =
        CPartnerMgr::s_currentStateId != nullptr ? CPartnerMgr::s_currentStateId() : 0;
    return id >= kFirstPlayStateId && id <= kLastPlayStateId;
}

// Empty when there is no local record, so callers need no null check of their own.
std::string_view PartnerLocalName() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? TextOf(local->nickname) : std::string_view{};
}

// Takes exactly sizeof(T) raw bytes, so the type of the variable is part of the message layout:
// widening a field would shift every read after it.
template <typename T>
void PartnerRead(CMsg& msg, T& value) {
    msg.ReadData(&value, sizeof value);
}

void PartnerSendEmpty(uint16_t id, int flag) {
    GameSend(CMsg(id), flag);
}

// --- the prize file ------------------------------------------------------------------------------

class PartnerPrizeScanner {
public:
    // Only a view is kept, so the caller's bytes must outlive the scanner. Reads consume from the
    // front and cannot go back.
    explicit PartnerPrizeScanner(std::string_view bytes) : m_rest(bytes) {}

    bool AtEnd() const { return m_rest.empty(); }

    // Line breaks count as space here, so blank lines between blocks or at the end of the data
    // leave AtEnd true instead of starting a new header.
    void SkipSpace() {
        while (!m_rest.empty() && IsSpace(m_rest.front(), true)) {
            m_rest.remove_prefix(1);
        }
    }

    // A value ended by a comma, blanks and (when `lines`) line breaks ignored inside it.
    std::optional<int64_t> ReadToComma(bool lines) {
        std::string digits;
        while (!m_rest.empty()) {
            const char c = m_rest.front();
            m_rest.remove_prefix(1);
            if (c == ',') {
                return Number(digits);
            }
            // Blanks are dropped, not treated as an end, so "1 2," reads as 12. A comma with
            // nothing before it gives 0, not a missing value.
            if (!IsSpace(c, lines)) {
                digits.push_back(c);
            }
        }
        return std::nullopt;  // the data ended before the comma
    }

    // The amount: ends at a comma, a line break or the end of the data.
    int64_t ReadAmount() {
        std::string digits;
        while (!m_rest.empty()) {
            const char c = m_rest.front();
            m_rest.remove_prefix(1);
            // The ending character is consumed. Of "\r\n" only the '\r' goes, and the '\n' is left
            // for the next SkipSpace. Running out of data is a normal end here, so the last amount
            // needs nothing after it.
            if (c == ',' || c == '\r' || c == '\n') {
                break;
            }
            if (!IsSpace(c, false)) {
                digits.push_back(c);
            }
        }
        return Number(digits);
    }

private:
    static bool IsSpace(char c, bool lines) {
        return c == ' ' || c == '\t' || (lines && (c == '\r' || c == '\n'));
    }

    // Leading sign and digits; anything else ends the number, none reads as 0.
    static int64_t Number(const std::string& text) {
        size_t pos      = 0;
        bool   negative = false;
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
            negative = text[pos] == '-';
            ++pos;
        }
        int64_t value = 0;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
            // Capping at 2^40 after each digit keeps the next multiplication by ten far inside 64
            // bits, however long the digits run. The cap is above the 32-bit maximum, so
            // PartnerClampTo still turns an oversized number into the largest value of its type.
            value = std::min<int64_t>(value * 10 + (text[pos] - '0'), INT64_C(1) << 40);
        }
        return negative ? -value : value;
    }

    std::string_view m_rest;
};

// Brings a parsed number into the range of its field instead of letting it wrap: as uint8_t, 300
// becomes 255 and -5 becomes 0.
template <typename T>
T PartnerClampTo(int64_t value) {
    return static_cast<T>(
        std::clamp<int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

}  // namespace

// --- team block ----------------------------------------------------------------------------------

void CPartnerTeamInfo::Clear() {
    teamId = 0;
    std::fill(std::begin(teamName), std::end(teamName), '\0');
    points = 0;
    std::fill(std::begin(captain), std::end(captain), '\0');
    std::fill(std::begin(member), std::end(member), '\0');
    partner.reset();
    // Zeroed in place, because CPartnerMgr::specialItems is a reference to this very array.
    emblems.fill(0);
    tokensA = 0;
    tokensB = 0;
}

// --- prizes --------------------------------------------------------------------------------------

bool CPartnerPrize::CheckRequirements(const CPartnerTeamInfo&                   team,
                                      std::array<uint8_t, PARTNER_PRIZE_SLOTS>& missing) const {
    // The loop does not stop at the first unmet need, so the caller gets every known shortage
    // marked in one pass.
    missing.fill(0);
    bool met = true;
    for (const int32_t slot : usedSlots) {
        // The members are public, so a slot number is checked again before it is used as an index,
        // even though CreatePrize lets none outside 0..14 through.
        if (slot < 0 || slot >= static_cast<int32_t>(PARTNER_PRIZE_SLOTS)) {
            continue;
        }
        const CPartnerPrizeEntry& need = slots[static_cast<size_t>(slot)];
        if (need.kind == 0) {
            if (team.tokensA < need.amount) {
                missing[0] = 1;
                met        = false;
            }
        } else if (need.kind == 1) {
            if (team.tokensB < need.amount) {
                missing[1] = 1;
                met        = false;
            }
        } else if (need.kind >= PARTNER_FIRST_EMBLEM && need.kind <= kLastEmblemCode) {
            // Code 100986 gives emblem 0 and mark 2; code 100998 gives emblem 12 and mark 14, the
            // last of the fifteen. Owning the emblem is enough: the entry's amount plays no part.
            const auto emblem = static_cast<size_t>(need.kind - PARTNER_FIRST_EMBLEM);
            if (team.emblems[emblem] == 0) {
                missing[emblem + 2] = 1;
                met                 = false;
            }
        } else {
            MRV_LOG_WARNING("partner prize %d asks for kind %d, which means nothing; unmet",
                            prizeCode, need.kind);
            met = false;
        }
    }
    return met;
}

// A block is a header "code,extra,count," followed by count entries of "slot,kind,amount". For
// example "7,0,2,0,0,50,1,1,20" is prize 7 with two entries: slot 0 asks for 50 tokens A, slot 1
// for 20 tokens B. Blocks need no separator beyond the end of the last amount.
std::vector<PartnerPrizeBlock> ParsePartnerPrizeBlocks(std::string_view bytes) {
    std::vector<PartnerPrizeBlock> blocks;
    PartnerPrizeScanner            scan(bytes);
    for (;;) {
        scan.SkipSpace();
        if (scan.AtEnd()) {
            break;
        }
        const std::optional<int64_t> code  = scan.ReadToComma(true);
        const std::optional<int64_t> extra = scan.ReadToComma(true);
        const std::optional<int64_t> count = scan.ReadToComma(true);
        if (!code || !extra || !count) {
            MRV_LOG_WARNING("partner_prize.txt ends inside a prize header; dropped");
            break;
        }
        PartnerPrizeBlock block;
        block.prizeCode = PartnerClampTo<int32_t>(*code);
        block.extra     = PartnerClampTo<int16_t>(*extra);
        block.count     = PartnerClampTo<uint8_t>(*count);
        bool whole      = true;
        for (uint8_t i = 0; i < block.count; ++i) {
            scan.SkipSpace();
            const std::optional<int64_t> slot = scan.ReadToComma(true);
            // The kind is read only if the slot was complete, so the one test of kind below covers
            // both values.
            const std::optional<int64_t> kind = slot ? scan.ReadToComma(true) : std::nullopt;
            if (!kind) {
                whole = false;
                break;
            }
            // Slot and kind were read above, so the amount is next in the data. It cannot fail:
            // with nothing left it reads as 0, and it is capped at 65535.
            block.entries.push_back({PartnerClampTo<int32_t>(*slot), PartnerClampTo<int32_t>(*kind),
                                     PartnerClampTo<uint16_t>(scan.ReadAmount())});
        }
        if (!whole) {
            MRV_LOG_WARNING("partner_prize.txt ends inside prize %d; dropped", block.prizeCode);
            // The data is used up at this point, so there is no later block to go on to. Blocks
            // finished earlier are still returned.
            break;
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

std::unique_ptr<CPartnerPrize> CPartnerPrizeList::CreatePrize(const PartnerPrizeBlock& block) {
    auto prize       = std::make_unique<CPartnerPrize>();
    prize->prizeCode = block.prizeCode;
    prize->extra     = block.extra;
    for (const CPartnerPrizeEntry& entry : block.entries) {
        if (entry.slot < 0 || entry.slot >= static_cast<int32_t>(PARTNER_PRIZE_SLOTS)) {
            MRV_LOG_WARNING("partner prize %d names slot %d; the prize is dropped", block.prizeCode,
                            entry.slot);
            return nullptr;
        }
        // The slot number decides the place, not the position in the file; a slot named twice
        // keeps its last entry.
        prize->slots[static_cast<size_t>(entry.slot)] = entry;
        prize->usedSlots.push_back(entry.slot);
    }
    return prize;
}

// Replaces the whole list. Blocks without entries and blocks refused by CreatePrize leave no gap,
// so an index into the list is not a position in the file; prizeCode is what identifies a prize.
void CPartnerPrizeList::LoadBytes(std::string_view bytes) {
    m_prizes.clear();
    for (const PartnerPrizeBlock& block : ParsePartnerPrizeBlocks(bytes)) {
        if (block.count == 0) {
            continue;
        }
        if (std::unique_ptr<CPartnerPrize> prize = CreatePrize(block)) {
            m_prizes.push_back(std::move(prize));
        }
    }
}

bool CPartnerPrizeList::Load(const char* path) {
    const std::optional<std::string> text = ReadPackTable("Datas.bin", path);
    if (!text) {
        // A failed read empties the list too, so prizes of an earlier load do not linger.
        m_prizes.clear();
        return false;
    }
    LoadBytes(*text);
    return true;
}

// --- the manager ---------------------------------------------------------------------------------

CPartnerMgr::CPartnerMgr() {
    // The manager made last becomes the global one.
    g_pPartnerMgr = this;
}

CPartnerMgr::~CPartnerMgr() {
    // Only the manager the global points to may clear it; destroying an older one must leave a
    // newer one reachable.
    if (g_pPartnerMgr == this) {
        g_pPartnerMgr = nullptr;
    }
}

void CPartnerMgr::Initialize() {
    m_prizeList = std::make_unique<CPartnerPrizeList>();
    // The return value is not needed: a table that cannot be read leaves a valid, empty list.
    m_prizeList->Load("partner_prize.txt");
    ClearTeam();
    m_levelDivisor = 99.9f;
    m_lastResult   = 0;
    m_signedUp     = 0;
}

void CPartnerMgr::InitializeWithPrizes(std::string_view prizeFileBytes) {
    Initialize();
    // Comes after Initialize, which creates the list, and replaces whatever was read from the
    // pack.
    m_prizeList->LoadBytes(prizeFileBytes);
}

void CPartnerMgr::Release() {
    // From here until the next Initialize, GetPrizeList returns null.
    m_prizeList.reset();
    ClearTeam();
    m_held.clear();
}

void CPartnerMgr::ClearTeam() {
    m_myTeam.Clear();
    m_invitation = CPartnerInvitation{};
}

int CPartnerMgr::GetTeamLevel() const {
    // The cast cuts off the fraction, so levels start at 1: 0 points give 1.0, 99 give about 1.99
    // and still level 1, and 100 give about 2.001 and level 2.
    return static_cast<int>(static_cast<float>(m_myTeam.points) / m_levelDivisor + 1.0f);
}

// Steps of 100 points up to 200, then steps of 50: 199 gives 1, 200 gives 2, 249 gives 4 - 2 = 2,
// 250 gives 3 and 700 gives 12. The first test holds the result at 12; without it 750 points would
// give 13, one past the last emblem.
int CPartnerMgr::GetEmblemIndex() const {
    const int p = m_myTeam.points;
    if (p >= 750) {
        return 12;
    }
    if (p > 200) {
        return p / 50 - 2;
    }
    return p / 100;
}

// --- requests ------------------------------------------------------------------------------------

void CPartnerMgr::SendCreateTeam(const std::string& name) {
    CMsg msg(MSG_PARTNER_CREATE);
    msg << name;
    CSecurityPassword::GetInstance().Send(msg, 1);  // creating costs 1000 M
}

void CPartnerMgr::SendQueryTeam() {
    PartnerSendEmpty(MSG_PARTNER_QUERY, 1);
    // The record is destroyed at once, so a pointer to it must not be kept across a query. The two
    // names stay; partner is null until a good 12001 arrives.
    m_myTeam.partner.reset();
}

void CPartnerMgr::SendExchange(const uint32_t* prizeCode) {
    CMsg           msg(MSG_PARTNER_PRIZE_EXCHANGE);
    // A null pointer is sent as code 0.
    const uint32_t code = prizeCode != nullptr ? *prizeCode : 0;
    msg.WriteData(&code, sizeof code);
    GameSend(msg, 1);
}

void CPartnerMgr::SendCheckTeamName(const std::string& name) {
    CMsg msg(MSG_PARTNER_CHECK_NAME);
    msg << name;
    GameSend(msg, 1);
}

void CPartnerMgr::SendTransferCaptain() {
    PartnerSendEmpty(MSG_PARTNER_TRANSFER, 1);
}

void CPartnerMgr::SendDissolveTeam() {
    PartnerSendEmpty(MSG_PARTNER_DISSOLVE, 1);
}

void CPartnerMgr::SendInvite(const std::string& name) {
    // Remembered because a refusal, result 1 in OnInviteAck, is worded by SetErrorText with this
    // name.
    SetText(m_invitation.invitee, name);
    CMsg msg(MSG_PARTNER_INVITE);
    msg << name;
    GameSend(msg, 0);
}

// Sends the stored invitation back in the order OnInvitation read it: team id, team name, value,
// inviter. It must therefore run before ClearTeam or a new invitation replaces those fields. A
// null answer goes out as 0, the same as a refusal.
void CPartnerMgr::SendInviteAnswer(const uint8_t* answer) {
    CMsg msg(MSG_PARTNER_INVITE_ANSWER);
    MsgWriteByte(msg, answer != nullptr ? *answer : 0);
    msg.WriteData(&m_invitation.teamId, sizeof m_invitation.teamId);
    msg << std::string(TextOf(m_invitation.teamName));
    msg.WriteData(&m_invitation.value, sizeof m_invitation.value);
    msg << std::string(TextOf(m_invitation.inviter));
    GameSend(msg, 0);
}

void CPartnerMgr::SendKickMember() {
    PartnerSendEmpty(MSG_PARTNER_KICK, 1);
}

void CPartnerMgr::SendContestSignUp() {
    PartnerSendEmpty(MSG_PARTNER_SIGN_UP, 1);
}

void CPartnerMgr::SendContestCancel() {
    PartnerSendEmpty(MSG_PARTNER_SIGN_UP_CANCEL, 1);
}

// Static, so it can be called without a manager; it sends the same message as SendContestCancel.
void CPartnerMgr::CancelSignUp() {
    PartnerSendEmpty(MSG_PARTNER_SIGN_UP_CANCEL, 1);
}

void CPartnerMgr::SendLeaveTeam() {
    PartnerSendEmpty(MSG_PARTNER_LEAVE, 1);
}

void CPartnerMgr::SendRequest12026() {
    PartnerSendEmpty(MSG_PARTNER_SPARE_REQUEST, 0);
}

// --- messages ------------------------------------------------------------------------------------

void CPartnerMgr::OnMsg(CMsg& msg) {
    const uint16_t id = msg.GetID();
    switch (id) {
        case MSG_PARTNER_TEAM_INFO:
            OnTeamInfoAck(msg);
            break;
        case MSG_PARTNER_MONEY:
            OnCreateTeamAck(msg);
            break;
        // These four replies share one handler because nothing but their result is read.
        case MSG_PARTNER_CHECK_NAME_ACK:
        case MSG_PARTNER_TRANSFER_ACK:
        case MSG_PARTNER_DISSOLVE_ACK:
        case MSG_PARTNER_LEAVE_ACK:
            OnResultAck(msg);
            break;
        case MSG_PARTNER_INVITE_ACK:
            OnInviteAck(msg);
            break;
        case MSG_PARTNER_KICK_ACK:
            OnKickAck(msg);
            break;
        case MSG_PARTNER_PRIZE_EXCHANGE_ACK:
            OnExchangeAck(msg);
            break;
        case MSG_PARTNER_SIGN_UP_ACK:
            OnContestSignUpAck(msg);
            break;
        // Handled as the reply to a withdrawn sign-up: it starts with a result, and 0 lowers the
        // sign-up flag.
        case MSG_PARTNER_CHALLENGE_END:
            OnContestCancelAck(msg);
            break;
        case MSG_PARTNER_INVITATION:
        case MSG_PARTNER_TEAM_DISSOLVED:
            if (PartnerInPlayState()) {
                // One of each kind waits for the song's end; a later one of the same kind goes.
                const bool held = std::any_of(m_held.begin(), m_held.end(),
                                              [id](const CMsg& m) { return m.GetID() == id; });
                // With one message per kind, m_held never grows past two entries.
                if (!held) {
                    m_held.push_back(msg);
                    // The body has to survive Clear, since OnInvitation reads it after
                    // PumpHeldMessages has called Clear once more.
                    m_held.back().Clear();
                }
            } else if (id == MSG_PARTNER_INVITATION) {
                OnInvitation(msg);
            } else {
                OnTeamDissolved();
            }
            break;
        default:
            break;
    }
}

void CPartnerMgr::PumpHeldMessages() {
    // Loading is tested as well as the play states, so a held question does not come up while the
    // next state is still being loaded.
    if (m_held.empty() || PartnerInPlayState() || (s_stateLoading != nullptr && s_stateLoading())) {
        return;
    }
    // Taken off the list before it is handled, because OnMsg may itself add to m_held. If an
    // invitation was held first and a dissolve notice second, the notice comes out on this call
    // and the invitation on a later one.
    CMsg msg = std::move(m_held.back());
    m_held.pop_back();
    msg.Clear();
    OnMsg(msg);
}

// Reads the 32-bit result at the head of a reply. On false the handlers return at once, leaving
// m_lastResult, the status text and the team as they were.
bool CPartnerMgr::ReadResult(CMsg& msg, int32_t& result) {
    PartnerRead(msg, result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("partner reply %u has no result; ignored", msg.GetID());
        return false;
    }
    return true;
}

// Builds the partner's record aside and hands it to the team block only at the end, so a short
// message leaves the names and any present record untouched. The reads follow the message layout
// and cannot be reordered.
void CPartnerMgr::OnTeamInfoAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        return;
    }
    if (result != 0) {
        m_lastResult = result;
        // For 12001 this call may change the team as well as the text: -1 and -2 are handled there
        // as team states.
        SetErrorText(msg.GetID(), result);
        return;
    }
    auto partner = std::make_unique<CPlayerInfo>();
    msg >> partner->nickname;
    PartnerRead(msg, partner->gender);
    PartnerRead(msg, partner->experience);
    uint8_t partnerIsCaptain = 0;
    PartnerRead(msg, partnerIsCaptain);
    PartnerRead(msg, partner->bodyClass);
    PartnerRead(msg, partner->skinTone);
    PartnerRead(msg, partner->baseParts[WORN_HAIR]);
    PartnerRead(msg, partner->baseParts[WORN_COAT]);
    PartnerRead(msg, partner->baseParts[WORN_PANTS]);
    PartnerRead(msg, partner->baseParts[WORN_SHOES]);
    PartnerRead(msg, partner->info21);
    uint32_t count = 0;
    PartnerRead(msg, count);
    // The count comes from the message, so it is checked before a vector is sized by it: at most
    // 4096 codes, and four bytes for each must remain. Ten codes, for instance, need 40 bytes.
    if (msg.IsBad() || count > kPartnerWornMax || size_t{count} * 4 > msg.GetRemaining()) {
        MRV_LOG_WARNING(
            "partner record 12001 is short or counts %u worn items past its body; "
            "ignored",
            count);
        return;
    }
    std::vector<int32_t> worn(count);
    for (int32_t& code : worn) {
        PartnerRead(msg, code);
    }

    partner->ClearWorn();
    for (const int32_t code : worn) {
        // The flag groups of the profile, but for the three this reply never sets.
        uint8_t kept[std::size(kHeldAllowedFlags)];
        // Saved before and restored after each WearItem, so whatever a worn code does to groups 6,
        // 7 and 9 is undone and they end as they began.
        for (size_t i = 0; i < std::size(kHeldAllowedFlags); ++i) {
            kept[i] = partner->specialFlags[kHeldAllowedFlags[i]];
        }
        partner->WearItem(code, FindDressInfo(code).partKind);  // outside the slots: dropped
        for (size_t i = 0; i < std::size(kHeldAllowedFlags); ++i) {
            partner->specialFlags[kHeldAllowedFlags[i]] = kept[i];
        }
    }
    partner->UpdateLevel();
    partner->FillDefaultParts();

    m_lastResult                = 0;
    const std::string_view nick = TextOf(partner->nickname);
    // "stays" is the slot the partner belongs in and "moved" is the other one. Suppose the captain
    // slot holds A, the member slot holds B, and the reply names B as captain: A is found in the
    // captain slot, differs from B, and moves to the member slot before B is written as captain.
    // If the slot is empty or already holds the partner's name, the other slot is left alone.
    char(&moved)[17]            = partnerIsCaptain != 0 ? m_myTeam.member : m_myTeam.captain;
    char(&stays)[17]            = partnerIsCaptain != 0 ? m_myTeam.captain : m_myTeam.member;
    const std::string current   = std::string(TextOf(stays));
    if (!current.empty() && current != nick) {
        SetText(moved, current);
    }
    SetText(stays, nick);
    // Frees the record held until now, so pointers to it end here.
    m_myTeam.partner = std::move(partner);
}

void CPartnerMgr::OnCreateTeamAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        return;
    }
    if (result != 0) {
        m_lastResult = result;
        SetErrorText(msg.GetID(), result);
        return;
    }
    uint32_t teamId = 0;
    char     name[18]{};
    uint16_t points    = 0;
    uint8_t  isCaptain = 0;
    int32_t  money     = 0;
    PartnerRead(msg, teamId);
    msg >> name;
    PartnerRead(msg, points);
    PartnerRead(msg, isCaptain);
    PartnerRead(msg, money);
    // Tested once after all the reads and before the first store, so a short reply cannot leave
    // half a team behind.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("partner team 12003 is short; ignored");
        return;
    }
    m_lastResult    = 0;
    m_myTeam.teamId = teamId;
    SetText(m_myTeam.teamName, TextOf(name));
    m_myTeam.points = points;
    // The message carries the new balance, not the cost, so it replaces the old one. Without a
    // local record only the team is updated.
    if (CPlayerInfo* const local = LocalPlayerRecord()) {
        local->mMoney = money;
    }
    // Writes just the local player's own slot; the other name comes with 12001 or, for an accepted
    // invitation, 12011.
    SetText(isCaptain != 0 ? m_myTeam.captain : m_myTeam.member, PartnerLocalName());
}

void CPartnerMgr::OnResultAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        return;
    }
    // Success changes nothing but the result: the team block and the text of an earlier refusal
    // stay as they are.
    m_lastResult = result;
    if (result != 0) {
        SetErrorText(msg.GetID(), result);
    }
}

void CPartnerMgr::OnInviteAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        return;
    }
    if (result != 0) {
        m_lastResult = result;
        SetErrorText(msg.GetID(), result);
        // Refusals of an invitation are shown right here, whereas the other reply handlers only
        // store their text for a screen to read.
        GameMessageBox(1, m_statusText);
        return;
    }
    char member[17]{};
    msg >> member;
    if (msg.IsBad()) {
        MRV_LOG_WARNING("partner invitation answer 12011 is short; ignored");
        return;
    }
    m_lastResult = 0;
    SetText(m_myTeam.member, TextOf(member));
    GameMessageBox(1, std::string(TextOf(member)) + Gbk(" 已同意加入您的搭档队伍！"));
}

void CPartnerMgr::OnInvitation(CMsg& msg) {
    // Read into a local first, so a short message does not damage the invitation already stored.
    CPartnerInvitation read;
    PartnerRead(msg, read.teamId);
    msg >> read.teamName;
    PartnerRead(msg, read.value);
    msg >> read.inviter;
    if (msg.IsBad()) {
        MRV_LOG_WARNING("partner invitation 12012 is short; ignored");
        return;
    }
    // The invitee belongs to this client's own outgoing invitation and is not in the message; it
    // is carried over because the next line replaces the whole struct.
    SetText(read.invitee, TextOf(m_invitation.invitee));
    m_invitation           = read;
    m_lastResult           = 0;
    const std::string text = std::string(TextOf(read.inviter)) + Gbk(" 邀请您加入 ") +
                             std::string(TextOf(read.teamName)) + Gbk(" 搭档队伍，是否同意？");
    if (s_ask) {
        // The callback keeps a bare pointer to the manager, so the manager has to outlive the
        // question. With s_ask unset the invitation is stored and no answer is sent.
        s_ask(7, text, [this](int button) { OnInvitationAnswer(button); });
    }
}

void CPartnerMgr::OnInvitationAnswer(int button) {
    if (button == kInviteAccept) {
        const uint8_t yes = 1;
        SendInviteAnswer(&yes);
        // Accepting writes nothing to the team block here, so HasTeam does not change until a
        // 12003 brings the team id.
        PartnerSendEmpty(MSG_PLAYER_INFO_REQUEST, 0);
        GameMessageBox(1, Gbk("您已加入 ") + std::string(TextOf(m_invitation.teamName)) +
                              Gbk(" 搭档队伍，请在大厅单击“搭档”按钮查看。"));
    } else if (button == kInviteRefuse) {
        const uint8_t no = 0;
        SendInviteAnswer(&no);
    }
}

void CPartnerMgr::OnKickAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        return;
    }
    m_lastResult = result;
    if (result != 0) {
        SetErrorText(msg.GetID(), result);
        return;
    }
    m_myTeam.partner.reset();
    SetText(m_myTeam.member, "");
    // The shift drops the odd point, 101 becoming 50. Level and emblem index are computed from the
    // points, so they can fall with it: 100 points are level 2, 50 are level 1.
    m_myTeam.points = static_cast<uint16_t>(m_myTeam.points >> 1);
}

void CPartnerMgr::OnExchangeAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        return;
    }
    if (result != 0) {
        m_lastResult = result;
        SetErrorText(msg.GetID(), result);
        return;
    }
    uint16_t a = 0;
    uint16_t b = 0;
    PartnerRead(msg, a);
    PartnerRead(msg, b);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("partner exchange 12017 is short; ignored");
        return;
    }
    m_lastResult     = 0;
    // The two values are new totals, not the price paid, so they overwrite the old ones.
    m_myTeam.tokensA = a;
    m_myTeam.tokensB = b;
}

void CPartnerMgr::OnContestSignUpAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        return;
    }
    // Only -4 carries a second value, which is why it is treated before the other results and has
    // no row in SetErrorText.
    if (result == -4) {
        int32_t minutes = 0;
        PartnerRead(msg, minutes);
        if (msg.IsBad()) {
            MRV_LOG_WARNING("partner sign-up 12019 is short; ignored");
            return;
        }
        m_lastResult = result;
        // -1 and -2 are codes; from 0 up the value is a waiting time, so 125 is shown as 2 hours
        // and 5 minutes. Anything lower leaves the text unchanged.
        if (minutes == -1) {
            m_statusText = Gbk("对不起，目前没有搭档大赛。");
        } else if (minutes == -2) {
            m_statusText = Gbk("对不起，搭档大赛已经结束。");
        } else if (minutes >= 0) {
            m_statusText = Gbk("对不起，目前不是比赛时间。距离下一场对战开始还有：") +
                           std::to_string(minutes / 60) + Gbk("小时") +
                           std::to_string(minutes % 60) + Gbk("分钟");
        }
        return;
    }
    m_lastResult = result;
    if (result == 0) {
        m_signedUp = 1;
    } else {
        SetErrorText(msg.GetID(), result);
    }
}

void CPartnerMgr::OnContestCancelAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        return;
    }
    m_lastResult = result;
    if (result == 0) {
        m_signedUp = 0;
    } else {
        // A refused withdrawal keeps the flag up: the player still counts as signed up.
        SetErrorText(msg.GetID(), result);
    }
}

void CPartnerMgr::OnTeamDissolved() {
    m_lastResult = 0;
    GameMessageBox(1, Gbk("您的队长已经解散了队伍！"));
    // Clears the team block alone; unlike ClearTeam, it keeps the stored invitation.
    m_myTeam.Clear();
}

// Turns a reply id and its result into the status text. The special cases come before the table
// because they change the team or need a name in the text. A pair without a row leaves the
// previous text standing, so a new result code needs a row here.
void CPartnerMgr::SetErrorText(uint16_t id, int32_t code) {
    struct Row {
        uint16_t    id;
        int32_t     code;
        const char* text;
    };
    static constexpr Row kRows[] = {
        {12001, -3, "数据库错误"},
        {12003, -1, "您所输入的队伍名称不合法，请重新输入！"},
        {12003, -2, "您已经拥有一支队伍，无法重复创建！"},
        {12003, -3, "您的等级不足10级，无法创建！"},
        {12003, -4, "余额不足，创建队伍需要1000M币！"},
        {12003, -5, "数据库错误"},
        {12003, -6, "该队伍名已被使用！"},
        {12005, -1, "您所输入的队伍名称不合法，请重新输入！"},
        {12005, -2, "该队伍名已被使用！"},
        {12007, -1, "您不是队长或者还没有拥有一支队伍！"},
        {12007, -2, "您还没有搭档！"},
        {12007, -3, "数据库错误"},
        {12009, -1, "您还没有搭档队伍！"},
        {12009, -2, "您还没有搭档！"},
        {12009, -3, "数据库错误"},
        {12011, -1, "您还没有搭档队伍！"},
        {12011, -2, "您邀请的对方已经拥有搭档了！"},
        {12011, -3, "邀请对象不在同一频道中，无法邀请。"},
        {12011, -4, "该玩家等级不足10级，无法邀请！"},
        {12011, -5, "您必须要请异性作为您的搭档！"},
        {12011, -6, "对不起，您邀请的对象已有搭档队伍！"},
        {12015, -1, "您还没有搭档队伍！"},
        {12015, -2, "您并非普通成员！"},
        {12015, -3, "您还没有搭档！"},
        {12023, -1, "您还没有搭档队伍！"},
        {12023, -2, "您并非普通成员！"},
        {12023, -3, "您还没有搭档！"},
        {12017, -1, "对不起，您不满足兑换要求，兑换失败。"},
        {12017, -2, "兑换失败：邮件无法正确发送！"},
        {12019, -1, "您还没有搭档，请邀请搭档后再报名！"},
        {12019, -2, "您不是队长，无法报名！"},
        {12019, -3, "搭档需要处于同一频道才可报名！"},
        {12019, -5, "对不起，目前暂无搭档活动频道。"},
        {12019, -6, "搭档处于房间中，无法报名！"},
        {12021, -1, "您还没有搭档队伍！"},
        {12021, -2, "您不是队长或者还没有拥有一支队伍！"},
    };
    // No team: zeroing the id is what makes HasTeam false. The status text is left alone.
    if (id == MSG_PARTNER_TEAM_INFO && code == -1) {
        m_myTeam.teamId = 0;
        return;
    }
    // A team without a partner: the local player is entered as captain and the member slot is
    // emptied.
    if (id == MSG_PARTNER_TEAM_INFO && code == -2) {
        m_myTeam.partner.reset();
        SetText(m_myTeam.member, "");
        SetText(m_myTeam.captain, PartnerLocalName());
        return;
    }
    if (id == MSG_PARTNER_INVITE_ACK && code == 1) {
        // The name is the player's typing: joined as text, never used as a format.
        m_statusText = std::string(TextOf(m_invitation.invitee)) + Gbk(" 拒绝加入您的搭档队伍！");
        return;
    }
    for (const Row& row : kRows) {
        if (row.id == id && row.code == code) {
            m_statusText = Gbk(row.text);
            return;
        }
    }
}

// --- the emblem above avatars --------------------------------------------------------------------

void CPartnerMgr::AttachEmblemEffect(IGameEffect* emitter, const int32_t* value, bool attached,
                                     CRenderObject* anchor) {
    if (emitter == nullptr || value == nullptr) {
        return;
    }
    const int32_t code   = *value;
    int32_t       number = -1;
    if (code == 2) {
        number = 117;
    } else if (code >= 3 && code <= 14) {
        number = code + 102;
    }
    // Values outside 2..14 have no effect number, and the emitter is left untouched.
    if (number < 0) {
        return;
    }
    emitter->Create(number, 2, attached ? 3 : 4, 0, nullptr, nullptr, attached ? anchor : nullptr);
}

void CPartnerMgr::PlaceEmblemEffect(CModelNode* model, IGameEffect* emitter,
                                    const uint8_t* raised) {
    if (model == nullptr || emitter == nullptr || model->GetHierarchy() == nullptr) {
        return;
    }
    const HierarchyBone* spine = model->GetHierarchy()->FindBone("Bip01_Spine");
    if (spine == nullptr) {
        return;  // a skeleton without the spine shows the emblem where it last was
    }
    // The fourth row of the bone's world matrix holds its translation, which serves as the bone's
    // position.
    const Vec3 bone{spine->world.m[3][0], spine->world.m[3][1], spine->world.m[3][2]};
    if (raised != nullptr && *raised != 0) {
        // The state is asked on every call, so the emblem changes size and height when the state
        // does. For a bone at height 90, a raised emblem sits at 100 with scale 3 in state 14, and
        // at 115 with scale 10 elsewhere.
        const bool  low = s_currentStateId != nullptr && s_currentStateId() == kEmblemLowStateId;
        const Vec3  position{model->GetLocalPosition().x + bone.x, bone.y + (low ? 10.0f : 25.0f),
                            bone.z};
        const float s = low ? 3.0f : 10.0f;
        emitter->SetTransform(position, {}, {s, s, s});
    } else {
        // A null flag counts as not raised. This branch uses the bone's x alone, while the raised
        // one adds the model's local x.
        emitter->SetTransform({bone.x, bone.y + 10.0f, bone.z}, {}, {5.0f, 5.0f, 5.0f});
    }
}
