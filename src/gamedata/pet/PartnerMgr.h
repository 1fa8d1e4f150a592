#pragma once

// The local player's partner team: the team block every screen reads, the partner's record, the
// pending invitation, the emblem prizes of "partner_prize.txt" and the status text of the last
// refusal. The router hands it 12001..12028 before the state sees them, so a dialog reacting to
// a reply finds its data and its result already here. Invitations and the dissolve notice that
// arrive during a song wait until the play states are over.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"

class CModelNode;
class CRenderObject;
class IGameEffect;

constexpr size_t  PARTNER_EMBLEMS      = 13;
constexpr int32_t PARTNER_FIRST_EMBLEM = 100986;  // emblem i is item 100986 + i

// The team block; every field zero without a team.
struct CPartnerTeamInfo {
    uint32_t                             teamId       = 0;
    char                                 teamName[18] = {};
    uint16_t                             points       = 0;  // a kick halves them
    char                                 captain[17]  = {};
    char                                 member[17]   = {};
    std::unique_ptr<CPlayerInfo>         partner;    // the other member's record, from 12001
    std::array<uint8_t, PARTNER_EMBLEMS> emblems{};  // 1: the team owns emblem i
    uint16_t                             tokensA = 0;
    uint16_t                             tokensB = 0;

    void Clear();
};

struct CPartnerInvitation {
    uint32_t teamId       = 0;
    char     teamName[18] = {};
    uint16_t value        = 0;  // echoed back unchanged
    char     inviter[17]  = {};
    char     invitee[17]  = {};  // whom this client last invited
};

struct CPartnerPrizeEntry {
    int32_t  slot   = 0;
    int32_t  kind   = 0;  // 0 tokens A, 1 tokens B, 100986..100998 an emblem
    uint16_t amount = 0;
};

// One block of the prize file as read, before it becomes a prize.
struct PartnerPrizeBlock {
    uint8_t                         count     = 0;
    int32_t                         prizeCode = 0;
    int16_t                         extra     = 0;
    std::vector<CPartnerPrizeEntry> entries;
};

constexpr size_t PARTNER_PRIZE_SLOTS = 15;

class CPartnerPrize {
public:
    virtual ~CPartnerPrize() = default;
    // Clears `missing`, then marks each unmet requirement: [0] tokens A, [1] tokens B, [i + 2]
    // emblem i. A kind of no known meaning is unmet, and marks nothing.
    virtual bool CheckRequirements(const CPartnerTeamInfo&                   team,
                                   std::array<uint8_t, PARTNER_PRIZE_SLOTS>& missing) const;

    std::array<CPartnerPrizeEntry, PARTNER_PRIZE_SLOTS> slots{};
    int32_t                                             prizeCode = 0;
    int16_t                                             extra     = 0;
    std::vector<int32_t>                                usedSlots;  // in file order
};

// The blocks of "partner_prize.txt" (see the reader for the grammar); an unfinished block at the
// end of the data is dropped.
std::vector<PartnerPrizeBlock> ParsePartnerPrizeBlocks(std::string_view bytes);

class CPartnerPrizeList {
public:
    virtual ~CPartnerPrizeList() = default;
    bool Load(const char* path);  // from "Datas.bin"; false when the entry cannot be read
    void LoadBytes(std::string_view bytes);
    // Null (logged) when an entry names a slot outside 0..14: the whole prize is dropped.
    static std::unique_ptr<CPartnerPrize> CreatePrize(const PartnerPrizeBlock& block);

    size_t               Size() const { return m_prizes.size(); }
    const CPartnerPrize* At(size_t index) const {
        return index < m_prizes.size() ? m_prizes[index].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<CPartnerPrize>> m_prizes;
};

class CPartnerMgr;
inline CPartnerMgr* g_pPartnerMgr = nullptr;

class CPartnerMgr {
public:
    static constexpr int32_t FIRST_SPECIAL_ITEM = 100922;  // the item screens' emblem numbering
    static constexpr size_t  SPECIAL_ITEMS      = PARTNER_EMBLEMS;

    CPartnerMgr();
    virtual ~CPartnerMgr();
    CPartnerMgr(const CPartnerMgr&)            = delete;
    CPartnerMgr& operator=(const CPartnerMgr&) = delete;

    virtual void Initialize();  // the prize list from the pack; everything else empty
    void         InitializeWithPrizes(std::string_view prizeFileBytes);
    virtual void Release();
    virtual void OnMsg(CMsg& msg);

