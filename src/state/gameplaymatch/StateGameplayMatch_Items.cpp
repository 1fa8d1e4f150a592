// The match's item battle and ShowTime: the action key (Space, or Enter on the dance mat), the
// three item slots with their reflections, the server's casts (4049, 4053) and ends (4051), the
// own show (4046) and the other seats' (4047), and the frame that runs them.
//
// The one rule: a message is read whole first, and a seat above 5 or an item or level past its
// table changes nothing; casts and shows outside play or outside their mode are ignored.

#include <algorithm>

#include "2DControl/CtlProgressBar.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "gamedata/GameConfig.h"
#include "gamedata/room/ReplayRecorder.h"
#include "net/MsgIds.h"
#include "note/NewNote.h"
#include "note/NoteBoard.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/gameplaymatch/StateGameplayMatch_local.h"
#include "system/CameraMgr.h"

using namespace gameplaymatch;
using namespace playscreen;

namespace {

// Sound numbers go to rules.Sound as they stand. UseItem picks the first three by slot: ahead for
// slot 0, self for slot 1, behind for slot 2.
constexpr int32_t kItemSoundAhead = 91, kItemSoundSelf = 92, kItemSoundBehind = 93;
constexpr int32_t kItemSoundRefused = 94, kItemSoundIncoming = 100;
constexpr int32_t kShowSoundBoom = 80, kShowSoundLoop = 81, kShowSoundStart = 78;
constexpr int32_t kShowSoundWarn3s = 82, kShowSoundWarn700 = 83, kShowSoundLevel = 79;

// Items 1 to 11 are attacks on another seat, 12 to 15 are held by the player who uses them, and 0
// means no item. Attack, SelfItem and Counters divide the range by these bounds, so a new item
// number has to fit them.
constexpr uint8_t  kLastAttack = 11, kShield = 12, kBounce = 13, kReturn = 14, kSlowNotes = 15;
// The delay is the target's chance to answer: until it has passed, the attack waits in
// m_items.used and a counter item can still cancel it.
constexpr uint32_t kItemActsAfterMs = 2000;
constexpr int32_t  kAttackMs = 8000, kSelfItemMs = 20000;

bool Attack(uint8_t item) {
    return item >= 1 && item <= kLastAttack;
}
bool SelfItem(uint8_t item) {
    return item >= kShield && item <= kSlowNotes;
}
// Slow notes are a self item too, but they do not answer an attack, so they are left out here.
bool Counters(uint8_t item) {
    return item == kShield || item == kBounce || item == kReturn;
}
}  // namespace

// With no configuration loaded the view counts as free. The code that starts camera list B and the
// code that stops it both ask this, so a fixed view is left alone at both ends of a show.
bool gameplaymatch::FixedView() {
    return g_pGameConfig != nullptr && g_pGameConfig->GetViewFixed() == 1;
}

// --- pure rules ---------------------------------------------------------------------------------

MatchShowSpan MatchShowLength(const CDanceSequence* sequence, uint32_t first, int32_t msPerBeat,
                              int32_t threshold) {
    // Without a dance, a beat length or a group the span stays at 0 ms. StartShow and OnOtherShow
    // both test the length for 0 instead of looking at stop.
    MatchShowSpan span;
    span.stop = first;
    if (sequence == nullptr || msPerBeat <= 0 || sequence->GetGroupCount() == 0) {
        return span;
    }
    const uint32_t groups = sequence->GetGroupCount();
    // Groups are added whole until the sum reaches the threshold, so the show may run longer than
    // asked. With 500 ms a beat, groups of 8 beats and a threshold of 10000, starting at group 5
    // adds 4000 three times: ms is 12000 and stop is 7. A threshold of zero or less adds nothing.
    for (uint32_t group = first; int64_t{span.ms} < threshold; ++group) {
        // The dance has no group past its last: the sum stops at the last one.
        if (group >= groups) {
            span.stop = groups - 1;
            break;
        }
        const uint32_t beats = sequence->GetGroupBeatCount(group);
        // A group without beats ends the span where it stands, keeping the milliseconds gathered
        // so far.
        if (beats == 0) {
            span.stop = group;
            break;
        }
        span.ms += beats * uint32_t(msPerBeat);
        span.stop = group;
    }
    return span;
}

uint8_t MatchHitPercent(uint32_t hits, uint32_t notes) {
    if (notes == 0) {
        return 0;
    }
    // The product is taken in 64 bits so that a large hit count cannot wrap, and the cap keeps the
    // result within a byte's percentage. 7 hits of 9 notes give 77, as the division rounds down.
    return uint8_t(std::min<uint64_t>(uint64_t{hits} * 100 / notes, 100));
}

// --- keys
// -----------------------------------------------------------------------------------------

