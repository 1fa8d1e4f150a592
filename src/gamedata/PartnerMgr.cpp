/*
 * Starts an avatar's suit effect, keeps it on the model's spine bone, and handles the partner
 * team's messages. CreateSuitEffect picks the effect from the suit code; PlaceSuitEffect then
 * works out its position and size anew from the skeleton on each call. CancelSignUp only sends:
 * the sign-up state stays as it is until OnMsg reads a result of 0.
 */
#include "gamedata/PartnerMgr.h"

#include "gamedata/GameLinks.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

// The partner manager's suit effect, as far as avatars need it before the partner screens.

#include "system/HierarchyResource.h"
#include "system/ModelNode.h"
#include "world/EffectEmitter.h"

namespace {

constexpr int32_t kSuitLowStateId = 14;

}  // namespace

void CPartnerMgr::CreateSuitEffect(CEffectEmitter* emitter, const int32_t* suitCode, uint8_t mode,
                                   CRenderObject* owner) {
    if (emitter == nullptr || suitCode == nullptr) {
        return;
    }
    const int32_t code   = *suitCode;
    // Stays -1 for a code without an effect, such as 1 or 15, and then nothing is created.
    int32_t       number = -1;
    if (code == 2) {
        number = 117;
    } else if (code >= 3 && code <= 14) {
        number = code + 102;
    }
    if (number < 0) {
        return;
    }
    // The owner is handed on only for a nonzero mode; for mode 0 it is dropped even when the
    // caller gave one.
    emitter->Create(number, 2, mode != 0 ? 3 : 4, 0, nullptr, nullptr, mode != 0 ? owner : nullptr);
}

void CPartnerMgr::PlaceSuitEffect(CModelNode* model, CEffectEmitter* emitter, const uint8_t* mode) {
    if (model == nullptr || emitter == nullptr || model->GetHierarchy() == nullptr) {
        return;
    }
    const HierarchyBone* spine = model->GetHierarchy()->FindBone("Bip01_Spine");
    if (spine == nullptr) {
        return;  // a skeleton without the spine shows the suit where it last was
    }
    const Vec3 bone{spine->world.m[3][0], spine->world.m[3][1], spine->world.m[3][2]};
    if (mode != nullptr && *mode != 0) {
        // The state counts only for a nonzero mode: state 14 gives 10 units above the spine at
        // scale 3, others 25 at scale 10.
        const bool  low = s_currentStateId != nullptr && s_currentStateId() == kSuitLowStateId;
        const Vec3  position{model->GetLocalPosition().x + bone.x, bone.y + (low ? 10.0f : 25.0f),
                            bone.z};
        const float s = low ? 3.0f : 10.0f;
        emitter->SetTransform(position, {}, {s, s, s});
    } else {
        emitter->SetTransform({bone.x, bone.y + 10.0f, bone.z}, {}, {5.0f, 5.0f, 5.0f});
    }
}

void CPartnerMgr::RequestPrizeExchange(int32_t prizeId) {
    CMsg msg(MSG_PARTNER_PRIZE_EXCHANGE);
    msg.WriteData(&prizeId, sizeof prizeId);
    GameSend(msg, 1);
}

void CPartnerMgr::CancelSignUp() {
    GameSend(CMsg(MSG_PARTNER_SIGN_UP_CANCEL), 1);
}

void CPartnerMgr::OnMsg(CMsg& msg) {
    if (msg.GetID() != MSG_PARTNER_CHALLENGE_END) {
        return;
    }
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("partner challenge answer %u is short; ignored", msg.GetID());
        return;
    }
    m_lastResult = result;
    // Cleared first, so that a code without a text does not show the previous refusal.
    m_messageText.clear();
    if (result == 0) {
        m_signUpState = 0;
    } else if (result == -1) {
        m_messageText = Gbk("您还没有搭档队伍！");
    } else if (result == -2) {
        m_messageText = Gbk("您不是队长或者还没有拥有一支队伍！");
    }
}