    // Requests.
    void SendCreateTeam(const std::string& name);  // 12002, through the security password
    void SendQueryTeam();                          // 12000; the partner record goes
    void SendExchange(const uint32_t* prizeCode);  // 12016
    void SendCheckTeamName(const std::string& name);
    void SendTransferCaptain();
    void SendDissolveTeam();
    void SendInvite(const std::string& name);
    void SendInviteAnswer(const uint8_t* answer);  // 12013 with the held invitation
    void SendKickMember();
    void SendContestSignUp();
    void SendContestCancel();
    void SendLeaveTeam();
    void SendRequest12026();

    void OnInvitationAnswer(int button);  // 5 accept, 6 refuse

    bool               HasTeam() const { return m_myTeam.teamId != 0; }
    int                IsSignedUp() const { return m_signedUp; }
    void               SetSignedUp(const int* value) { m_signedUp = value != nullptr ? *value : 0; }
    int                GetTeamLevel() const;
    int32_t            GetLastResult() const { return m_lastResult; }
    const std::string& GetStatusText() const { return m_statusText; }
    CPartnerTeamInfo*  GetMyTeam() { return &m_myTeam; }
    CPartnerInvitation* GetInvitation() { return &m_invitation; }
    CPartnerPrizeList*  GetPrizeList() { return m_prizeList.get(); }
    void                ClearTeam();
    int                 GetEmblemIndex() const;
    // Once a frame: one held message, the newest, once no play state runs or loads.
    void   PumpHeldMessages();
    size_t CountHeld() const { return m_held.size(); }
    // The connection has gone: what it brought for later must not ask the next login.
    void DropHeld() { m_held.clear(); }
    // The partner manager knows of no challenge in progress on its own.
    bool IsChallengeRunning() const { return false; }

    // The team emblem above an avatar: value 2 plays effect 117, 3..14 effects 105..116, on the
    // avatar's own emitter.
    virtual void AttachEmblemEffect(IGameEffect* emitter, const int32_t* value, bool attached,
                                    CRenderObject* anchor);
    virtual void PlaceEmblemEffect(CModelNode* model, IGameEffect* emitter, const uint8_t* raised);

    // The match lobby's names for the sign-up flag, the cancel request and the status text.
    int32_t                             GetSignUpState() const { return m_signedUp; }
    void                                SetSignUpState(const int32_t* state) { SetSignedUp(state); }
    static void                         CancelSignUp();  // 12020
    const std::string&                  GetMessageText() const { return m_statusText; }
    std::array<uint8_t, SPECIAL_ITEMS>& GetTeamBlock() { return m_myTeam.emblems; }

    // The item screens write the emblems by item code - 100922.
    std::array<uint8_t, SPECIAL_ITEMS>& specialItems = m_myTeam.emblems;
    int32_t wornSpecialItem                          = ITEM_CODE_EMPTY;  // the worn one of kind 48
    // Nonzero while a partner screen shows its own money: the hall leaves the panel's alone.
    uint8_t busy = 0;
    // The partner channel a match re-entry waits on; the server selection drops it with a
    // fresh channel list or a refused entry.
    int32_t GetPendingChannel() const { return m_pendingChannel; }
    void    SetPendingChannel(int32_t channel) { m_pendingChannel = channel; }

    // What the manager needs of the program around it; unset reads as no state, not loading,
    // and a question nobody answers.
    static inline int32_t (*s_currentStateId)() = nullptr;
    static inline bool (*s_stateLoading)()      = nullptr;
    static inline std::function<void(int kind, const std::string& text,
                                     std::function<void(int button)> onAnswer)>
        s_ask;

private:
    void OnTeamInfoAck(CMsg& msg);
    void OnCreateTeamAck(CMsg& msg);
    void OnResultAck(CMsg& msg);
    void OnInviteAck(CMsg& msg);
    void OnInvitation(CMsg& msg);
    void OnKickAck(CMsg& msg);
    void OnExchangeAck(CMsg& msg);
    void OnContestSignUpAck(CMsg& msg);
    void OnContestCancelAck(CMsg& msg);
    void OnTeamDissolved();
    void SetErrorText(uint16_t id, int32_t code);
    bool ReadResult(CMsg& msg, int32_t& result);

    CPartnerTeamInfo                   m_myTeam;
    std::string                        m_statusText;
    std::unique_ptr<CPartnerPrizeList> m_prizeList;
    int                                m_signedUp = 0;
    int32_t                            m_pendingChannel = 0;
    CPartnerInvitation                 m_invitation;
    std::vector<CMsg>                  m_held;
    float                              m_levelDivisor = 99.9f;
    int32_t                            m_lastResult   = 0;
};