bool CStateGameplayMatch::OnActionKey() {
    if (m_stage || m_spectator != 0 || m_room.ownSeat >= PLAY_SEATS) {
        return false;
    }
    if (m_room.teamMode == ITEM_BATTLE) {
        // Slots are tried in the order 0, 1, 2, and the first one that spends an item ends the key
        // press. An empty or refused slot returns false and lets the next one try, so a refusal
        // may sound before another slot's item goes out.
        for (uint8_t slot = 0; slot < 3; ++slot) {
            if (UseItem(slot)) {
                return true;
            }
        }
        return false;
    }
    return StartShow();
}

int32_t CStateGameplayMatch::RankNeighbour(int32_t offset) const {
    const CPlaySession& s       = *m_session;
    // Ranks are kept by slot, not by seat, so a seat goes through seatSlot first. Rank 0 leads and
    // 255 means no rank yet.
    const uint8_t       ownSlot = m_room.ownSeat < PLAY_SEATS ? s.seatSlot[m_room.ownSeat] : 255;
    if (ownSlot >= PLAY_SEATS || m_slotRank[ownSlot] == 255) {
        return -1;
    }
    // For a player of rank 2, offset -1 looks for rank 1, the one just ahead, and offset 1 for
    // rank 3. The leader asks for -1, which no slot holds, so the result is -1 for nobody.
    const int32_t wanted = int32_t{m_slotRank[ownSlot]} + offset;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const uint8_t slot = s.seatSlot[seat];
        if (seat == m_room.ownSeat || slot >= PLAY_SEATS || s.DancerAtSeat(seat) == nullptr) {
            continue;
        }
        if (int32_t{m_slotRank[slot]} == wanted) {
            return seat;
        }
    }
    return -1;
}

void CStateGameplayMatch::SendItemUse(uint8_t target, uint8_t item, uint8_t flag) {
    // The byte order is the one ReadItemCast reads back: caster, target, item, flag. The flag is 0
    // for an item a player used and 1 for an attack that was reflected.
    CMsg msg(MSG_PLAY_ITEM_REWARD);
    MsgWriteByte(msg, m_room.ownSeat);
    MsgWriteByte(msg, target);
    MsgWriteByte(msg, item);
    MsgWriteByte(msg, flag);
    Send(msg, 0);
}

bool CStateGameplayMatch::UseItem(uint8_t slot) {
    if (m_phase != MATCH_PHASE_PLAYING || m_room.teamMode != ITEM_BATTLE || slot > 2) {
        return false;
    }
    CPlayRules&       rules = m_session->rules;
    CNoteBoard* const board = Board(m_curRound);
    // Slots 0 and 2 strike a neighbour in rank, slot 1 acts on the player. In both branches the
    // refusal is tested before TakeItem, because taking spends the item and a refused one must
    // stay in its slot.
    if (slot != 1) {
        const int32_t target = RankNeighbour(slot == 0 ? -1 : 1);
        if (target >= 0) {
            const CDancer* const victim = m_session->DancerAtSeat(target);
            if (victim != nullptr && victim->activeItem != 0) {
                rules.Sound(kItemSoundRefused);
                return false;
            }
        }
        const uint8_t item = TakeItem(slot);
        if (item == 0) {
            return false;
        }
        // Nobody there (the leader's slot 0, the last one's slot 2): the item is spent.
        if (target >= 0) {
            SendItemUse(uint8_t(target), item, 0);
            rules.Sound(slot == 0 ? kItemSoundAhead : kItemSoundBehind);
        }
        return true;
    }
    CDancer* const own = rules.dancer;
    // One self item is held at a time: until StepItems clears secondItem after twenty seconds,
    // another is refused.
    if (own != nullptr && own->secondItem != 0) {
        rules.Sound(kItemSoundRefused);
        return false;
    }
    const uint8_t item = TakeItem(1);
    if (item == 0) {
        return false;
    }
    SendItemUse(m_room.ownSeat, item, 0);
    rules.Sound(kItemSoundSelf);
    ShowTargetView(m_room.ownSeat, item);
    // The item is entered here at once, since OnItemCast skips self items aimed at the own seat.
    if (own != nullptr) {
        own->secondItem = item;
    }
    ShowSeatItem(m_room.ownSeat);
    SetItemBars(kSelfItemMs, kSelfItemMs);
    // Zero in effectStart means that no self item is running, so a clock that reads 0 is stored as
    // 1.
    m_items.effectStart = std::max<uint32_t>(Now(), 1);
    ShowSelfItemEffects(item);
    // An attack still in its two-second wait is answered by using a counter now. The wait is
    // cleared before reflecting, otherwise StepItems would still let the attack act on this
    // player; the attack number is copied first because clearing wipes it.
    if (m_items.used != 0 && Counters(item)) {
        const uint8_t attack = m_items.used;
        if (board != nullptr) {
            board->StopNoteBlink();
        }
        m_items.used     = 0;
        m_items.useStart = 0;
        SendEmpty(MSG_PLAY_PILL_REPORT, 0);
        ReflectAttack(item, attack, m_items.user);
    }
    if (item == kSlowNotes && board != nullptr) {
        board->StartItemEffect(kSlowNotes);
    }
    return true;
}

