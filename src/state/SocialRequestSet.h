#pragma once

// What other players ask of the player away from the hall, and the two shortcut menus that lead
// from one social place to another: shared-house invitations, couple and ring requests, room
// invitations. The house, the family centre, the clubhouse and the family shop each carry one
// set; the carrier gives it the way out, the dialog slots and which column of the menus it is.
// Every question refers to the last request of its kind; names from the wire are joined into the
// texts, never used as formats.

#include <cstdint>
#include <memory>
#include <string>

#include "gamedata/social/CoupleRequests.h"
#include "net/Msg.h"
#include "state/CohabitRequests.h"

namespace Ctl2D {
class CCtlEventSink;
}

// The carrier's column in the menus and in the rows where the copies differ.
enum class SocialCarrierKind { House, FamilyCenter, FamilyRoom, FamilyShop, Web };

// A way out the menus or the shared house ask for; the set has already stored the hall entry
// code, the redirect flag and the web page kind.
struct SocialLeave {
    int32_t next     = 0;
    int32_t hallCode = 0;
    bool    redirect = false;
};

enum class SocialDialog { AwardExchange, Carnival };

class ISocialCarrier {
public:
    virtual ~ISocialCarrier()                                        = default;
    virtual SocialCarrierKind GetSocialKind() const                  = 0;
    virtual void              LeaveForSocial(const SocialLeave& way) = 0;
    virtual void              OpenSocialDialog(SocialDialog which)   = 0;  // into its slot
    // 13006 with result 0: each carrier's own road into the shared house.
    virtual void EnterSharedHouse() = 0;
};

constexpr uint8_t SOCIAL_NO_ROOM = 255;

struct SocialRequestRecord {
    CohabitInvite   invite;
    CoupleApply     couple;
    RingChangeApply ring;
    uint8_t         room      = SOCIAL_NO_ROOM;
    uint8_t         roomExtra = 0;
};

class CSocialRequestSet {
public:
    explicit CSocialRequestSet(ISocialCarrier& carrier);
    ~CSocialRequestSet();
    CSocialRequestSet(const CSocialRequestSet&)            = delete;
    CSocialRequestSet& operator=(const CSocialRequestSet&) = delete;

    // True when the id is one of the set's for this carrier (the message was read from its start).
    bool OnMessage(CMsg& msg);

    void OpenFormalPopMenu();
    void OpenApplyPopMenu();
    void OnFormalPopItem(Ctl2D::CCtlEventSink* sender);
    void OnApplyPopItem(Ctl2D::CCtlEventSink* sender);
    // Whether the carrier offers that item (Formal 0..4, Apply 0..3).
    static bool FormalItemOffered(SocialCarrierKind kind, int32_t item);
    static bool ApplyItemOffered(SocialCarrierKind kind, int32_t item);

    void OnCohabitInvite(CMsg& msg);  // 13002
    void OnCohabitInviteAnswer(int32_t answer);
    void OnCohabitInviteResult(CMsg& msg);  // 13001
    void OnCohabitMoveConfirm(int32_t answer);
    void OnCohabitMoveAck(CMsg& msg);     // 13056, and 2141 in the house
    void OnCohabitHouseReady(CMsg& msg);  // 13006
    void OnCoupleRequest(CMsg& msg);      // 6501
    void OnCoupleRequestAnswer(int32_t answer);
    void OnCoupleRequestResult(CMsg& msg);  // 6505
    void OnRingChangeRequest(CMsg& msg);    // 6507
    void OnRingChangeAnswer(int32_t answer);
    void OnRingChangeResult(CMsg& msg);  // 6511
    void OnRoomInvite(CMsg& msg);        // 2058
    void OnRoomInviteAnswer(int32_t answer);

    const SocialRequestRecord& GetRecord() const { return m_record; }

private:
    bool IsHouse() const;
    void SendCohabitMove();
    void Leave(int32_t next, int32_t hallCode, bool redirect, int32_t webKind = -1);
    void ListenToBox(void (CSocialRequestSet::*answer)(int32_t));

    ISocialCarrier&                           m_carrier;
    SocialRequestRecord                       m_record;
    std::shared_ptr<CSocialRequestSet* const> m_alive;
};
