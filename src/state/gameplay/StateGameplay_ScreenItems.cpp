// The item battle's three item slots on the play screen, and the frame pictures the screen loads
// for later use: show time's lean dial, the battle items and the round kinds' team blood bars.

#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "system/UIPicMgr.h"

using namespace playscreen;

namespace {

// Spends the item battle's items, keeps their pictures and timers on screen, and gives the mode
// rules hooks to change the same controls. A use starts in UseItemSlot, which checks the slot,
// finds a target by rank and takes the item last; SendItemUse then reports it, and SelfItem runs
// an item used on oneself. LoadFramePictures must have filled the item frames before SelfItem or
// the icon hook can show one, and ReleaseFramePictures gives the textures back. Seats, slots and
// ranks are three separate numberings: m_session.seatSlot leads from seat to slot, and the ranking
// from slot to rank.
constexpr int32_t  kSoundAttackAhead = 91, kSoundSelfItem = 92, kSoundAttackBehind = 93;
constexpr int32_t  kSoundItemRefused = 94;
// Both timer bars take this as range and as starting position, so they begin full at 20000 of
// 20000.
constexpr uint32_t kSelfItemLength   = 20000;  // ms
// The first three clear an attack that is waiting; all four are noted as the defence item with
// their start time.
constexpr uint8_t  kItemShield = 12, kItemBounce = 13, kItemReturn = 14, kItemSlowNotes = 15;

// Two values mean that nothing waits: 0 and PLAY_EMPTY_ITEM, which SelfItem writes once an attack
// is countered.
bool PendingItem(uint8_t item) {
    return item != 0 && item != PLAY_EMPTY_ITEM;
}

}  // namespace

// --- pictures ---------------------------------------------------------------------------------

std::string LeanDialPicture(size_t frame) {
    // Frame 0 has a name of its own; the others are named by number, so frame 3 is 3.png.
    return frame == 0 ? "gameplay\\PlayShowTime\\energy_lean\\empty.png"
                      : "gameplay\\PlayShowTime\\energy_lean\\" + std::to_string(frame) + ".png";
}

std::string BattleItemPicture(size_t item) {
    return "gameplay\\PlayItem\\item\\Item" + std::to_string(item) + ".png";
}

// Index 0 is team 1's bar and index 1 team 2's. Kinds other than 1 and 7 get two nulls, which
// LoadFramePictures skips.
std::array<const char*, 2> TeamBloodBars(uint8_t gameKind) {
    if (gameKind == 1) {
        return {"GamePlay\\PlayPK\\bloodPKTeam1.an", "GamePlay\\PlayPK\\bloodPKTeam2.an"};
    }
    if (gameKind == 7) {
        return {"GamePlay\\PlayFamily\\bloodPKTeam1.an", "GamePlay\\PlayFamily\\bloodPKTeam2.an"};
    }
    return {nullptr, nullptr};
}

// A null control, or one that is no static picture, fails the cast and is left alone, so callers
// can pass a looked-up control unchecked. Visibility is not touched here.
void CPlayScreen::ShowFrame(Ctl2D::CCtlEventSink* control, const TexFrame& frame) {
    if (auto* const picture = dynamic_cast<Ctl2D::CCtlStatic*>(control)) {
        const DevRect source{frame.left, frame.top, frame.right, frame.bottom};
        picture->SetPicture(frame.texture, &source, frame.flag != 0);
    }
}

// Each picture holds a reference until the screen goes; a missing one stays blank.
void CPlayScreen::LoadFramePictures() {
    const PlayScreenSetup& s    = m_setup;
    // A missing picture is logged but still returned, so the pictures after it keep their index.
    const auto             load = [](const std::string& name) {
        TexFrame frame;
        if (g_pTextureMgr != nullptr) {
            frame = g_pTextureMgr->LoadFrame(name);
        }
        if (frame.texture == 0) {
            MRV_LOG_WARNING("the play screen's picture %s is missing", name.c_str());
        }
        return frame;
    };
    // Loading overwrites the stored handles, so ReleaseFramePictures has to run before these
    // arrays are filled a second time.
    if (s.showTime == 1) {
        for (size_t i = 0; i < m_leanFrames.size(); ++i) {
            m_leanFrames[i] = load(LeanDialPicture(i));
        }
    }
    if (s.gameKind == 5 || s.gameKind == 11) {
        for (size_t i = 0; i < m_itemFrames.size(); ++i) {
            m_itemFrames[i] = load(BattleItemPicture(i));
        }
    }
    const std::array<const char*, 2> blood = TeamBloodBars(s.gameKind);
    for (size_t team = 0; team < blood.size(); ++team) {
        if (blood[team] != nullptr && g_pUIPicMgr != nullptr) {
            g_pUIPicMgr->GetAnim(blood[team], &m_bloodFrames[team]);
        }
    }
}