uint8_t CStateGameplayMatch::TakeItem(uint8_t slot) {
    // A takeItem service, when set, replaces the note board as the source of items. Otherwise the
    // current round's note gives the item, and a missing board or note counts as an empty slot.
    if (m_svc.takeItem) {
        return m_svc.takeItem(slot);
    }
    CNoteBoard* const board = Board(m_curRound);
    return board != nullptr && board->GetNote() != nullptr ? board->GetNote()->TakeItem(slot) : 0;
}

// The bounce sends the attack on to the player ranked just ahead, the return back to its caster;
// the shield only stops it. Only a playing seat can be struck.
void CStateGameplayMatch::ReflectAttack(uint8_t selfItem, uint8_t attack, uint8_t caster) {
    // Target -1 means send nothing, which covers the shield and a bounce by the leader, who has
    // nobody ahead. The attack goes out with flag 1, so a counter already held by the new target
    // does not send it on again.
    int32_t target = -1;
    if (selfItem == kBounce) {
        target = RankNeighbour(-1);
    } else if (selfItem == kReturn) {
        target = caster;
    }
    if (target >= 0 && target < int32_t(PLAY_SEATS)) {
        SendItemUse(uint8_t(target), attack, 1);
    }
}

// --- the server's casts
// ---------------------------------------------------------------------------

namespace {

struct ItemCast {
    uint8_t caster = 0, target = 0, item = 0, flag = 0;
};

// The four reads are checked together at the end, so a short message gives nullopt and no
// half-filled cast reaches the handlers.
std::optional<ItemCast> ReadItemCast(CMsg& msg, const char* what) {
    ItemCast c;
    MsgReadByte(msg, c.caster);
    MsgReadByte(msg, c.target);
    MsgReadByte(msg, c.item);
    MsgReadByte(msg, c.flag);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the item cast (%s) is short; ignored", what);
        return std::nullopt;
    }
    return c;
}

}  // namespace

void CStateGameplayMatch::OnItemCast(CMsg& msg) {
    const std::optional<ItemCast> cast = ReadItemCast(msg, "4049");
    if (!cast || m_phase != MATCH_PHASE_PLAYING || m_room.teamMode != ITEM_BATTLE ||
        cast->target >= PLAY_SEATS || cast->item == 0 || cast->item > kSlowNotes) {
        return;
    }
    const uint8_t own = m_room.ownSeat;
    // Another seat's self item is noted without redrawing its picture; ShowSeatItem runs when 4053
    // arrives. The own seat's was already set by UseItem.
    if (SelfItem(cast->item)) {
        if (cast->target != own) {
            if (CDancer* const dancer = m_session->DancerAtSeat(cast->target)) {
                dancer->secondItem = cast->item;
            }
        }
        return;
    }
    if (cast->target != own) {
        return;  // 4053 shows it
    }
    CPlayRules&    rules  = m_session->rules;
    CDancer* const dancer = rules.dancer;
    // A counter that is already held answers at once, without the two-second wait, and stays held
    // until its time is up. A cast with flag 1 gets past it, which keeps two holders from passing
    // one attack back and forth.
    if (dancer != nullptr && Counters(dancer->secondItem) && cast->flag == 0) {
        SendEmpty(MSG_PLAY_PILL_REPORT, 0);
        ReflectAttack(dancer->secondItem, cast->item, cast->caster);
        return;
    }
    if (CNoteBoard* const board = Board(m_curRound)) {
        board->StartNoteBlink();
    }
    // The attack is only pending here. StepItems turns it into the dancer's activeItem once the
    // wait is over, and the caster and flag are kept because that message repeats them.
    m_items.used     = cast->item;
    m_items.useStart = std::max<uint32_t>(Now(), 1);
    m_items.user     = cast->caster;
    m_items.flag     = cast->flag;
    rules.Sound(kItemSoundIncoming);
}

