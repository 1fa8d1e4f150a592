// The player's pet beside the catalogue and the shop's price factor. The pet stands in `AvtPet`
// while the pets' tab is open and talks through `Bubble`, `labeltext` and `expre` on a cycle of
// the local clock; a pet of a bargaining kind also bargains, once a visit. The factor comes
// from the player's discount card or, failing that, from the pet discount the server grants
// (5022); the dialogs read it.
//
// The pet `AvtPet` shows is always the shop's own copy: the player data replaces its pet
// records on every refresh, so nothing here keeps a pointer into them past a frame.

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarBuilder.h"
#include "dialog/IUIHost.h"
#include "gamedata/pet/PetNotices.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "state/shop/StateShop.h"
#include "state/shop/StateShop_local.h"
#include "system/PackFile.h"

namespace {

// The factor is on a scale where 10.0 means no discount. A factor of 0.0 is a real entry, not a
// missing one, so whether a card is listed has to be asked separately from its factor.
struct ShopDiscountCard {
    int32_t code;
    float   factor;
};
constexpr ShopDiscountCard SHOP_DISCOUNT_CARDS[] = {
    {100065, 7.0f}, {100785, 7.0f}, {100067, 9.0f}, {100787, 9.0f}, {100069, 0.0f},
    {100790, 0.0f}, {100781, 3.0f}, {100783, 5.0f}, {101036, 5.0f}, {101037, 8.0f},
};

// The expression pictures, by `ShopPetPicture`.
constexpr const char* SHOP_PET_PICTURES[] = {"PetExpr\\expr10.an", "PetExpr\\expr9.an",
                                             "PetExpr\\expr6.an", "PetExpr\\expr4.an",
                                             "PetExpr\\money.an"};
// The values index SHOP_PET_PICTURES, so the order here and the order of the file names have to
// change together.
enum ShopPetPicture : size_t { HUNGRY, FULL, SAD, GLAD, MONEY };

// Compared with the pet's kind in StepPetTalk; a pet of another kind passes through the bargaining
// steps without saying anything.
constexpr int32_t SHOP_BARGAINING_KINDS[] = {1000006, 1000007};
constexpr int32_t SHOP_PET_SAD_SOUND      = 141;
constexpr int32_t SHOP_PET_GLAD_SOUND     = 140;
constexpr float   BABY_VIEW_SHARE         = 0.65f;  // of its box: the baby whole, its big head too

// The cycle's steps, in ms from its start (or from the entry for the bargaining's).
constexpr uint32_t BARGAIN_BUBBLE_MS  = 5500;
constexpr uint32_t BARGAIN_PICTURE_MS = 6000;
constexpr uint32_t BARGAIN_TEXT_MS    = 10000;
constexpr uint32_t BARGAIN_END_MS     = 13000;
// Both rounds keep the same rhythm: the bubble comes half a second before the picture, the text
// five seconds after the picture, and the clearing three seconds after the text. For hunger that
// is 59.5, 60, 65 and 68 seconds; for mood 89.5, 90, 95 and 98.
constexpr uint32_t HUNGER_BUBBLE_MS   = 59500;
constexpr uint32_t HUNGER_PICTURE_MS  = 60000;
constexpr uint32_t HUNGER_TEXT_MS     = 65000;
// The quiet span has to begin after the hunger text and end before the mood bubble, because
// everything shown inside it is wiped on each step.
constexpr uint32_t QUIET_FROM_MS      = 68000;
constexpr uint32_t QUIET_TO_MS        = 89000;
constexpr uint32_t MOOD_BUBBLE_MS     = 89500;
constexpr uint32_t MOOD_PICTURE_MS    = 90000;
constexpr uint32_t MOOD_TEXT_MS       = 95000;
// Has to stay above every step of the cycle: the restart sets the clock back, so a later step
// would not come due.
constexpr uint32_t CYCLE_MS           = 98000;

// Flags of the repeating steps and of the once-a-visit bargaining.
enum : uint8_t {
    // A set bit means the step still waits in this cycle; firing clears it.
    HUNGER_BUBBLE  = 1 << 0,
    HUNGER_PICTURE = 1 << 1,
    HUNGER_TEXT    = 1 << 2,
    MOOD_BUBBLE    = 1 << 3,
    MOOD_PICTURE   = 1 << 4,
    MOOD_TEXT      = 1 << 5,
    // All six steps waiting: 1 + 2 + 4 + 8 + 16 + 32 = 63 = 0x3F. A new step has to be added to
    // this mask or it would not be armed.
    PET_STEPS_ALL  = 0x3F,
};
enum : uint8_t {
    BARGAIN_BUBBLE  = 1 << 0,
    BARGAIN_PICTURE = 1 << 1,
    BARGAIN_TEXT    = 1 << 2,
    BARGAIN_END     = 1 << 3,
    // Set in BuildPetPreviews and not at the cycle's restart, which is what limits the bargaining
    // to one run.
    BARGAIN_ALL     = 0x0F,
};

// -1 low, 1 high, 0 neither; the values compare as signed.
int32_t HungerLevel(int16_t satiety) {
    // Satiety 0 to 40 gives -1, 41 to 90 gives 0, and 91 upward gives 1. A negative value counts
    // as neither, so the pet says nothing about it.
    return satiety >= 0 && satiety <= 40 ? -1 : satiety > 90 ? 1 : 0;
}
int32_t MoodLevel(int16_t mood) {
    // Mood 0 to 29 gives -1, 30 to 70 gives 0, and 71 upward gives 1; a negative mood counts as
    // neither.
    return mood >= 0 && mood <= 29 ? -1 : mood > 70 ? 1 : 0;
}

// Takes UTF-8 and hands the label GBK. An empty text clears the line, and without the label
// nothing happens.
void SetTalk(const char* utf8) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("labeltext"))) {
        label->SetText(Gbk(utf8));
    }
}