void CPlayScreen::ReleaseFramePictures() {
    if (g_pTextureMgr == nullptr) {
        return;
    }
    // The braced list needs both members to have the same type; a frame array of another type
    // would need a loop of its own.
    for (auto* frames : {&m_leanFrames, &m_itemFrames}) {
        for (TexFrame& frame : *frames) {
            if (frame.texture != 0) {
                g_pTextureMgr->Release(frame.texture);
            }
            // Clearing the frame makes a second call find texture 0 and release nothing twice.
            frame = TexFrame{};
        }
    }
}

// --- the item slots ---------------------------------------------------------------------------

int32_t CPlayScreen::RankNeighbour(int32_t offset) const {
    // The result is a seat, or -1 for nobody. Offset -1 looks one rank ahead and 1 looks one
    // behind: from rank 3, -1 wants exactly rank 2. A gap in the ranks therefore finds nobody, and
    // a player tied with the own rank is neither ahead nor behind.
    const uint8_t ownSlot =
        m_setup.ownSeat < PLAY_SEATS ? m_session.seatSlot[m_setup.ownSeat] : PLAY_NO_SLOT;
    // This also catches PLAY_NO_SLOT, which must not lie below PLAY_SEATS, or it would be used as
    // an index into the ranks.
    if (ownSlot >= PLAY_SEATS) {
        return -1;
    }
    const int32_t wanted = int32_t{m_session.ranking.slotRanks[ownSlot]} + offset;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const uint8_t slot = m_session.seatSlot[seat];
        // A seat without a slot or a dancer cannot be a target, even if its slot still carries the
        // wanted rank.
        if (seat == m_setup.ownSeat || slot >= PLAY_SEATS ||
            m_session.DancerAtSeat(seat) == nullptr) {
            continue;
        }
        // Should two seats share the wanted rank, the lower seat number is taken.
        if (int32_t{m_session.ranking.slotRanks[slot]} == wanted) {
            return seat;
        }
    }
    return -1;
}

// The receiver reads the fields in this order: user, target, item and a closing zero byte. A self
// item names the own seat as target; bounced and returned items go out the same way, with the own
// seat as user.
void CPlayScreen::SendItemUse(uint8_t target, uint8_t item) {
    CMsg msg(MSG_PLAY_ITEM_REWARD);
    PlayWrite(msg, m_setup.ownSeat);
    PlayWrite(msg, target);
    PlayWrite(msg, item);
    PlayWrite(msg, uint8_t{0});
    m_session.rules.Send(msg);
}

// True means the slot settled the key press. OnKey tries slots 0, 1 and 2 until one returns true,
// so an empty or refused slot passes the press on to the next.
bool CPlayScreen::UseItemSlot(int32_t slot) {
    // takeItem is called directly further down, so its presence is tested here along with the slot
    // range.
    if (m_setup.gameKind != 5 || m_setup.spectator || m_session.phase != PLAY_PHASE_PLAYING ||
        slot < 0 || slot > 2 || !m_links.takeItem) {
        return false;
    }
    CPlayRules& rules = m_session.rules;
    if (slot == 1) {
        // The refusal comes before takeItem, so a second self item stays in its slot while the
        // first one runs.
        if (rules.dancer != nullptr && rules.dancer->activeItem != 0) {
            rules.Sound(kSoundItemRefused);
            return false;
        }
        const uint8_t item = m_links.takeItem(1);
        if (item == 0) {
            return false;
        }
        // Sent before SelfItem, which may send a countered attack's messages; the use that caused
        // them thus goes out first.
        SendItemUse(m_setup.ownSeat, item);
        rules.Sound(kSoundSelfItem);
        SelfItem(item);
        return true;
    }
    // Slot 0 strikes the player just ahead, slot 2 the one just behind; one already struck
    // refuses the item, which stays in its slot.
    const int32_t target = RankNeighbour(slot == 0 ? -1 : 1);
    // A target of -1 has no dancer to test and goes on to spend the item.
    if (target >= 0) {
        const CDancer* const victim = m_session.DancerAtSeat(target);
        if (victim != nullptr && victim->activeItem != 0) {
            rules.Sound(kSoundItemRefused);
            return false;
        }
    }
    // Taken only after the refusal test, since an item once taken is not put back here.
    const uint8_t item = m_links.takeItem(slot);
    if (item == 0) {
        return false;
    }
    if (target < 0) {
        return true;  // nobody there: the item is spent
    }
    // The cast follows the test for a negative target, so -1 cannot turn into seat 255.
    SendItemUse(static_cast<uint8_t>(target), item);
    rules.Sound(slot == 0 ? kSoundAttackAhead : kSoundAttackBehind);
    return true;
}