void CStateGameplayMatch::OnItemSeen(CMsg& msg) {
    const std::optional<ItemCast> cast = ReadItemCast(msg, "4053");
    if (!cast || m_phase != MATCH_PHASE_PLAYING || m_room.teamMode != ITEM_BATTLE ||
        cast->target >= PLAY_SEATS || cast->caster >= PLAY_SEATS) {
        return;
    }
    // The caster sees a view of the target for an item used directly; a reflected attack, flag 1,
    // opens none.
    if (cast->caster == m_room.ownSeat && cast->flag == 0) {
        ShowTargetView(cast->target, cast->item);
    }
    // The own seat's attack state belongs to OnItemCast and StepItems, which time it by the local
    // clock.
    if (cast->target == m_room.ownSeat) {
        return;
    }
    if (Attack(cast->item)) {
        if (CDancer* const dancer = m_session->DancerAtSeat(cast->target)) {
            dancer->activeItem = cast->item;
        }
    }
    ShowSeatItem(cast->target);
}

void CStateGameplayMatch::OnItemOver(CMsg& msg) {
    uint8_t seat = 0, item = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, item);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the item end (4051) is short; ignored");
        return;
    }
    // The own seat is skipped because StepItems ends its items itself and is the one reporting
    // them.
    if (m_phase != MATCH_PHASE_PLAYING || m_room.teamMode != ITEM_BATTLE || seat >= PLAY_SEATS ||
        seat == m_room.ownSeat) {
        return;
    }
    CDancer* const dancer = m_session->DancerAtSeat(seat);
    if (dancer == nullptr) {
        return;
    }
    // An attack and a self item can be on the same seat together, so only the field of the kind
    // that ended is cleared. The redraw then shows the other one if it still runs.
    if (Attack(item)) {
        dancer->activeItem = 0;
    } else if (SelfItem(item)) {
        dancer->secondItem = 0;
    }
    ShowSeatItem(seat);
}

// A seat's picture stands in its rank's row: the self item it holds, else the attack on it.
void CStateGameplayMatch::ShowSeatItem(uint8_t seat) {
    const CDancer* const dancer = seat < PLAY_SEATS ? m_session->DancerAtSeat(seat) : nullptr;
    const uint8_t        slot   = seat < PLAY_SEATS ? m_session->seatSlot[seat] : 255;
    if (!m_screen || dancer == nullptr || slot >= PLAY_SEATS || m_slotRank[slot] >= PLAY_SEATS) {
        return;
    }
    // With neither item set this is 0, and frame 0 is drawn in place of the old picture. The
    // control is named by rank, so a seat ranked 2 uses "item2".
    const uint8_t item = dancer->secondItem != 0 ? dancer->secondItem : dancer->activeItem;
    const auto&   pics = m_screen->ItemFrames();
    if (item < pics.size()) {
        CPlayScreen::ShowFrame(m_screen->LookUp("item" + std::to_string(m_slotRank[slot])),
                               pics[item]);
    }
}

void CStateGameplayMatch::SetItemBars(int32_t range, int32_t value) {
    if (!m_screen) {
        return;
    }
    for (const char* name : {"itemtimer_progress", "itemtimer_progress1"}) {
        // The cast gives null for a control that is missing or is not a progress bar, and that one
        // is skipped.
        if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(m_screen->LookUp(name))) {
            bar->SetRange(0, range);
            bar->SetPos(value);
        }
    }
}

