// The award and discount panels of the message box. The code that opens a panel kind fills it
// right after through the UI manager's forwards; each filler writes into its own panel's
// controls. The storage-expansion buttons send their requests and close without an answer.

#include <cstdio>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// Both amounts go into the expand message as raw bytes through their address, so the 32-bit type
// fixes how many bytes are sent.
constexpr uint32_t WARDROBE_EXPANSION = 200;
constexpr uint32_t ITEM_BAR_EXPANSION = 400;
constexpr int32_t  KIND_UPGRADE       = 15;
constexpr int32_t  KIND_REBATE        = 16;
constexpr uint8_t  DEGREE_BADGES      = 16;

// Recipes whose alchemy award is counted in pieces rather than days.
bool IsPieceCategory(uint8_t category) {
    return (category >= 30 && category <= 33) || category == 46;
}

}  // namespace

// With no local record the answer is false, so items that follow the player's gender are then
// shown as female.
bool CNoticeDlg::LocalPlayerIsMale() const {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr && local->gender == 1;
}

// The item is noted before the control is looked at, so GetShownItems lists it even when the
// layout lacks the control or it is no avatar show. Each call appends; nothing is replaced here.
void CNoticeDlg::ShowItem(Control control, int32_t code, bool male) {
    m_shownItems.push_back({control, code, male});
    if (auto* const show = dynamic_cast<Ctl2D::CCtlAvtShow*>(m_controls[control])) {
        show->ShowItem(code, male ? 1 : 0);
    }
}

void CNoticeDlg::SetGamingItem(int32_t code, const std::string& text) {
    ShowItem(CTL_GAMING_ITEM_AVT, code, true);
    SetLabelText(CTL_GAMING_ITEM_NAME1, text);
}

void CNoticeDlg::SetAwardItem(int32_t code, const std::string& text, int16_t male,
                              int16_t money) {
    // A nonzero male forces the male look; with 0 the local player's gender decides.
    ShowItem(CTL_ITEM_AWARD, code, male != 0 || LocalPlayerIsMale());
    SetLabelText(CTL_ITEM_NAME, text);
    // The item name is joined as it comes, so it must already be in the encoding that Gbk yields.
    // With text X, male 0 and money 50 the line reads 您已获得X以及G币50; a nonzero male puts 道具 in place
    // of 以及.
    SetLabelText(CTL_AWARD_TEXT, Gbk("您已获得") + text + Gbk(male == 0 ? "以及" : "道具") +
                                     Gbk("G币") + std::to_string(money));
}

// Uses the same item show as SetAwardItem but its own label, and takes the gender from the local
// player alone.
void CNoticeDlg::SetAngelItem(int32_t code, const std::string& text) {
    ShowItem(CTL_ITEM_AWARD, code, LocalPlayerIsMale());
    SetLabelText(CTL_LABEL_ANGEL, text);
}

void CNoticeDlg::SetTreasureItem(uint32_t code) {
    if (code == 100906) {
        if (auto* const show = dynamic_cast<Ctl2D::CCtlWindow*>(m_controls[CTL_BAOXIANG_SHOW])) {
            // The shift is relative to the control's present place, so it counts on one call per
            // box. The early return keeps the title as it was.
            show->m_x -= 6;
            show->m_y += 3;
        }
        ShowItem(CTL_BAOXIANG_SHOW, static_cast<int32_t>(code), true);
        return;
    }
    // Just these four codes replace the title; the rest keep the one already there. The item is
    // shown either way.
    if (code == 1120001 || code == 1120002) {
        SetLabelText(CTL_TITLE, Gbk("请到宝宝页面查看"));
    } else if (code == 101218 || code == 101219) {
        SetLabelText(CTL_TITLE, Gbk("请到道具包查看"));
    }
    ShowItem(CTL_BAOXIANG_SHOW, static_cast<int32_t>(code), true);
}

void CNoticeDlg::SetAlchemyAward(int32_t code, const std::string& name, uint8_t longTerm,
                                 uint8_t category) {
    ShowItem(CTL_LIANJIN_SHOW, code, true);
    const bool  pieces = IsPieceCategory(category);
    // Only a longTerm of exactly 1 gives the larger amount. Category 31 with longTerm 1 reads 10个,
    // while category 34 with longTerm 0 reads 7天.
    const char* amount = longTerm == 1 ? (pieces ? "10个" : "30天") : (pieces ? "5个" : "7天");
    SetLabelText(CTL_TEXT1, Gbk("恭喜您获得") + name + Gbk(amount) + Gbk("请到邮箱查收"));
}

void CNoticeDlg::SetFubiAward(int32_t code, const std::string& text, int16_t male) {
    ShowItem(CTL_FUBI_ITEM_AWARD, code, male != 0 || LocalPlayerIsMale());
    SetLabelText(CTL_FUBI_ITEM_NAME, text);
    SetLabelText(CTL_FUBI_AWARD_TEXT, Gbk("请查看邮件保存"));
}