// The self item runs on the local dancer for its time; the shield, bounce and return items also
// counter an attack waiting to strike.
void CPlayScreen::SelfItem(uint8_t item) {
    CPlayRules&   rules = m_session.rules;
    const uint8_t own   = m_setup.ownSeat;
    // Just the own seat's view stays visible; a view left from an earlier target is hidden by the
    // same pass.
    for (size_t i = 0; i < PLAY_SEATS; ++i) {
        Show(Control("avttarget" + std::to_string(i)), i == own);
    }
    Show(Control("itemavtar"), true);
    PlayCall(m_links.targetItem, own, item);
    if (rules.dancer != nullptr) {
        // From here on UseItemSlot refuses another self item, until activeItem is 0 again.
        rules.dancer->activeItem = item;
    }
    const uint8_t ownSlot = own < PLAY_SEATS ? m_session.seatSlot[own] : PLAY_NO_SLOT;
    if (ownSlot < PLAY_SEATS && item < m_itemFrames.size()) {
        // Rows are named by rank, not by seat: at rank 2 the picture goes into the control item2.
        const uint8_t rank = m_session.ranking.slotRanks[ownSlot];
        ShowFrame(Control("item" + std::to_string(rank)), m_itemFrames[item]);
    }
    for (const char* name : {"itemtimer_progress", "itemtimer_progress1"}) {
        if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(Control(name))) {
            bar->SetRange(0, static_cast<int32_t>(kSelfItemLength));
            bar->SetPos(static_cast<int32_t>(kSelfItemLength));
        }
    }
    itemTime = rules.Now();
    // Other self items leave an earlier defence item and its start time as they were.
    if (item == kItemShield || item == kItemBounce || item == kItemReturn || item == kItemSlowNotes) {
        m_session.items.defenceItem  = item;
        m_session.items.defenceStart = itemTime;
    }

    const bool counters = item == kItemShield || item == kItemBounce || item == kItemReturn;
    if (counters && PendingItem(rules.pendingItem)) {
        // Copied first, because the rules' field is emptied below while a bounce or a return still
        // has to send the item.
        const uint8_t pending = rules.pendingItem;
        PlayCall(m_links.stopNoteBlink);
        rules.pendingItem = PLAY_EMPTY_ITEM;
        rules.pendingTime = 0;
        // Sent for all three counters. A shield stops there; bounce and return go on to send the
        // item to another seat.
        rules.SendEmpty(MSG_PLAY_PILL_REPORT, 0);
        if (item == kItemBounce) {
            // Bounced on to the player ahead; the leader has nobody to bounce it to.
            const int32_t ahead = RankNeighbour(-1);
            if (ahead >= 0) {
                SendItemUse(static_cast<uint8_t>(ahead), pending);
            } else {
                MRV_LOG_INFO("a bounced item %u has nobody ahead to strike", pending);
            }
        } else if (item == kItemReturn) {
            // pendingSeat tells who sent the attack, so a return strikes that seat whatever its
            // rank is now.
            if (rules.pendingSeat < PLAY_SEATS) {
                SendItemUse(rules.pendingSeat, pending);
            } else {
                MRV_LOG_INFO("a returned item %u has no seat to go back to", pending);
            }
        }
    }
    if (item == kItemSlowNotes) {
        PlayCall(m_links.itemEffect, int32_t{kItemSlowNotes});
    }
}

// --- what the modes show ----------------------------------------------------------------------