// The attack cast on the local player acts two seconds after it came and runs eight; the self
// item runs twenty. Each end tells the server, an attack with the share of notes hit.
void CStateGameplayMatch::StepItems(uint32_t now) {
    CPlayRules&       rules  = m_session->rules;
    CDancer* const    dancer = rules.dancer;
    CNoteBoard* const board  = Board(m_curRound);
    if (dancer == nullptr || m_spectator != 0) {
        return;
    }
    if (m_screen) {
        m_screen->StepItemTargets();
    }
    // First stage of an attack: the wait is over, so the blinking stops, the attack becomes the
    // dancer's activeItem and the server is told. The message is built from m_items.used before
    // that field is cleared below.
    if (m_items.used != 0 && m_items.useStart != 0 && now - m_items.useStart >= kItemActsAfterMs) {
        if (board != nullptr) {
            board->StopNoteBlink();
        }
        m_items.attackStart = std::max<uint32_t>(now, 1);
        dancer->activeItem  = m_items.used;
        CMsg acts(MSG_MATCH_ITEM_ACTS);
        MsgWriteByte(acts, m_items.user);
        MsgWriteByte(acts, m_room.ownSeat);
        MsgWriteByte(acts, m_items.used);
        MsgWriteByte(acts, m_items.flag);
        Send(acts, 0);
        if (board != nullptr) {
            board->StartItemEffect(m_items.used);
        }
        SetItemBars(kAttackMs, kAttackMs);
        // The counts restart as the attack begins, so the percentage sent at its end covers just
        // the notes judged under it.
        rules.itemJudgements = 0;
        rules.itemHits       = 0;
        m_items.used         = 0;
        m_items.useStart     = 0;
    }
    if (dancer->activeItem != 0 && m_items.attackStart != 0) {
        const uint32_t elapsed = now - m_items.attackStart;
        if (elapsed < uint32_t(kAttackMs)) {
            // The attack and the self item share the same bars. While a self item is held, its own
            // time is shown and the attack runs on unseen.
            if (dancer->secondItem == 0) {
                SetItemBars(kAttackMs, kAttackMs - int32_t(elapsed));
            }
        } else {
            if (board != nullptr) {
                board->StopItemEffect(dancer->activeItem);
            }
            // The message needs activeItem, so it is built before the field is cleared; so is the
            // call that stops the board effect. With 30 hits in 40 judgements the last byte is 75.
            CMsg over(MSG_MATCH_ITEM_OVER);
            MsgWriteByte(over, m_room.ownSeat);
            MsgWriteByte(over, dancer->activeItem);
            MsgWriteByte(over, MatchHitPercent(rules.itemHits, rules.itemJudgements));
            Send(over, 0);
            dancer->activeItem  = 0;
            m_items.attackStart = 0;
            ShowSeatItem(m_room.ownSeat);
        }
    }
    // The self item has its own clock, separate from the attack's. A held shield therefore neither
    // shortens nor extends an attack that is already acting.
    if (m_items.effectStart != 0) {
        const uint32_t elapsed = now - m_items.effectStart;
        if (elapsed < uint32_t(kSelfItemMs)) {
            SetItemBars(kSelfItemMs, kSelfItemMs - int32_t(elapsed));
        } else {
            if (dancer->secondItem == kSlowNotes && board != nullptr) {
                board->StopItemEffect(kSlowNotes);
            }
            CMsg over(MSG_MATCH_ITEM_OVER);
            MsgWriteByte(over, m_room.ownSeat);
            MsgWriteByte(over, dancer->secondItem);
            // A self item has no hit share to report, so this byte is 0.
            MsgWriteByte(over, uint8_t{0});
            Send(over, 0);
            dancer->secondItem  = 0;
            m_items.effectStart = 0;
            ShowSeatItem(m_room.ownSeat);
            ResetItemEffects();
        }
    }
}

// --- ShowTime
// -------------------------------------------------------------------------------------

// The show length a level needs: the set-up's thresholds, the fixed ones before it.
int32_t CStateGameplayMatch::ShowThreshold(uint8_t level) const {
    // A level outside 0 to 2, such as 255 for none, gives 0, and MatchShowLength then finds no
    // span.
    if (level > 2) {
        return 0;
    }
    return m_showThresholds[level] != 0 ? m_showThresholds[level] : MATCH_SHOW_THRESHOLDS[level];
}

bool CStateGameplayMatch::StartShow() {
    CPlayRules&    rules  = m_session->rules;
    CDancer* const dancer = rules.dancer;
    // StepShow keeps m_show.level at 255 while the energy has reached no level, so the last test
    // turns the key down until there is enough.
    if (m_phase != MATCH_PHASE_PLAYING || m_room.showTime != 1 || m_stage || m_show.active ||
        dancer == nullptr || m_show.level > 2) {
        return false;
    }
    const uint32_t      group = m_session->groupIndex;
    // The show starts with the next group, as the present one is already being danced. A zero
    // length, for instance in the last group, leaves the energy unspent.
    const MatchShowSpan span =
        MatchShowLength(m_session->sequence, group + 1, m_msPerBeat, ShowThreshold(m_show.level));
    if (span.ms == 0) {
        return false;
    }
    CMsg msg(MSG_PLAY_SHOWTIME_START);
    MsgWriteByte(msg, uint8_t(group + 1));
    // This is the number of groups: asked in group 4 with a span stopping at 7, the message
    // carries first group 5 and count 3.
    MsgWriteByte(msg, uint8_t(span.stop - group));
    MsgWriteByte(msg, m_show.level);
    // The judgements logged so far travel with the request, count first and packed data after. The
    // log is cleared once they are sent, so the same ones do not go out twice.
    PlayWrite(msg, uint32_t(rules.judgementLog.size()));
    const std::vector<uint8_t> packed = PackJudgementLog(rules.judgementLog);
    msg.WriteData(packed.data(), packed.size());
    Send(msg, 0);
    rules.judgementLog.clear();

    m_show.active        = true;
    m_show.askedGroup    = group;
    m_show.ms            = span.ms;
    // The show is asked for but not yet running. StepShow waits while startMs is 0 and calls
    // BeginOwnShow when the group changes.
    m_show.startMs       = 0;
    m_show.warn3s        = false;
    m_show.warn700       = false;
    rules.showTimeActive = true;  // the gauge stops filling; the show drains it
    if (CNoteBoard* const board = Board(m_curRound)) {
        board->SelectLaneSet1();
    }
    if (g_pCameraMgr != nullptr && !FixedView()) {
        g_pCameraMgr->StartListB();
    }
    rules.Sound(kShowSoundBoom);
    rules.Sound(kShowSoundLoop);
    rules.Sound(kShowSoundStart);
    // This is the energy left over when the show ends. With a gauge of 700 and a level costing 500
    // it is 200, and StepShow drains from 700 down to it.
    m_show.score = dancer->gauge - dancer->GetCounter(m_show.level);
    ShowShowEffects();
    if (m_room.keyMode == 0 && m_screen) {
        CPlayScreen& screen = *m_screen;
        for (int i = 1; i <= 3; ++i) {
            // Levels count from 0 and the controls from 1, so level 0 lights "EnergyEft1". The
            // three are put out first so that just the running level stays lit.
            Gauge(screen.LookUp("EnergyProgress" + std::to_string(i)), 0);
            Show(screen.LookUp("EnergyEft" + std::to_string(i)), false);
            Show(screen.LookUp("EnergyLevel" + std::to_string(i)), false);
        }
        Show(screen.LookUp("space"), false);
        Show(screen.LookUp("EnergyEft" + std::to_string(m_show.level + 1)), true);
        Show(screen.LookUp("EnergyLevel" + std::to_string(m_show.level + 1)), true);
    }
    return true;
}