// The same control serves the bargaining, hunger and mood rounds, so its animation is set back
// each time instead of going on from where it last stood.
void BubbleOn() {
    auto* const bubble = dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find("Bubble"));
    if (bubble == nullptr) {
        return;
    }
    bubble->Show(true);
    if (Ctl2D::CEftAnimation* const background = bubble->GetBackground()) {
        background->SetFrames(background->GetFrames());  // from its first frame again
    }
}

// The empty folder scope has to be alive while SetBackground runs, since the picture names already
// carry their own directory. The picture is set before the control is shown, so the previous
// expression does not appear first.
void ShowPicture(const char* picture) {
    auto* const expression = dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find("expre"));
    if (expression == nullptr) {
        return;
    }
    const CPicFolderScope folder("");
    expression->SetBackground(picture, nullptr);
    expression->Show(true);
}

}  // namespace

// An unlisted card gives 10.0, no discount. For example 100069 gives 0.0 with listed true, while
// code 0 gives 10.0 with listed false. The listed pointer may be null when the caller needs the
// factor alone.
float ShopCardDiscount(int32_t cardCode, bool* listed) {
    const auto card =
        std::find_if(std::begin(SHOP_DISCOUNT_CARDS), std::end(SHOP_DISCOUNT_CARDS),
                     [cardCode](const ShopDiscountCard& c) { return c.code == cardCode; });
    if (listed != nullptr) {
        *listed = card != std::end(SHOP_DISCOUNT_CARDS);
    }
    return card != std::end(SHOP_DISCOUNT_CARDS) ? card->factor : 10.0f;
}

// Null stands both for a missing player record and for a player who carries no pet; callers treat
// the two alike.
const CAvatarInfo* CStateShop::CurrentPet() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? local->GetCarriedPet() : nullptr;
}

// --- the discount --------------------------------------------------------------------------------