void CNoticeDlg::SetDegreeItem(int32_t code) {
    ShowItem(CTL_DEGREE_AVT_SHOW, code, LocalPlayerIsMale());
}

void CNoticeDlg::SetDegreeType(uint8_t number) {
    // Sixteen badges: any other number would read outside the picture list.
    if (number < 1 || number > DEGREE_BADGES || g_pAngelBadgeMgr == nullptr) {
        return;
    }
    const std::vector<TexFrame>& big = g_pAngelBadgeMgr->GetBigFrames();
    auto* const picture = dynamic_cast<Ctl2D::CCtlStatic*>(m_controls[CTL_LB_DEGREE_TYPE]);
    // The loaded list may hold fewer than sixteen frames, so the number is checked against its
    // real size too. Numbers start at 1 and the list at 0: badge 16 reads index 15.
    if (picture == nullptr || number > big.size()) {
        return;
    }
    // The frame goes into the background animation when the picture has one; otherwise it becomes
    // the picture's own texture.
    if (Ctl2D::CEftAnimation* const animation = picture->GetBackground()) {
        animation->SetFrame(big[number - 1]);
    } else {
        picture->SetTexture(big[number - 1]);
    }
}

float CNoticeDlg::DiscountForCount(uint16_t count) {
    // Counts 0 and 1 and those above 190 earn no offer, and the 0 returned tells
    // SetDiscountByCount to leave the panel's text alone.
    if (count < 2 || count > 190) {
        return 0;
    }
    if (count <= 10) {
        return 4.0f;
    }
    // 9.5 for 11..20, one tenth less for every further ten.
    const int32_t step = (count - 11) / 10;
    // Whole tenths are counted down before the one division. Count 25 gives step 1 and 9.4; the
    // last count, 190, gives 179 / 10 = 17, so 78 tenths or 7.8.
    return static_cast<float>(95 - step) / 10.0f;
}

void CNoticeDlg::SetDiscountByCount(uint16_t count) {
    const float discount = DiscountForCount(count);
    if (discount > 0) {
        SetDiscount(discount);
    }
}

void CNoticeDlg::SetDiscount(float discount) {
    // CTL_COUNT stands for no target. It is one past the last slot of m_controls, so it must be
    // turned away before the label lookup.
    Control target = CTL_COUNT;
    if (m_kind == KIND_UPGRADE) {
        target = CTL_LB_CONTENT_UPGRATE;
    } else if (m_kind == KIND_REBATE) {
        target = CTL_LB_CONTENT_REBATE;
    }
    if (target == CTL_COUNT) {
        return;
    }
    Ctl2D::CCtlLabel* const label = GetLabel(target);
    if (label == nullptr) {
        return;
    }
    char number[32];
    // One decimal is kept even for whole values, so 4 is written as 4.0 and 9.5 as 9.5.
    std::snprintf(number, sizeof(number), "%1.1f", static_cast<double>(discount));
    // The text holds a line break, so the label may not stay in single-line mode.
    label->SetSingleLine(false);
    label->SetText(Gbk("为答谢你的努力，玛利沃商城为您提供一次") + number +
                   Gbk("折购物优惠。\r\n(≤4折用于非套装、非永久时的M币商品（道具、宠物除外）>4折用于"
                       "非套装、非永久时效M币商品 )"));
}

void CNoticeDlg::OnWardrobeExpand(int32_t /*code*/, Ctl2D::CCtlEventSink* /*sender*/,
                                  uint32_t /*position*/) {
    // Nothing is sent unless this click closed the box, which ties one spending request to one
    // closing.
    if (!CloseSilently()) {
        return;
    }
    // It spends: an active security password is asked first.
    CMsg expand(MSG_STORAGE_EXPAND);
    expand.WriteData(&WARDROBE_EXPANSION, sizeof(WARDROBE_EXPANSION));
    CSecurityPassword::GetInstance().Send(expand, 1);
}

void CNoticeDlg::OnItemBarExpand(int32_t /*code*/, Ctl2D::CCtlEventSink* /*sender*/,
                                 uint32_t /*position*/) {
    if (!CloseSilently()) {
        return;
    }
    // The profile request waits with the spending one, so it reads the bought space.
    CMsg expand(MSG_STORAGE_EXPAND);
    expand.WriteData(&ITEM_BAR_EXPANSION, sizeof(ITEM_BAR_EXPANSION));
    // The array takes a copy of the expand message, so the amount has to be written before the
    // array is built.
    const CMsg chain[] = {expand, CMsg(MSG_PLAYER_INFO_REQUEST)};
    CSecurityPassword::GetInstance().SendChain(chain, 1);
}