// The show dances from the group after the one it was asked in, for its whole seconds.
void CStateGameplayMatch::BeginOwnShow() {
    CDancer* const dancer = m_session->rules.dancer;
    const uint32_t now    = Now();
    // Set before the dancer is looked at, so StepShow does not begin the show again on the next
    // frame. A clock of 0 becomes 1, since 0 means still waiting.
    m_show.startMs        = std::max<uint32_t>(now, 1);
    if (dancer == nullptr) {
        return;
    }
    if (const CDanceSequence* const dance = dancer->GetSequence(m_show.level)) {
        if (dance->GetGroupCount() > 0) {
            // The division is in whole numbers: a show of 8533 ms is danced for 8.0 seconds, while
            // the drain in StepShow keeps to the full 8533.
            dancer->SetDanceGroup(dance->GetGroup(0), float(m_show.ms / 1000));
            dancer->StepDance();
        }
    }
    dancer->ShowEffect44();
    if (m_session->recorder != nullptr) {
        // Replay times count from the start of play, not from the server's clock zero. EndOwnShow
        // records the matching end event.
        m_session->recorder->RecordMotionEvent(now - m_playStartMs, m_room.ownSeat,
                                               REPLAY_EVENT_POWER, m_show.level,
                                               dancer->lastSequenceNumber, int32_t(m_show.ms));
    }
}

void CStateGameplayMatch::EndOwnShow() {
    CPlayRules&    rules  = m_session->rules;
    CDancer* const dancer = rules.dancer;
    // Clearing the state lets StepShow look for a reached level again on the next frame. The gauge
    // is left as the drain set it, so energy above the level's cost carries over.
    m_show                = MatchShowState{};
    rules.showTimeActive  = false;
    if (m_screen) {
        CPlayScreen& screen = *m_screen;
        Show(screen.LookUp("space"), false);
        if (screen.GetSetup().noteDirection != 1) {
            for (int i = 1; i <= 3; ++i) {
                Show(screen.LookUp("EnergyEft" + std::to_string(i)), false);
                Show(screen.LookUp("EnergyLevel" + std::to_string(i)), false);
            }
        }
        screen.showTimeLevel = 255;
    }
    if (dancer != nullptr) {
        dancer->HideEffect44();
    }
    ResetItemEffects();
    if (!m_screen || m_screen->GetSetup().noteDirection != 1) {
        ResetShowEffect();
    }
    if (CNoteBoard* const board = Board(m_curRound)) {
        board->SelectLaneSet0();
    }
    if (g_pCameraMgr != nullptr && !FixedView()) {
        g_pCameraMgr->StopListB();
    }
    if (m_session->recorder != nullptr) {
        m_session->recorder->RecordMotionEvent(Now() - m_playStartMs, m_room.ownSeat,
                                               REPLAY_EVENT_POWER_END, 0, 0, 0);
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopSE(1);
    }
}

