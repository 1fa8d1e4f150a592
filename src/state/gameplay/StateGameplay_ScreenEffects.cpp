// The play screen's moving parts: the chains of effects that start one another when one ends,
// the friend period's panels, the new-lean shift sign, and the companion beside the note field.

#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlNumLabel.h"
#include "avatar/AvatarModel.h"
#include "dialog/IUIHost.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "system/PackFile.h"

using namespace playscreen;
using Ctl2D::CCtlEventSink;

namespace {

// Reacts to play events by moving, showing and restarting controls and effects that it looks up by
// name. When an effect ends, its pointer is compared with the named ones and the match starts its
// successor, so a chain advances one link per call and keeps no step counter. The friend and lean
// handlers place their panels from the setup's note direction or pad position. The companion
// set-up runs apart from these: it fills a single view from the pet and baby choices, using the
// placement table for the pet.
constexpr uint32_t kItemLogoWindow = 5000;  // ms after the start the logo's chain runs

}  // namespace

// Starts from the struct's defaults (no offset, companion scale 2.0, node scale 2.5) and overrides
// what a kind needs, so an unlisted kind still gets a usable placement. The stage matters only for
// 1000122 and 1000123: stage 2 gives node scale 1.5, stage 3 gives 1.0, and other stages keep 2.5.
PetViewPlacement PetPlacement(int32_t kind, uint8_t stage) {
    PetViewPlacement p;
    switch (kind) {
        case 1000122:
        case 1000123:
            if (stage == 2) {
                p.nodeScale = 1.5f;
            } else if (stage == 3) {
                p.nodeScale = 1.0f;
            }
            break;
        case 1000125:
            p.nodeScale = 1.5f;
            break;
        case 1000137:
            // The braces fill the fields in declaration order: offset, companion scale, node
            // scale. Reordering the struct would silently change these entries.
            p = {{0, -140, 0}, 2.0f, 2.0f};
            break;
        case 1000138:
        case 1000139:
            p = {{0, -120, 0}, 2.0f, 2.0f};
            break;
        case 1000140:
            p = {{0, -160, 0}, 2.0f, 2.0f};
            break;
        case 1000158:
        case 1000159:
            p = {{0, -30, 0}, 1.0f, 2.4f};
            break;
        case 1000165:
        case 1000166:
            p = {{0, -26, 0}, 1.0f, 3.6f};
            break;
        case 1000167:
            p = {{0, -20, 0}, 0.8f, 2.4f};
            break;
        default:
            // Both ranges include their ends. The gap between them, 1000158 and 1000159, has its
            // own case above; a kind outside both, such as 1000141, keeps the defaults.
            if ((kind >= 1000145 && kind <= 1000157) || (kind >= 1000160 && kind <= 1000164)) {
                p = {{0, -20, 0}, 1.0f, 4.0f};
            }
            break;
    }
    return p;
}

// --- effects that end -------------------------------------------------------------------------