void CStateShop::RecomputeDiscount() {
    const CPlayerInfo* const local       = LocalPlayerRecord();
    bool listed      = false;
    // Without a record, card code 0 is looked up; it is not in the table, so the factor becomes
    // 10.0.
    m_discountFactor = ShopCardDiscount(local != nullptr ? local->discountCardCode : 0, &listed);
    if (listed) {
        m_petDiscountActive = 0;
    }
    // A listed card goes before the pet: the pet's discount counts only with no card discount, a
    // carried pet and status 0. Comparing floats for equality works because 10.0f is passed on
    // unchanged, not calculated. A granted value of 85 gives a factor of 8.5.
    if (m_discountFactor == 10.0f && CurrentPet() != nullptr && m_petDiscountStatus == 0) {
        m_discountFactor    = static_cast<float>(m_petDiscountValue) * 0.1f;
        m_petDiscountActive = 1;
    }
}

// Both fields are read before either is stored, so a short message leaves the earlier discount in
// force. A refusing status is stored too: it keeps RecomputeDiscount from using the pet and later
// selects the notice.
void CStateShop::UpdateDiscount(CMsg& msg) {
    uint8_t  status = 0;
    uint32_t value  = 0;
    MsgReadByte(msg, status);
    MsgReadDword(msg, value);
    if (msg.IsBad()) {
        MRV_LOG_WARNING(
            "pet discount (5022): a status byte and a 32-bit value expected, %zu "
            "bytes came; ignored",
            msg.GetSize() - MSG_HEADER_SIZE);
        return;
    }
    m_petDiscountStatus     = status;
    m_petDiscountValue      = static_cast<int32_t>(value);
    // Each message restarts the wait, so two in quick succession lead to one notice, about the
    // later status.
    m_discountNoticeTime    = ClockNowMs();
    m_discountNoticePending = 1;
    // Has to follow the stores above, since it reads the new status and value.
    RecomputeDiscount();
}

// Meant to be called repeatedly with the current clock. It holds the notice back until the wait
// has passed, then drops the pending mark before opening a box, so the notice appears once. Status
// 0 ends the wait without a box.
void CStateShop::StepDiscountNotice(uint32_t now) {
    if (m_discountNoticePending == 0 ||
        ClockElapsed(m_discountNoticeTime, now) <= DISCOUNT_NOTICE_MS) {
        return;
    }
    m_discountNoticePending = 0;
    if (m_petDiscountStatus == 1) {
        hall::Box(1, "您距离上次伙伴打折消费未满24小时，无法再次使用伙伴打折 ");
    } else if (m_petDiscountStatus == 2) {
        hall::Box(1, "您的伙伴行动力不高于50，无法再次打折 ");
    }
}

// --- the previews --------------------------------------------------------------------------------

void CStateShop::ShowPetPreview() {
    // Needs both the control and a copied pet; if either is missing, whatever the view held is
    // left to the caller, as TakePlayerPet shows.
    auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find("AvtPet"));
    if (view == nullptr || m_previewPet == nullptr) {
        return;
    }
    // The pack is reset on both paths because an exception skips the reset inside the try. A model
    // that fails to load is logged and does not stop the shop.
    try {
        SetCurrentPack("Datas\\PetAvatar.bin");
        view->SetViewMode(5);
        view->SetModelKeepMode(CreatePetModel(*m_previewPet, false, 1));
        ResetCurrentPack();
    } catch (const CMrvException& e) {
        ResetCurrentPack();
        MRV_LOG_ERROR("the shop's pet preview: %s", e.what());
    }
    // The view gets a plain pointer while m_previewPet keeps ownership. Code that replaces
    // m_previewPet therefore has to renew or clear this pointer before the view uses it again.
    view->shownPet = m_previewPet.get();
    view->PlacePet(m_previewPet.get());
}