void CPlayScreen::BindModes(PlayModeHooks& hooks) {
    // The hooks capture this screen by pointer, so they must not be called once it is gone. This
    // one drives the two bars that SelfItem fills.
    hooks.itemTimers = [this](uint32_t range, uint32_t value) {
        for (const char* name : {"itemtimer_progress", "itemtimer_progress1"}) {
            if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(Control(name))) {
                bar->SetRange(0, static_cast<int32_t>(range));
                bar->SetPos(static_cast<int32_t>(value));
            }
        }
    };
    hooks.itemPeriodScore = [this](bool shown) {
        auto* const score = dynamic_cast<Ctl2D::CCtlNumLabel*>(Control("AddPerScore"));
        if (score == nullptr) {
            return;
        }
        // Showing starts the number at 0 at once; hiding rolls it back to 0 instead.
        if (shown) {
            score->SetSignedNumber(0);
        } else {
            score->RollTo(0);
        }
        score->Show(shown);
    };
    // A seat's picture stands in its rank's row; an item past the pictures shows none.
    hooks.seatItemIcon = [this](uint8_t seat, std::optional<uint8_t> icon) {
        // The icon follows the rank held at the time of the call; a later change of rank moves
        // nothing by itself.
        const uint8_t slot = seat < PLAY_SEATS ? m_session.seatSlot[seat] : PLAY_NO_SLOT;
        if (slot >= PLAY_SEATS) {
            return;
        }
        Ctl2D::CCtlEventSink* const picture =
            Control("item" + std::to_string(m_session.ranking.slotRanks[slot]));
        if (icon && *icon < m_itemFrames.size()) {
            // The picture is set before the control is shown, so the row does not appear with its
            // former one.
            ShowFrame(picture, m_itemFrames[*icon]);
            Show(picture, true);
        } else {
            Show(picture, false);
        }
    };
    hooks.itemTargetView = [this](uint8_t target, uint8_t item) {
        for (size_t i = 0; i < PLAY_SEATS; ++i) {
            // One view at a time: a target outside the seats hides them all. StepItemTargets later
            // hides the view when its motion stops.
            Show(Control("avttarget" + std::to_string(i)), i == target);
        }
        PlayCall(m_links.targetItem, target, item);
        Show(Control("itemavtar"), true);
    };
    // A used dodge or reflect flashes its window and greys its button; a new one enables it.
    hooks.defenceButton = [this](uint8_t kind, bool used) {
        // Kind 2 is the dodge; other values are treated as the reflect.
        const bool  dodge  = kind == 2;
        const char* button = dodge ? "shanbi" : "fantan";
        if (used) {
            Show(Control(dodge ? "winItemshanbi" : "winItemfantan"), true);
            Restart(Effect(dodge ? "AlphaItemshanbi" : "AlphaItemfantan"));
            // The used button stays visible but disabled.
            Show(Control(button), true);
            Disable(Control(button));
            return;
        }
        Show(Control(button), true);
        if (Ctl2D::CCtlEventSink* const b = Control(button)) {
            b->Enable(true);
        }
    };
    hooks.drumSpace = [this](bool on) { Show(Control("DrumSpace"), on); };
    hooks.showTimeEnd = [this] {
        // These controls count from 1 while showTimeLevel counts from 0, so level 2 owns
        // EnergyLevel3.
        for (int i = 1; i <= 3; ++i) {
            Show(Control("EnergyLevel" + std::to_string(i)), false);
            Show(Control("EnergyEft" + std::to_string(i)), false);
        }
        Show(Control("space"), false);
        showTimeSpan = 0;
    };
    hooks.angelLamp = [this](uint8_t task) { Show(Control("DAtest" + std::to_string(task)), true); };
    hooks.ballLabel = [this](const std::string& text) {
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Control("catchball_amount"))) {
            label->SetText(text);
        }
    };
    hooks.catchKey = [this](bool shown) { Show(Control("Key_Ctrl"), shown); };
}

// --- the target views and the hunters' hits ---------------------------------------------------

void CPlayScreen::StepItemTargets() {
    // The frame around the views stays while at least one visible view with a model is still
    // moving; the pass that finds none closes it.
    bool moving = false;
    for (size_t i = 0; i < PLAY_SEATS; ++i) {
        auto* const view =
            dynamic_cast<Ctl2D::CCtlAvtShow*>(Control("avttarget" + std::to_string(i)));
        if (view == nullptr || !view->IsShownFlag() || view->mainModel == nullptr) {
            continue;
        }
        if (PlayMotionStopped(view->mainModel)) {
            view->Show(false);
        } else {
            moving = true;
        }
    }
    Show(Control("itemavtar"), moving);
}

void CPlayScreen::ShowSeatHit(uint8_t seat) {
    if (seat >= PLAY_SEATS) {
        return;
    }
    const std::string n = std::to_string(seat);
    // The fade is reset before the picture is shown, so one started by an earlier FadeSeatHit does
    // not carry over into the new hit.
    Reset(Effect("Transwinplayer0" + n));
    Show(Control("HunterHit" + n), true);
    Restart(Effect("Transwinplayer1" + n));
}

// The counterpart of ShowSeatHit: it starts the fade and leaves the picture control shown.
void CPlayScreen::FadeSeatHit(uint8_t seat) {
    if (seat < PLAY_SEATS) {
        Restart(Effect("Transwinplayer0" + std::to_string(seat)));
    }
}