void CPlayScreen::OnEffectFinished(Ctl2D::ICtlEffect* effect) {
    // Null must stop here: a name the layout lacks also looks up as null, so the comparisons below
    // would take it for a match.
    if (effect == nullptr) {
        return;
    }
    // A match's link replaces all the chains below, including the item slot call.
    if (m_links.effectEnded) {
        m_links.effectEnded(effect);
        return;
    }
    // Seat i's effect hides the window with the same index: WuyaStart3 hides WinWuya3. There is no
    // return, so the later checks still see the effect.
    if (m_session.giftRevealA || m_session.giftRevealB) {
        for (size_t i = 0; i < PLAY_SEATS; ++i) {
            if (effect == Effect("WuyaStart" + std::to_string(i))) {
                Show(Control("WinWuya" + std::to_string(i)), false);
            }
        }
    }
    // Tilted show time runs one line of five effects: Trans 1, Trans 2, Cir 1, Cir 2, Cir 3.
    // Nothing follows the last.
    if (m_setup.showTime == 1 && m_setup.noteDirection == 1) {
        if (effect == Effect("TransShowTimeLean1")) {
            Restart(Effect("TransShowTimeLean2"));
        } else if (effect == Effect("TransShowTimeLean2")) {
            Restart(Effect("CirShowTimeLean1"));
        } else if (effect == Effect("CirShowTimeLean1")) {
            Restart(Effect("CirShowTimeLean2"));
        } else if (effect == Effect("CirShowTimeLean2")) {
            Restart(Effect("CirShowTimeLean3"));
        }
    }
    if (m_setup.gameKind != 5) {
        return;
    }
    // Comes before the time test, so the slots are switched on by whichever effect ends, even
    // after the window has passed. The link is therefore called repeatedly with true.
    PlayCall(m_links.itemSlots, true);
    // Compared unsigned: a start moment still ahead counts as long past.
    if (m_session.rules.Now() - m_session.startMoment > kItemLogoWindow) {
        return;
    }
    // These two end without a successor; returning early just skips the remaining lookups.
    if (effect == Effect("TransItemBattle1") || effect == Effect("ScaleItem1")) {
        return;
    }
    if (effect == Effect("ScaleItem2")) {
        Restart(Effect("ScaleItem3"));
        return;
    }
    if (effect == Effect("ScaleItem3")) {
        Restart(Effect("ScaleItem4"));
        return;
    }
    if (effect == Effect("TransItemBattle2")) {
        Show(Control("ItemBattle"), false);
        return;
    }
    // Star n uses three effects: for n = 2 they are ScaleItemStar2, ScaleItemStar12 and
    // ScaleItemStar22. The first starts the second, then the second and third restart each other
    // in turn. Only the time test above breaks this loop, when an effect ends more than 5000 ms
    // after the start.
    for (int j = 1; j <= 6; ++j) {
        const std::string  n      = std::to_string(j);
        Ctl2D::ICtlEffect* first  = Effect("ScaleItemStar" + n);
        Ctl2D::ICtlEffect* second = Effect("ScaleItemStar1" + n);
        Ctl2D::ICtlEffect* third  = Effect("ScaleItemStar2" + n);
        if (effect == first || effect == third) {
            Restart(second);
            return;
        }
        if (effect == second) {
            Restart(third);
            return;
        }
    }
}

// --- judgement displays -------------------------------------------------------------------------

void CPlayScreen::OnFriendPeriod(bool start) {
    const CPlayRules& rules = m_session.rules;
    if (start) {
        Ctl2D::CCtlEventSink* const panel = Control("winFriendStart");
        if (m_setup.notePadPos == 0) {
            Move(panel, -200, 0);
        }
        if (panel != nullptr && !panel->IsShownFlag()) {
            panel->Show(true);
        }
        // A repeated start leaves a fade already in progress alone; the end branch restarts its
        // fade unconditionally.
        auto* const fade = dynamic_cast<Ctl2D::CCtlEffect*>(Effect("AlphaTranFriendStart"));
        if (fade != nullptr && !fade->IsRunning()) {
            Restart(fade);
        }
        return;
    }
    Ctl2D::CCtlEventSink* const panel = Control("winFriendEnd");
    if (m_setup.notePadPos == 0) {
        Move(panel, -265, 26);
    }
    Show(panel, true);
    uint64_t sum = 0;
    for (const uint32_t c : rules.specialCounts) {
        sum += c;
    }
    // An empty period shows 0 instead of dividing by zero. The division drops the fraction: 2
    // perfects out of 3 judgements give 200 / 3 = 66. The 64-bit arithmetic keeps the sum and the
    // product from wrapping.
    const uint64_t percent = sum == 0 ? 0 : uint64_t{rules.specialCounts[PLAY_PERFECT]} * 100 / sum;
    if (auto* const number = dynamic_cast<Ctl2D::CCtlNumLabel*>(Control("FriendPercent"))) {
        number->SetSignedNumber(static_cast<int32_t>(percent));
    }
    Restart(Effect("AlphaTranFriendEnd"));
}

void CPlayScreen::OnLeanPeriodStart(int32_t lane) {
    if (m_setup.keyMode != 7) {
        return;
    }
    Ctl2D::CCtlEventSink* const   sign  = Control("Key_shift");
    static constexpr float kX[5] = {100, 190, 0, 490, 580};
    // A lane outside 0..4 hides the sign, which also keeps the index within kX.
    if (lane < 0 || lane > 4) {
        Show(sign, false);
        return;
    }
    SetX(sign, kX[lane]);
    // Other than in the tilted direction only x is set and the sign keeps its height. Tilted, lane
    // 3 goes to (490, 270), while the middle lane keeps its height as well.
    if (m_setup.noteDirection == 1 && lane != 2) {
        Place(sign, kX[lane], 270);
    }
    Show(sign, true);
}