// Ends any trial and goes back to a copy of the carried pet, or to no pet at all.
void CStateShop::TakePlayerPet() {
    const CAvatarInfo* const pet = CurrentPet();
    m_previewPet                 = pet != nullptr ? std::make_unique<CAvatarInfo>(*pet) : nullptr;
    m_petTriedOn                 = 0;
    m_petSlot = pet != nullptr ? PetKindToSlot(pet->kind, m_petSlot) : NO_PET_SLOT;
    auto* const view             = dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find("AvtPet"));
    if (view != nullptr) {
        // The assignment above has destroyed the pet this pointer referred to, so it is cleared
        // before anything else touches the view.
        view->shownPet = nullptr;
        // ShowPetPreview returns early without a pet, so the old model would stay in the view if
        // it were not cleared here.
        if (m_previewPet == nullptr) {
            view->Clear();
        }
    }
    ShowPetPreview();
}

void CStateShop::BuildPetPreviews() {
    // Starts the talk from zero with every step waiting. The hunger and mood steps are armed again
    // at the end of each cycle, the bargaining steps only here.
    m_petCycleStart = ClockNowMs();
    m_petSteps      = PET_STEPS_ALL;
    m_bargainSteps  = BARGAIN_ALL;
    TakePlayerPet();
    hall::Show("AvtPet", false);  // until the pets' tab is chosen
    for (Ctl2D::CCtlAvtShow* const show : m_avtShows) {
        PlaceAvatarPreview(show);
    }
    hall::Show("expre", false);
    hall::Show("Bubble", false);
    const CPlayerInfo* const local = LocalPlayerRecord();
    CAvatarLook* const baby = local != nullptr ? local->GetBaby() : nullptr;
    auto* const        view = dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find("AvtBaby"));
    // The baby comes last, so leaving here skips nothing else when there is no baby or no control
    // for one.
    if (baby == nullptr || view == nullptr) {
        return;
    }
    try {
        SetCurrentPack("Datas\\Baby\\BabyAvatar.bin");
        view->SetViewMode(5);
        view->SetModelKeepMode(CreateBabyModel(*baby));
        ResetCurrentPack();
        view->PlaceBaby(baby);
        view->standingShare = BABY_VIEW_SHARE;
        // Inside the try, so a baby whose model failed to load is not switched on.
        view->Show(true);
    } catch (const CMrvException& e) {
        ResetCurrentPack();
        MRV_LOG_ERROR("the shop's baby preview: %s", e.what());
    }
}

// The status goes into the player's record, not into the shown copy. StepPetTalk reads hunger and
// mood from that record, so the next step already uses the new values.
void CStateShop::OnPetStateAck(CMsg& msg) {
    const std::optional<PetStatus> status = ReadPetStatus(msg);
    CPlayerInfo* const             local  = LocalPlayerRecord();
    if (!status || local == nullptr || local->GetCarriedPet() == nullptr) {
        return;
    }
    ApplyPetStatus(*status, *local->GetCarriedPet());
}

// --- the talk cycle ------------------------------------------------------------------------------