// Between rounds the item timers empty; a show that ran ends without a word, and the energy
// starts again from nothing.
void CStateGameplayMatch::ClearRoundDisplays() {
    if (m_room.teamMode == ITEM_BATTLE && m_screen) {
        for (const char* name : {"itemtimer_progress", "itemtimer_progress1"}) {
            if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(m_screen->LookUp(name))) {
                // The bar is set to its own minimum, so this works whatever range the last item
                // gave it.
                bar->SetPos(bar->GetMin());
            }
        }
        Show(m_screen->LookUp("TimeBack1"), false);
    }
    if (m_room.showTime != 1) {
        return;
    }
    CPlayRules&    rules  = m_session->rules;
    CDancer* const dancer = rules.dancer;
    const bool     tilted = m_screen && m_screen->GetSetup().noteDirection == 1;
    // This repeats much of EndOwnShow but records no end event, and it also empties the gauge
    // instead of leaving the remainder.
    m_show                = MatchShowState{};
    rules.showTimeActive  = false;
    if (m_screen) {
        CPlayScreen& screen = *m_screen;
        Show(screen.LookUp("space"), false);
        for (int i = 1; i <= 3; ++i) {
            Show(screen.LookUp("EnergyEft" + std::to_string(i)), false);
            Show(screen.LookUp("EnergyLevel" + std::to_string(i)), false);
        }
        screen.showTimeLevel = 255;
    }
    if (m_wingFly) {
        m_wingFly->SetProgress(0);
    }
    // Kept in step with the wings just sent to 0; StepWing compares the gauge with it and moves
    // them when the two differ.
    m_wingGiven = 0;
    if (dancer != nullptr) {
        dancer->HideEffect44();
        dancer->gauge = 0;
    }
    if (CNoteBoard* const board = Board(m_curRound)) {
        board->SelectLaneSet0();
    }
    ResetItemEffects();
    if (!tilted) {
        ResetShowEffect();
    }
    if (g_pCameraMgr != nullptr && !FixedView()) {
        g_pCameraMgr->StopListB();
    }
}

// The new round's energy levels: the own dancer's thresholds and the wings over the gauge.
void CStateGameplayMatch::GiveRoundEnergyLevels() {
    if (m_room.showTime != 1) {
        return;
    }
    // The levels are read by m_curRound, so the round index must have moved on before this is
    // called.
    const std::array<int32_t, 3>& levels = m_rounds[m_curRound].energy;
    if (CDancer* const own = m_session->rules.dancer) {
        std::copy(levels.begin(), levels.end(), own->gaugeThreshold);
    }
    if (!m_wingFly) {
        return;  // the intro made none: a watcher, tilted notes or another key mode
    }
    const bool tilted = m_screen && m_screen->GetSetup().noteDirection == 1;
    // The wings take the levels when they are made, so a new round needs a new effect. BuildWing
    // also sets shown to true, which is why the tilted case is applied after it.
    BuildWing(levels);
    m_wingFly->shown = !tilted;
    if (m_screen) {
        Show(m_screen->LookUp("WinMyEnergy"), !tilted);
    }
}

// The tilted panel marks the level the energy reached; reaching a higher one sounds.
void CStateGameplayMatch::StepLeanLevel(uint8_t level) {
    CPlayScreen& screen = *m_screen;
    // Every mark is put out first, then the one for the present level is lit, so a fall in level
    // leaves no old mark behind.
    for (int i = 1; i <= 3; ++i) {
        Show(screen.LookUp("X" + std::to_string(i)), false);
        Show(screen.LookUp("EnergyLevel" + std::to_string(i) + "lean"), false);
    }
    if (level > 2) {
        if (m_room.keyMode == 0) {
            Show(screen.LookUp("light"), false);
        }
        return;
    }
    Show(screen.LookUp("X" + std::to_string(level + 1)), true);
    Show(screen.LookUp("EnergyLevel" + std::to_string(level + 1) + "lean"), true);
    Show(screen.LookUp("light"), true);
    // m_show.level still holds the last frame's level, because StepShow stores the new one after
    // this call. The test for 255 is needed since no level is greater than it. Staying on a level
    // or dropping to a lower one is silent.
    if (m_show.level == 255 || level > m_show.level) {
        m_session->rules.Sound(kShowSoundLevel);
    }
}