void CPlayScreen::OnLeanPeriodEffect(int32_t position) {
    Ctl2D::CCtlEventSink* const sign = Control("Key_shift");
    if (position < 0 || position > 6) {
        Show(sign, false);
        return;
    }
    // The middle position changes x alone, so its table row is just a filler that keeps the index
    // equal to the position.
    if (position == 2) {
        SetX(sign, 0);
        Show(sign, true);
        return;
    }
    struct Spot {
        float x, y;
    };
    // By position (2 unused), then by note direction 1, 0, 2.
    static constexpr Spot kSpots[7][3] = {
        {{10, 370}, {-190, 90}, {-190, 370}},
        {{140, 370}, {-85, 90}, {-85, 370}},
        {{0, 0}, {0, 0}, {0, 0}},
        {{540, 370}, {285, 90}, {285, 370}},
        {{650, 370}, {380, 90}, {380, 370}},
        {{117, 370}, {-100, 90}, {-110, 370}},
        {{545, 370}, {285, 90}, {285, 370}},
    };
    // Maps direction to column: 1 to 0, 0 to 1, anything else to 2. Position 3 with direction 0
    // thus lands at (285, 90), with direction 2 at (285, 370).
    const size_t column = m_setup.noteDirection == 1 ? 0 : m_setup.noteDirection == 0 ? 1 : 2;
    const Spot&  spot   = kSpots[position][column];
    Place(sign, spot.x, spot.y);
    Show(sign, true);
}

// --- the companion view -------------------------------------------------------------------------

// The local player's pet, then the baby, built into PetShow; the view stays hidden until the
// dance starts.
void CPlayScreen::SetupCompanionView() {
    auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(Control("PetShow"));
    if (view != nullptr && m_setup.petKind != 0) {
        // The current pack is switched before each group of loads, so these calls must keep their
        // order around the model and motion calls.
        SetCurrentPack("Datas\\PetAvatar.bin");
        view->viewOffset = {0, 0, 0};
        view->viewFactor = 1.0f;
        view->SetViewMode(5);
        // A stand-in dancer has no model to dress, and so no companion model either.
        if (CAvatarModel* const model = m_links.petModel ? m_links.petModel() : nullptr) {
            view->SetModelKeepMode(model);
        }
        const PetViewPlacement place = PetPlacement(m_setup.petKind, m_setup.petStage);
        view->SetModelOffset(place.modelOffset.x, place.modelOffset.y, place.modelOffset.z);
        view->rootScale = place.companionScale;
        // The main model may be absent even here, so the node scale is applied only when there is
        // one.
        if (view->mainModel != nullptr) {
            view->mainModel->SetScale(place.nodeScale, place.nodeScale, place.nodeScale);
        }
        // A grown pet takes its motion from a separate pack; stage 0 stays with the avatar pack
        // chosen above.
        if (m_setup.petStage != 0) {
            SetCurrentPack("Datas\\petmotion.bin");
            view->SetPetMotionEx(0, m_setup.petKind, 1, 1, m_setup.petStage);
        } else {
            view->SetPetMotion(6, m_setup.petKind, 1, 1);
        }
    }
    // Uses the same view as the pet. With both set, this block runs second and overwrites the
    // pet's offset and scales with 0, 2.0 and 2.5.
    if (view != nullptr && m_setup.babyKind != 0) {
        SetCurrentPack("Datas\\Baby\\BabyAvatar.bin");
        view->viewOffset = {0, 0, 0};
        view->viewFactor = 1.0f;
        view->SetViewMode(5);
        // A stand-in dancer has no model to dress, and so no companion model either.
        if (CAvatarModel* const model = m_links.babyModel ? m_links.babyModel() : nullptr) {
            view->SetModelKeepMode(model);
        }
        view->SetModelOffset(0, 0, 0);
        view->rootScale = 2.0f;
        if (view->mainModel != nullptr) {
            view->mainModel->SetScale(2.5f, 2.5f, 2.5f);
        }
        SetCurrentPack("Datas\\Baby\\Babymotion.bin");
        view->SetBabyMotion(1, m_setup.babyKind, 1, 1);
    }
    Show(view, false);
    // Runs whichever branches were taken, so the build continues with the UI pack current.
    SetCurrentPack("Datas\\UI.bin");
}
