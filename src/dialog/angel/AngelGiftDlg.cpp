/*
 * Shows the angels' gifts as previews whose codes come from the server in male and female pairs.
 * Create hooks the hover handlers and requests the list; OnGiftListAck stores both sets, names the
 * tips and calls ShowGifts. ShownCode picks the set by the local player's gender for tips,
 * previews and hovering alike, so these agree. The transition hooks only toggle the previews'
 * visibility and leave the codes alone.
 */
#include "dialog/angel/AngelGiftDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlTip.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/angel/AngelPlace_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"

namespace {

// Without a local player record this is false, so the female items are shown.
bool GiftLocalIsMale() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr && local->gender == 1;
}

// Can be null, which the callers check before using the preview.
Ctl2D::CCtlAvtShow* GiftPreview(int32_t gift) {
    return angel::Find<Ctl2D::CCtlAvtShow>(angel::Named("Avatar%d", gift));
}

}  // namespace

CAngelGiftDlg::CAngelGiftDlg() {
    SetEffectFlags(true, true, true);
}

CAngelGiftDlg::~CAngelGiftDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CAngelGiftDlg::Create() {
    m_closed = 0;
    if (!LoadFeatureDialog(*this, "angel\\AngelGift.xml")) {
        return;
    }
    angel::Bind("GiftOK", [this] { Close(); });
    SetCancelControl(angel::Find("GiftOK"));
    // Clears codes left from an earlier opening, so ShownCode gives 0 until the new list arrives.
    m_male.fill(0);
    m_female.fill(0);
    for (int32_t i = 0; i < GIFTS; ++i) {
        if (auto* const button =
                angel::Find<Ctl2D::CCtlButton>(angel::Named("AvatarButton%d", i))) {
            // Each handler captures its own gift index by value; a nonzero argument means that the
            // pointer is leaving.
            button->m_onHover.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this, i](Ctl2D::CCtlEventSink*, int32_t leaving) {
                    OnAvatarHover(i, leaving != 0);
                }));
        }
    }
    GameSend(CMsg(MSG_ANGEL_GIFTS_REQUEST), 0);
}

void CAngelGiftDlg::ShowPreviews(bool shown) const {
    for (int32_t i = 0; i < GIFTS; ++i) {
        if (Ctl2D::CCtlAvtShow* const view = GiftPreview(i)) {
            view->Show(shown);
        }
    }
}

void CAngelGiftDlg::OnTransition() {
    ShowPreviews(false);
}

void CAngelGiftDlg::OnOpened() {
    ShowPreviews(true);
}

void CAngelGiftDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr || !IsCreated() || IsClosed() || msg->GetID() != MSG_ANGEL_GIFTS) {
        return;
    }
    OnGiftListAck(*msg);
}

int32_t CAngelGiftDlg::ShownCode(int32_t gift) const {
    // An index outside 0 to 10 gives 0 instead of reading past the arrays.
    if (gift < 0 || gift >= GIFTS) {
        return 0;
    }
    return GiftLocalIsMale() ? m_male[static_cast<size_t>(gift)]
                             : m_female[static_cast<size_t>(gift)];
}

// Codes come interleaved, male then female for each gift: gift 2 has its male code at byte 16 and
// its female code at byte 20 of the 88. They are read into local arrays, so a short message leaves
// the stored list and the screen as they were.
void CAngelGiftDlg::OnGiftListAck(CMsg& msg) {
    std::array<int32_t, GIFTS> male{}, female{};
    for (int32_t i = 0; i < GIFTS; ++i) {
        msg.ReadData(&male[static_cast<size_t>(i)], 4).ReadData(&female[static_cast<size_t>(i)], 4);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the angels' gift list (57020) is short: ignored");
        return;
    }
    m_male   = male;
    m_female = female;
    for (int32_t i = 0; i < GIFTS; ++i) {
        const std::string name   = angel::ItemName(ShownCode(i));
        const std::string button = angel::Named("AvatarButton%d", i);
        angel::SetTip(button, name);
        // A tip without a name would show an empty box.
        if (Ctl2D::CCtlEventSink* const control = angel::Find(button)) {
            if (Ctl2D::CCtlTip* const tip = control->GetTipWindow()) {
                tip->Show(!name.empty());
            }
        }
    }
    ShowGifts();
}

void CAngelGiftDlg::ShowGifts() const {
    const uint8_t male = GiftLocalIsMale() ? 1 : 0;
    for (int32_t i = 0; i < GIFTS; ++i) {
        Ctl2D::CCtlAvtShow* const view = GiftPreview(i);
        if (view == nullptr) {
            continue;
        }
        // Caught for each gift separately, so a code that cannot be shown costs only its own
        // preview and the loop goes on.
        try {
            view->ShowItem(ShownCode(i), male);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the angels' gift %d cannot be shown: %s", ShownCode(i), e.what());
        }
    }
}

void CAngelGiftDlg::OnAvatarHover(int32_t gift, bool leaving) {
    Ctl2D::CCtlAvtShow* const view = GiftPreview(gift);
    if (view == nullptr) {
        return;
    }
    const float step = leaving ? -HOVER_GROWTH : HOVER_GROWTH;
    view->m_scaleX += step;
    view->m_scaleY += step;
    if (leaving) {
        view->yaw = 0;
        view->StopAutoTurn();
    } else if (ShownCode(gift) < FIRST_PROP) {
        view->StartAutoTurn(TURN_STEP_MS);
    }
}