// The level the energy reached, and the running show: its warnings, the energy it drains and
// its end once the energy is back where it started.
void CStateGameplayMatch::StepShow(uint32_t now) {
    CDancer* const dancer = m_session->rules.dancer;
    if (dancer == nullptr || m_spectator != 0) {
        return;
    }
    if (!m_show.active) {
        uint8_t level = 255;
        // The highest level is tried first: with needs of 100, 200 and 300, a gauge of 250 gives
        // level 1. A need of 0 is passed over, otherwise an empty gauge would reach it.
        for (int32_t l = 2; l >= 0; --l) {
            const int32_t need = dancer->GetCounter(l);
            if (need > 0 && dancer->gauge >= need) {
                level = uint8_t(l);
                break;
            }
        }
        if (m_screen && m_screen->GetSetup().noteDirection == 1) {
            StepLeanLevel(level);
        }
        m_show.level = level;
        if (m_screen) {
            m_screen->showTimeLevel = level;
        }
        return;
    }
    if (m_show.startMs == 0) {
        // The show begins when the song enters a later group than the one it was asked in. Until
        // then nothing drains.
        if (m_session->groupIndex > m_show.askedGroup) {
            BeginOwnShow();
        }
        return;
    }
    // Signed 64-bit arithmetic lets the remainder go below zero after the end and keeps the sum of
    // start and length from wrapping.
    const int64_t left = int64_t{m_show.startMs} + m_show.ms - int64_t{now};
    // Each warning has its own flag and sounds once, at 3000 ms and at 700 ms left. A show shorter
    // than that gives the warning on its first frame.
    if (!m_show.warn3s && left < 3001) {
        m_show.warn3s = true;
        if (CNoteBoard* const board = Board(m_curRound)) {
            board->SelectLaneSet2();
        }
        m_session->rules.Sound(kShowSoundWarn3s);
    }
    if (!m_show.warn700 && left < 701) {
        m_show.warn700 = true;
        m_session->rules.Sound(kShowSoundWarn700);
    }
    const int64_t counter = dancer->GetCounter(m_show.level);
    // The level's cost shrinks in proportion to the time left. With a cost of 500, 200 left over
    // and 4000 of 8000 ms to go, the gauge is 200 + 250 = 450.
    const int64_t energy =
        m_show.score + (m_show.ms > 0 ? counter * std::max<int64_t>(left, 0) / m_show.ms : 0);
    dancer->gauge = int32_t(energy);
    // The division rounds down, so the show can end a few milliseconds early: in that example the
    // added part is already 0 with 15 ms left.
    if (energy <= m_show.score) {
        EndOwnShow();
    }
}

// Another seat's show: the groups it spans and the length its level reaches from the group
// after its first. The session dances it when its groups come.
void CStateGameplayMatch::OnOtherShow(CMsg& msg) {
    int32_t result = 0;
    uint8_t seat = 0, first = 0, count = 0, level = 0;
    // The message opens with a four-byte result, and any value but 0 is ignored below. The bytes
    // after it are seat, first group, group count and level.
    msg.ReadData(&result, sizeof result);
    MsgReadByte(msg, seat);
    MsgReadByte(msg, first);
    MsgReadByte(msg, count);
    MsgReadByte(msg, level);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("another seat's show (4047) is short; ignored");
        return;
    }
    // A show relayed after the song is over would dance in the next song's groups.
    if (result != 0 || m_phase != MATCH_PHASE_PLAYING || m_room.showTime != 1 || m_stage ||
        seat == m_room.ownSeat ||
        seat >= PLAY_SEATS || level > 2 || m_session->seatSlot[seat] >= PLAY_SEATS) {
        return;
    }
    // Powers are stored by slot, which is why the seat's slot was checked above before it is used
    // as an index.
    PlaySeatPower&      power  = m_session->powers[m_session->seatSlot[seat]];
    // Time already stored counts towards the threshold. With 4000 of 10000 ms held, 6000 are still
    // needed, and groups of 4000 add 8000 for a length of 12000. If enough is held already,
    // nothing is added.
    const MatchShowSpan more   = MatchShowLength(m_session->sequence, first + 1u, m_msPerBeat,
                                                 ShowThreshold(level) - int32_t(power.duration));
    const uint32_t      length = power.duration + more.ms;
    if (length == 0) {
        return;
    }
    power.startGroup = first;
    power.endGroup   = uint8_t(first + count);
    power.duration   = length;
    power.motion     = level;
    // The power is only entered here; StepSeatPowerDances, called from StepPlayDisplays in each
    // ShowTime frame of play, carries it on.
    power.running    = false;
}

// The displays of play that follow the local player, once a frame while a round plays.
void CStateGameplayMatch::StepPlayDisplays() {
    // This runs on each frame while the phase is over, so an effect or view that comes up late is
    // hidden again.
    if (!m_stage && m_phase == MATCH_PHASE_OVER) {
        // The song is over: no item or show effect stays, nor the show's key hint or the
        // targets' views.
        ResetItemEffects();
        if (m_screen) {
            if (m_room.showTime == 1) {
                Show(m_screen->LookUp("space"), false);
            }
            if (m_room.teamMode == ITEM_BATTLE) {
                Show(m_screen->LookUp("itemavtar"), false);
            }
        }
        return;
    }
    if (m_stage || m_phase != MATCH_PHASE_PLAYING) {
        return;
    }
    const uint32_t now = Now();
    // One mode runs per frame, and the item battle comes first if both are set, as in OnActionKey.
    if (m_room.teamMode == ITEM_BATTLE) {
        StepItems(now);
    } else if (m_room.showTime == 1) {
        // StepShow goes before StepWing so that the wings follow the gauge value drained in this
        // same frame.
        StepShow(now);
        StepWing();
        m_session->StepSeatPowerDances();
    } else {
        StepLifeGauge();
    }
}