void CStateShop::StepPetTalk(uint32_t now) {
    if (m_mainTab != PET_TAB) {
        return;  // frozen: its steps fire once the tab is back
    }
    const CAvatarInfo* const pet       = CurrentPet();
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFF00 to 0x00000100 gives
    // 512 ms.
    const uint32_t           fromCycle = now - m_petCycleStart;
    const uint32_t           fromEntry = now - m_entryTime;
    // True once per armed step, when more than ms has passed: at 6000 a 6000 ms step still waits,
    // at 6001 it fires. The callers put it left of the && so that the step is spent even if the
    // pet has nothing to say; a level that changes later in the cycle then does not bring up an
    // old step.
    const auto               due = [&](uint8_t& flags, uint8_t flag, uint32_t since, uint32_t ms) {
        if ((flags & flag) == 0 || since <= ms) {
            return false;
        }
        flags = static_cast<uint8_t>(flags & ~flag);
        return true;
    };
    const bool bargains = pet != nullptr && std::find(std::begin(SHOP_BARGAINING_KINDS),
                                                      std::end(SHOP_BARGAINING_KINDS),
                                                      pet->kind) != std::end(SHOP_BARGAINING_KINDS);
    if (due(m_bargainSteps, BARGAIN_BUBBLE, fromCycle, BARGAIN_BUBBLE_MS) && bargains) {
        BubbleOn();
    }
    if (due(m_bargainSteps, BARGAIN_PICTURE, fromEntry, BARGAIN_PICTURE_MS) && bargains) {
        ShowPicture(SHOP_PET_PICTURES[MONEY]);
        SetTalk("");
    }
    if (due(m_bargainSteps, BARGAIN_TEXT, fromEntry, BARGAIN_TEXT_MS) && bargains) {
        hall::Show("expre", false);
        SetTalk("买东西一定要带上我！砍价是我的强项哦！ ");
    }
    // Not tied to the pet's kind, since it only clears the text and the bubble.
    if (due(m_bargainSteps, BARGAIN_END, fromEntry, BARGAIN_END_MS)) {
        SetTalk("");
        hall::Show("Bubble", false);
    }

    // Worked out anew on each call, so every step speaks for the pet's present state; without a
    // pet both levels are 0 and the rounds stay silent.
    const int32_t hunger = pet != nullptr ? HungerLevel(pet->hunger) : 0;
    const int32_t mood   = pet != nullptr ? MoodLevel(pet->mood) : 0;
    if (due(m_petSteps, HUNGER_BUBBLE, fromCycle, HUNGER_BUBBLE_MS) && hunger != 0) {
        BubbleOn();
    }
    if (due(m_petSteps, HUNGER_PICTURE, fromCycle, HUNGER_PICTURE_MS) && hunger != 0) {
        ShowPicture(SHOP_PET_PICTURES[hunger < 0 ? HUNGRY : FULL]);
    }
    // The picture makes way for the words, as both belong to the same bubble.
    if (due(m_petSteps, HUNGER_TEXT, fromCycle, HUNGER_TEXT_MS) && hunger != 0) {
        hall::Show("expre", false);
        SetTalk(hunger < 0 ? "主人，我好饿啊!\n去商城给我买点吃的好吗~ "
                           : "吃的好撑，好满足啊！\n主人你真好~");
    }
    // Works without a flag, on every call inside the span. If the tab comes back at 70 seconds,
    // the waiting hunger steps all fire in that one call and are wiped here at once, so no
    // outdated complaint remains.
    if (fromCycle > QUIET_FROM_MS && fromCycle < QUIET_TO_MS) {
        SetTalk("");
        hall::Show("Bubble", false);
    }
    if (due(m_petSteps, MOOD_BUBBLE, fromCycle, MOOD_BUBBLE_MS) && mood != 0) {
        BubbleOn();
    }
    if (due(m_petSteps, MOOD_PICTURE, fromCycle, MOOD_PICTURE_MS) && mood != 0) {
        ShowPicture(SHOP_PET_PICTURES[mood < 0 ? SAD : GLAD]);
        hall::PlaySE(mood < 0 ? SHOP_PET_SAD_SOUND : SHOP_PET_GLAD_SOUND);
        SetTalk("");
    }
    if (due(m_petSteps, MOOD_TEXT, fromCycle, MOOD_TEXT_MS) && mood != 0) {
        hall::Show("expre", false);
        SetTalk(mood < 0 ? "不开心！\n我要跳宠舞模式啦~ " : "心情真好，\n亲爱的主人，么么~");
    }
    // The new cycle starts at now, not at the old start plus CYCLE_MS. After five minutes on
    // another tab the waiting steps are used up in one call and a single fresh cycle begins,
    // instead of several being caught up. It has to stay last, after the steps have had their
    // turn.
    if (fromCycle > CYCLE_MS) {
        hall::Show("Bubble", false);
        m_petSteps = PET_STEPS_ALL;
        SetTalk("");
        m_petCycleStart = now;
    }
}
