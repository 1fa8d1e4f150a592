// The gift reveals' scripts, one step a frame. A step waits for its time or for the countdown or
// fade of the screen, does its part, and takes a new step time; the last step asks for the next
// state: the room, or the community hall on the first reveal after entering a room and in the
// angel-badge challenge.

#include "state/gameplay/StateGameplay_Reveal.h"

#include <algorithm>

namespace {

// Runs a gift reveal as a step machine driven by Step, and binds it to the game's stage through a
// view. Per frame the current case of script A or B either returns because its wait is not over,
// or acts through PlayRevealView and calls Next, which restarts the step clock. The script works
// on its own PlayRevealSetup, filled once at the start, while the view looks dancers up live in
// the session. StartGiftReveal must build the view before the script, which keeps a reference to
// it. Both scripts finish through Leave and FinishLeave, which request the next state once.
constexpr uint32_t kRevealDelay = 3000;
constexpr uint32_t kTick        = 1500;
constexpr int32_t  kMaleProp    = 20455;
constexpr int32_t  kFemaleProp  = 20457;
constexpr int32_t  kStateRoom   = 6;
constexpr int32_t  kStateHall   = 16;
constexpr uint8_t  kHallSubKind = 3;
constexpr float    kFacingFront = 0.0f;    // direction 2
constexpr float    kFacingPair  = 270.0f;  // direction 3
// Lover mode's stands, where its dancers go back once a reveal is over.
constexpr Vec3 kLoverStage[PLAY_SEATS] = {{-25, 0, 0},  {-100, 0, 50}, {100, 0, 50},
                                          {-50, 0, 50}, {50, 0, 50},   {0, 0, 50}};

// Looks at the first upTo gifts only, and an upTo past the end stops at the list's size. With
// First, Second, First, asking for First with upTo 2 gives 1 and with upTo 3 gives 2, which is how
// the running count of the local gifts is made.
uint32_t CountGifts(const std::vector<PlayGift>& gifts, PlayGiftKind kind, size_t upTo) {
    uint32_t n = 0;
    for (size_t i = 0; i < gifts.size() && i < upTo; ++i) {
        n += PlayGiftKindOf(gifts[i].code) == kind ? 1 : 0;
    }
    return n;
}

}  // namespace

PlayGiftKind PlayGiftKindOf(int32_t code) {
    switch (code) {
    // Two codes map to each kind. A code outside these four becomes None, which CountGifts leaves
    // out of both totals and for which step 0 of reveal A shows no picture.
    case 100965:
    case 202102: return PlayGiftKind::First;
    case 100966:
    case 202103: return PlayGiftKind::Second;
    default: return PlayGiftKind::None;
    }
}

CPlayGiftReveal::CPlayGiftReveal(Kind kind, PlayRevealSetup setup, PlayRevealView& view,
                                 uint32_t now)
    : m_kind(kind), m_setup(std::move(setup)), m_view(view), m_start(now), m_stepTime(now) {
    m_length = LongestSent();
}

bool CPlayGiftReveal::Every(uint32_t ms, uint32_t now) {
    // The limit itself does not count: at exactly ms the tick is still pending. The unsigned
    // difference stays right when the clock wraps past zero.
    if (now - m_stepTime <= ms) {
        return false;
    }
    // The next wait counts from this frame, not from when the tick was due, so a long frame gives
    // one tick and the lost time is not caught up.
    m_stepTime = now;
    return true;
}

// Goes through here on a step change so that After and Every in the new step measure from its
// first moment. Setting m_step alone would let the old step's elapsed time satisfy the new waits
// at once.
void CPlayGiftReveal::Next(int32_t step, uint32_t now) {
    m_step     = step;
    m_stepTime = now;
}

bool CPlayGiftReveal::Dancing(uint8_t slot) const {
    // The two range tests come before the array access, so an out-of-range slot such as a missing
    // local slot answers false instead of reading past the slots.
    return slot < m_setup.dancerCount && slot < PLAY_SEATS && m_setup.slots[slot].present;
}

const PlayGift* CPlayGiftReveal::SentAt(uint8_t slot) const {
    // Binds to the slot before Dancing tests it, so the caller must pass a slot below PLAY_SEATS.
    // In the steps that call this m_index is 0, so a sender acts by its first gift only.
    const auto& sent = m_setup.slots[slot].sent;
    return Dancing(slot) && m_index < sent.size() ? &sent[m_index] : nullptr;
}

uint32_t CPlayGiftReveal::LongestSent() const {
    size_t n = 0;
    for (const PlayRevealSlot& s : m_setup.slots) {
        n = std::max(n, s.sent.size());
    }
    return static_cast<uint32_t>(n);
}

uint32_t CPlayGiftReveal::LongestReceived() const {
    size_t n = 0;
    // Slots without a dancer are counted too. The result sets how many ticks the result step lasts
    // for everyone, even when the local player's own list is shorter.
    for (const PlayRevealSlot& s : m_setup.slots) {
        n = std::max(n, s.received.size());
    }
    return static_cast<uint32_t>(n);
}

// A dancer with a ceremony pose plays its entry of the ceremony list instead; an entry past the
// list keeps the fixed category.
void CPlayGiftReveal::Motion(uint8_t slot, uint8_t category, int32_t index,
                             uint32_t ceremonyEntry) {
    const uint8_t pose = m_setup.slots[slot].ceremonyPose;
    if (pose != 255) {
        // The ceremony list is indexed by pose plus entry: pose 2 with entry 15 reads item 17. The
        // item found is a motion category, so it is played with index -1, a random motion of it,
        // and the caller's index is dropped.
        if (const auto ceremony = PlayCeremonyMotion(pose + ceremonyEntry)) {
            m_view.PlayMotion(slot, *ceremony, -1);
            return;
        }
    }
    m_view.PlayMotion(slot, category, index);
}

void CPlayGiftReveal::EndPoses() {
    for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
        if (Dancing(slot)) {
            // A dancer that received anything takes category 65, or ceremony entry 20; one left
            // empty-handed takes category 63, or entry 0. The kinds of the gifts play no part
            // here.
            const bool got = !m_setup.slots[slot].received.empty();
            Motion(slot, got ? 65 : 63, -1, got ? 20 : 0);
        }
    }
}

void CPlayGiftReveal::ShowOthersTotals() {
    for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
        // The local player is left out because its gifts were already shown one by one during the
        // result step.
        if (!Dancing(slot) || slot == m_setup.localSlot) {
            continue;
        }
        const auto& got = m_setup.slots[slot].received;
        if (got.empty()) {
            m_view.ShowCrow(slot);
        } else {
            // Gifts of kind None count toward neither total. A dancer holding nothing else gets
            // two zeros, for which the stage view draws nothing, and no crow either.
            m_view.ShowTotals(slot, CountGifts(got, PlayGiftKind::First, got.size()),
                              CountGifts(got, PlayGiftKind::Second, got.size()));
        }
    }
}

void CPlayGiftReveal::Leave(uint32_t now) {
    m_view.BeginLeave();
    m_next = kStateRoom;
    // The two scripts differ in length, so the step number that runs FinishLeave differs: 5 in A,
    // 7 in B. Adding or removing a step in StepA or StepB means changing this line with it.
    Next(m_kind == Kind::A ? 5 : 7, now);
}

void CPlayGiftReveal::FinishLeave() {
    // Runs once a frame after Leave. The fade of BeginLeave must be over before a state is
    // requested, so the change happens behind a black screen.
    if (!m_view.FadeFinished()) {
        return;
    }
    if (m_setup.subKind == kHallSubKind) {
        m_next = kStateHall;
    }
    // Takes this branch once: the flag is set in the script's own setup, so frames spent waiting
    // for the hall below do not mark the return again. m_next is a member for the same reason,
    // keeping the hall as target over those frames.
    if (!m_setup.hallReturned) {
        m_next                = kStateHall;
        m_setup.hallReturned  = true;
        m_view.MarkHallReturned();
    }
    // Only this sub-kind waits for the hall. A first return from another room goes to the hall as
    // soon as the fade is over.
    if (m_setup.subKind == kHallSubKind && !m_view.HallReady()) {
        return;  // the hall is not ready for the player yet
    }
    m_view.Request(m_next);
    // Marks the script as finished, so later calls of Step do nothing and the state is not
    // requested twice.
    m_step = PLAY_REVEAL_DONE;
}

void CPlayGiftReveal::Step(uint32_t now) {
    if (m_step == PLAY_REVEAL_DONE) {
        return;
    }
    if (m_kind == Kind::A) {
        StepA(now);
    } else {
        StepB(now);
    }
}

void CPlayGiftReveal::StepA(uint32_t now) {
    switch (m_step) {
    case 0:
        if (!m_countdown) {
            // The delay runs from m_start, the moment the reveal was built. m_countdown makes the
            // countdown start once, and the frames after that only poll it.
            if (now - m_start > kRevealDelay) {
                m_view.StartCountdown(0);
                m_countdown = true;
            }
            return;
        }
        if (!m_view.CountdownFinished()) {
            return;
        }
        for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
            const PlayGift* const gift = SentAt(slot);
            if (gift == nullptr) {
                continue;
            }
            // The sender's motion plays for a gift of any code, while the picture and the sound
            // need a known kind. The count passed on is the length of the whole sent list, not
            // that of the kind shown.
            Motion(slot, 64, -1, 15);
            const PlayGiftKind kind = PlayGiftKindOf(gift->code);
            if (kind != PlayGiftKind::None) {
                m_view.ShowSent(slot, kind,
                                static_cast<uint32_t>(m_setup.slots[slot].sent.size()));
                m_view.Sound(258);
            }
        }
        Next(1, now);
        return;
    case 1:
        if (!After(1300, now)) {
            return;
        }
        for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
            if (const PlayGift* const gift = SentAt(slot)) {
                m_view.ShowOpened(slot, PlayGiftKindOf(gift->code));
                m_view.Sound(262);
            }
        }
        // From here m_index walks the received gifts instead of the sent ones, so both the limit
        // and the index are set anew before step 2 reads them.
        m_length = LongestReceived();
        m_index  = 0;
        Next(2, now);
        return;
    case 2: {
        if (!Every(kTick, now)) {
            return;
        }
        const uint8_t local = m_setup.localSlot;
        // The local player may have fewer gifts than the longest list, or no dancer at all. The
        // ticks then pass without a picture until m_length is reached, which keeps the step
        // equally long for everyone.
        if (Dancing(local) && m_index < m_setup.slots[local].received.size()) {
            const auto&        got  = m_setup.slots[local].received;
            const PlayGiftKind kind = PlayGiftKindOf(got[m_index].code);
            // The count covers the gifts up to and including this one. For First, Second, First
            // the three ticks show 1, 1 and 2.
            m_view.ShowLocalGift(kind, m_index, CountGifts(got, kind, m_index + 1));
        }
        // Chocolates show all at once; every other kind walks through the gifts (roses too,
        // which would otherwise never reach the end).
        if (m_setup.festiveKind != 2) {
            ++m_index;
        }
        // Tested after the increment, so a longest list of 3 ends on the third tick, about 4500 ms
        // in. With no gifts at all the step still takes one tick before the totals come up.
        if (m_setup.festiveKind == 2 || m_index >= m_length) {
            ShowOthersTotals();
            Next(3, now);
        }
        return;
    }
    case 3:
        if (After(5000, now)) {
            EndPoses();
            Next(4, now);
        }
        return;
    case 4:
        if (After(5000, now)) {
            Leave(now);
        }
        return;
    case 5: FinishLeave(); return;
    default: return;
    }
}

uint8_t CPlayGiftReveal::ReceiverOf(uint8_t slot) const {
    const auto& sent = m_setup.slots[slot].sent;
    if (sent.empty()) {
        return PLAY_SEATS;
    }
    // Matches the receiver of the first sent gift by player name against the slots with a dancer;
    // the lowest matching slot wins. PLAY_SEATS stands for no receiver, either because nothing was
    // sent or because that player has no dancer.
    for (uint8_t i = 0; i < PLAY_SEATS; ++i) {
        if (Dancing(i) && m_setup.slots[i].name == sent.front().receiver) {
            return i;
        }
    }
    return PLAY_SEATS;
}

void CPlayGiftReveal::PlaceSide(bool male) {
    const uint8_t arrangement = male ? m_setup.maleArrangement : m_setup.femaleArrangement;
    for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
        if (!Dancing(slot) || m_setup.slots[slot].male != male) {
            continue;
        }
        // Places are handed out in slot order within one gender: females in slots 1 and 4 take
        // places 0 and 1. A dancer the arrangement has no place for stays where it is but still
        // uses up a number.
        if (const auto place = PlayArrangementPlace(arrangement, m_placeCounter)) {
            m_view.Place(slot, place->position, place->yaw);
        }
        // The walks get the place number before the other side sets off, since WalkToReceiver
        // relies on m_walks alone. The cap keeps the number inside its byte.
        m_walks.SetPlace(slot, static_cast<uint8_t>(std::min<uint32_t>(m_placeCounter, 255)));
        ++m_placeCounter;
    }
}

void CPlayGiftReveal::WalkToReceiver(uint8_t slot) {
    const bool male = m_setup.slots[slot].male;
    // One walk can return several moves, and each names its own slot, so the position goes to
    // move.slot and not to the slot passed in.
    for (const auto& move : m_walks.Walk(slot, ReceiverOf(slot), male, m_setup.malePair,
                                         m_setup.femalePair)) {
        m_view.Place(move.slot, move.place.position, move.place.yaw);
    }
}

void CPlayGiftReveal::PutBackOnStage() {
    for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
        if (!Dancing(slot)) {
            continue;
        }
        // Uses the position saved when the reveal began, because the dancer's current one has been
        // overwritten by PlaceSide and the walks.
        m_view.Place(slot, m_setup.slots[slot].stage, kFacingFront);
        m_walks.PutBack(slot);
        m_view.RestoreProp(slot);
    }
    m_walks.ClearPlaces();
    // The two halves of reveal B share this counter. Without the reset the males of the second
    // half would go on from the last female place instead of starting at 0.
    m_placeCounter = 0;
}

void CPlayGiftReveal::PlacePairs() {
    std::array<bool, PLAY_SEATS> present{}, male{};
    for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
        present[slot] = Dancing(slot);
        male[slot]    = m_setup.slots[slot].male;
    }
    const std::vector<uint8_t> pairs = m_walks.Pairs(present, male);
    const uint32_t             count = static_cast<uint32_t>(pairs.size() / 2);
    // The pair list is flat with two slots to a pair, so six entries are three pairs, the most
    // that get positions here.
    if (count == 0 || count > 3) {
        return;  // everyone keeps the pose of the end
    }
    std::array<bool, PLAY_SEATS> paired{};
    for (uint32_t k = 0; k < count; ++k) {
        const auto at = PlayPairPositions(count, k);
        for (uint32_t side = 0; side < 2 && at; ++side) {
            // Pair k takes entries 2k and 2k + 1: pair 1 is entries 2 and 3. Side 0 is stored as 1
            // and side 1 as 2, leaving 0 for a dancer in no pair, which is what PairSide reports.
            const uint8_t slot = pairs[2 * k + side];
            m_view.Place(slot, (*at)[side], kFacingPair);
            m_view.PlayMotion(slot, 86, static_cast<int32_t>(side));
            m_pairSide[slot] = static_cast<uint8_t>(side + 1);
            paired[slot]     = true;
        }
    }
    for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
        // Reached only when at least one pair was formed; the dancers left over then swap their
        // end pose for this motion.
        if (Dancing(slot) && !paired[slot]) {
            m_view.PlayMotion(slot, 36, 6);
        }
    }
}

void CPlayGiftReveal::StepB(uint32_t now) {
    switch (m_step) {
    case 0:
        if (!m_countdown) {
            if (now - m_start > kRevealDelay) {
                m_view.StartCountdown(0);
                m_countdown = true;
                // The females take their places when the countdown starts, so they are standing
                // there when the males walk to them after it. The flag set above keeps this to one
                // call.
                PlaceSide(false);
            }
            return;
        }
        if (!m_view.CountdownFinished()) {
            return;
        }
        for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
            if (SentAt(slot) == nullptr) {
                continue;
            }
            const PlayRevealSlot& s = m_setup.slots[slot];
            // A sender with a ceremony pose plays it in this half whatever its gender and does not
            // walk. Without one, males walk now and females wait for step 2, but the sound is
            // played for a sender of either kind.
            if (s.ceremonyPose != 255) {
                Motion(slot, 64, -1, 15);
            } else if (s.male) {
                m_view.TakeProp(slot, kMaleProp);
                WalkToReceiver(slot);
                m_view.PlayMotion(slot, 103, 0);
            }
            m_view.Sound(258);
        }
        Next(1, now);
        return;
    case 1:
        // The fade starts 1000 ms before the dancers are put back, and that is the length the
        // stage view gives it, so the jump back to the stage falls at the black end.
        if (!m_fade && After(2300, now)) {
            m_view.StartFade();
            m_fade = true;
        }
        if (After(3300, now)) {
            m_index = 0;
            PutBackOnStage();
            Next(2, now);
        }
        return;
    case 2:
        // m_fade is still set from step 1. The picture comes back only when the view reports the
        // fade finished, and clearing the flag keeps this from running again.
        if (m_fade && m_view.FadeFinished()) {
            m_view.EndFade();
            m_fade = false;
            m_view.StartCountdown(1);
        }
        // The males take their places before the females set off at 2900 ms. This block stands
        // first so that the order holds even when one long frame passes both times.
        if (!m_third && After(2300, now)) {
            m_view.StartCountdown(2);
            m_third = true;
            PlaceSide(true);
        }
        if (After(2900, now)) {
            for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
                if (SentAt(slot) == nullptr) {
                    continue;
                }
                const PlayRevealSlot& s = m_setup.slots[slot];
                if (!s.male && s.ceremonyPose == 255) {
                    m_view.TakeProp(slot, kFemaleProp);
                    WalkToReceiver(slot);
                    m_view.PlayMotion(slot, 103, 0);
                }
                m_view.Sound(262);
            }
            // The result ticks of step 4 run over the received gifts, so the length is taken here,
            // before step 3 lets them begin.
            m_length = LongestReceived();
            m_index  = 0;
            Next(3, now);
        }
        return;
    case 3:
        if (!m_fade && After(1300, now)) {
            m_view.StartFade();
            m_fade = true;
        }
        if (After(2300, now)) {
            m_index = 0;
            Next(4, now);
        }
        return;
    case 4: {
        if (!Every(kTick, now)) {
            return;
        }
        // Runs on each tick, but only the first one changes much: it takes the dancers back from
        // their walks, and later calls find the props already restored and the counter at 0.
        PutBackOnStage();
        const uint8_t local = m_setup.localSlot;
        if (Dancing(local) && m_index < m_setup.slots[local].received.size()) {
            const auto& got = m_setup.slots[local].received;
            m_view.Sound(260);
            // The index is that of the gift and the count, when given, is the whole list: two
            // gifts show senders 0 and 1, both with the count 2.
            m_view.ShowLocalSender(m_index, got[m_index].sender,
                                   m_setup.festiveKind == 3
                                       ? std::optional<uint32_t>(static_cast<uint32_t>(got.size()))
                                       : std::nullopt);
        }
        ++m_index;
        if (m_index >= m_length) {
            ShowOthersTotals();
            Next(5, now);
        }
        return;
    }
    case 5:
        // Ends the fade begun in step 3; m_fade stayed set through the ticks of step 4.
        if (m_fade && m_view.FadeFinished()) {
            m_view.EndFade();
            m_fade = false;
        }
        if (After(1000, now)) {
            for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
                if (Dancing(slot)) {
                    m_view.Place(slot, m_setup.loverStage ? kLoverStage[slot] : m_setup.slots[slot].stage,
                                 kFacingFront);
                }
            }
            // The order matters: stands first, then the end poses, then the pairs, because
            // PlacePairs overwrites both position and motion of the dancers it pairs. Called
            // earlier, its work would be undone.
            EndPoses();
            PlacePairs();
            Next(6, now);
        }
        return;
    case 6:
        if (After(5000, now)) {
            Leave(now);
        }
        return;
    case 7: FinishLeave(); return;
    default: return;
    }
}

// --- the play state's view: the dancers on its stage and the festive seat controls ----------

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlWindow.h"
#include "avatar/AvatarModel.h"
#include "avatar/Dancer.h"
#include "avatar/MotionLib.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Gifts.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "system/CameraMgr.h"
#include "system/PackFile.h"

namespace {

// The festive seat rows of the play screen's seat overlay.
constexpr size_t kRowGlow          = 1;  // + index
constexpr size_t kRowOpened        = 17;
constexpr size_t kRowSecondUpper   = 28, kRowSecondLower = 29;
constexpr size_t kRowFirstUpper    = 30, kRowFirstLower = 31;
constexpr size_t kRowSecondCount   = 32;  // + 1 for the lower place
constexpr size_t kRowFirstCount    = 34;
constexpr size_t kRowSenderLabel   = 11;  // + index
constexpr size_t kRowLocalSecond   = 18, kRowLocalFirst = 23;  // + index
constexpr size_t kRowLocalSecondN  = 36, kRowLocalFirstN = 41;  // + index
constexpr size_t kRevealRows       = 5;
constexpr uint32_t kCountdownMs    = 3000;
constexpr uint32_t kLeaveFadeMs    = 1000;
constexpr int32_t  kPropPart       = 4;

// A festive picture plays its animation once each time it comes up.
void ShowAnimated(Ctl2D::CCtlWindow* window) {
    playscreen::Show(window, true);
    // Windows that are not a picture are shown without a restart, since the cast then gives null.
    if (auto* const picture = dynamic_cast<Ctl2D::CCtlStatic*>(window)) {
        playscreen::Restart(picture->GetBackground());
    }
}

void ShowNumber(Ctl2D::CCtlWindow* window, uint32_t n) {
    if (auto* const number = dynamic_cast<Ctl2D::CCtlNumLabel*>(window)) {
        number->SetNumber(n);
    }
    playscreen::Show(window, true);
}

// Carries out the script's orders on live game objects. Dancer and Row give null for a slot or
// screen that is not there, so orders for a dancer that left during the reveal are dropped. It
// holds the session by reference and the screen by plain pointer, and both must outlive it.
class CStageRevealView final : public PlayRevealView {
public:
    CStageRevealView(CPlaySession& session, CPlayScreen* screen, std::function<uint32_t()> now,
                     std::function<void(int32_t)> request, std::function<void()> markHall,
                     uint8_t festiveKind, uint8_t local, const std::array<int32_t, PLAY_SEATS>& part4)
        : m_session(session), m_screen(screen), m_now(std::move(now)),
          m_request(std::move(request)), m_markHall(std::move(markHall)), m_festive(festiveKind),
          m_local(local), m_part4(part4) {}

    void PlayMotion(uint8_t slot, uint8_t category, int32_t index) override {
        CDancer* const dancer = Dancer(slot);
        if (dancer == nullptr || g_pMotionLib == nullptr) {
            return;
        }
        const bool male = dancer->gender != 0;
        dancer->PlayMotion(index < 0 ? g_pMotionLib->GetRandomMotion(category, male)
                                     : g_pMotionLib->GetMotion(category,
                                                               static_cast<uint32_t>(index), male));
    }
    void Place(uint8_t slot, const Vec3& position, float yaw) override {
        if (CDancer* const dancer = Dancer(slot)) {
            dancer->basePosition = position;
            dancer->yaw          = yaw;
            dancer->Update();
        }
    }
    // A prop the data has no mesh for leaves the dancer's own part as it is.
    void TakeProp(uint8_t slot, int32_t item) override {
        CDancer* const dancer = Dancer(slot);
        if (dancer == nullptr || dancer->GetModel() == nullptr) {
            return;
        }
        const CScopedPack pack("Datas\\avatar.bin");
        if (FindDressInfo(item).meshName.empty()) {
            MRV_LOG_INFO("the gift prop %d has no model; the dancer keeps its own", item);
            return;
        }
        dancer->GetModel()->SetPartByItem(kPropPart, item, true);
        // Set only after the part was really changed, so RestoreProp leaves alone a dancer that
        // kept its own item.
        m_propTaken[slot] = true;
    }
    void RestoreProp(uint8_t slot) override {
        CDancer* const dancer = Dancer(slot);
        if (dancer == nullptr || dancer->GetModel() == nullptr || !m_propTaken[slot]) {
            return;
        }
        const CScopedPack pack("Datas\\avatar.bin");
        dancer->GetModel()->SetPartByItem(kPropPart, m_part4[slot], true);
        m_propTaken[slot] = false;
    }
    void Sound(int32_t index) override {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlaySE(index, 0, 0);
        }
    }
    // The number of the countdown is ignored: starting any of them restarts the one shared clock.
    void StartCountdown(int32_t) override { m_countdown = m_now(); }
    bool CountdownFinished() override { return m_now() - m_countdown > kCountdownMs; }
    void StartFade() override {
        if (CDialogBase::UI() != nullptr) {
            CDialogBase::UI()->FadeOut(kLeaveFadeMs);
        }
    }
    bool FadeFinished() override {
        // Without a UI there is nothing to fade, and answering true keeps the script from waiting
        // forever.
        return CDialogBase::UI() == nullptr || CDialogBase::UI()->IsFadeDone();
    }
    void EndFade() override {
        if (CDialogBase::UI() != nullptr) {
            CDialogBase::UI()->StopFade();
        }
    }
    void BeginLeave() override {
        if (g_pCameraMgr != nullptr) {
            g_pCameraMgr->UseDefaultCamera();
        }
        StartFade();
        // Nothing on the screen takes a click while it goes black.
        if (CDialogBase::UI() != nullptr) {
            CDialogBase::UI()->EnableScreen(false);
            CDialogBase::UI()->EnableDialogLayer(false);
        }
    }
    bool HallReady() override { return m_session.hallReady; }
    void MarkHallReturned() override { m_markHall(); }
    void Request(int32_t state) override { m_request(state); }

    void ShowSent(uint8_t slot, PlayGiftKind kind, uint32_t count) override {
        const bool first = kind == PlayGiftKind::First;
        playscreen::Show(Row(first ? kRowFirstLower : kRowSecondLower, slot), true);
        // A sent gift uses the lower place for either kind, hence the + 1: First lands on row 35
        // and Second on row 33.
        ShowNumber(Row((first ? kRowFirstCount : kRowSecondCount) + 1, slot), count);
    }
    void ShowOpened(uint8_t slot, PlayGiftKind kind) override {
        ShowAnimated(Row(kRowOpened, slot));
        const bool  red  = m_festive == 1;
        const char* name = kind == PlayGiftKind::First ? (red ? "TransHongbao1" : "TransLove1")
                                                       : (red ? "TransHongbao2" : "TransLove2");
        if (m_screen != nullptr) {
            playscreen::Restart(m_screen->Effect(name));
        }
    }
    void ShowLocalGift(PlayGiftKind kind, uint32_t index, uint32_t count) override {
        // The overlay has five places for the local gifts. Further ones are not drawn, though the
        // script keeps ticking through them.
        if (index >= kRevealRows) {
            return;
        }
        const bool first = kind == PlayGiftKind::First;
        // The base row plus the index picks the place: a First gift at index 2 uses picture row 25
        // and number row 43.
        ShowAnimated(Row((first ? kRowLocalFirst : kRowLocalSecond) + index, m_local));
        ShowNumber(Row((first ? kRowLocalFirstN : kRowLocalSecondN) + index, m_local), count);
    }
    void ShowLocalSender(uint32_t index, const std::string& sender,
                         std::optional<uint32_t> count) override {
        if (index >= kRevealRows) {
            return;
        }
        // The chosen one's light: the glow of the index and the reveal picture over it.
        ShowAnimated(Row(kRowGlow + index, m_local));
        ShowAnimated(Row(kRowOpened, m_local));
        if (auto* const label =
                dynamic_cast<Ctl2D::CCtlLabel*>(Row(kRowSenderLabel + index, m_local))) {
            label->SetText(sender);
            label->Show(true);
        }
        if (count) {
            ShowNumber(Row(kRowLocalFirstN + index, m_local), *count);
        }
    }
    void ShowTotals(uint8_t slot, uint32_t first, uint32_t second) override {
        // Both kinds: the second above the first; one kind takes the lower place.
        if (second > 0) {
            // With 2 of the first and 3 of the second, the second goes to rows 28 and 32 and the
            // first to rows 31 and 35. With none of the first, the second moves down to rows 29
            // and 33.
            const bool upper = first > 0;
            playscreen::Show(Row(upper ? kRowSecondUpper : kRowSecondLower, slot), true);
            ShowNumber(Row(kRowSecondCount + (upper ? 0 : 1), slot), second);
        }
        if (first > 0) {
            playscreen::Show(Row(kRowFirstLower, slot), true);
            ShowNumber(Row(kRowFirstCount + 1, slot), first);
        }
    }
    void ShowCrow(uint8_t slot) override {
        if (m_screen == nullptr) {
            return;
        }
        playscreen::Show(m_screen->Control("WinWuya" + std::to_string(slot)), true);
        playscreen::Restart(m_screen->Effect("WuyaStart" + std::to_string(slot)));
    }

private:
    CDancer* Dancer(uint8_t slot) const {
        return slot < m_session.dancerCount ? m_session.slots[slot].get() : nullptr;
    }
    Ctl2D::CCtlWindow* Row(size_t row, uint8_t slot) const {
        return m_screen != nullptr && slot < PLAY_SEATS ? m_screen->SeatOverlay(row, slot) : nullptr;
    }

    CPlaySession&                m_session;
    CPlayScreen*                 m_screen;
    std::function<uint32_t()>    m_now;
 std::function<void(int32_t)> m_request;
    std::function<void()>        m_markHall;
    uint8_t                      m_festive  = 0;
    uint8_t                      m_local    = PLAY_NO_SLOT;
    uint32_t                     m_countdown = 0;
    std::array<int32_t, PLAY_SEATS> m_part4{};  // each slot's own item in the prop's part
    std::array<bool, PLAY_SEATS>    m_propTaken{};
};

}  // namespace

void CStateGameplay::StartGiftReveal(CPlayGiftReveal::Kind kind, PlayRevealSetup setup) {
    // The caller hands in the gifts, the festive kind and the arrangement numbers; the rest of the
    // setup is filled here from the session and the room.
    CPlaySession& s   = *m_session;
    setup.dancerCount = s.dancerCount;
    // The entry after the last seat holds the local player's slot.
    setup.localSlot   = s.seatSlot[PLAY_SEATS];
    setup.subKind     = m_room.bytes.subKind;
    setup.loverStage  = m_sel.gameKind == 2;
    setup.hallReturned = m_room.hallReturned;
    std::array<int32_t, PLAY_SEATS> part4{};
    for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
        const CDancer* const dancer = slot < s.dancerCount ? s.slots[slot].get() : nullptr;
        PlayRevealSlot&      r      = setup.slots[slot];
        r.present = dancer != nullptr;
        if (dancer == nullptr) {
            continue;
        }
        r.male  = dancer->gender != 0;
        r.name  = dancer->playerName;
        // Taken now, before the script moves anyone, because PutBackOnStage returns the dancers to
        // this point.
        r.stage = dancer->basePosition;
        const uint8_t seat = s.SeatOfDancer(dancer);
        // Room data is kept by seat, not by slot. A dancer without a seated player keeps 255, no
        // ceremony pose.
        if (seat < PLAY_SEATS && m_room.players[seat]) {
            r.ceremonyPose = PlayCeremonyPose(m_room.players[seat]->ceremonyPose);
            part4[slot]    = m_room.players[seat]->worn[kPropPart];
        }
    }
    // The view copies the festive kind and the local slot before setup is moved into the script
    // below. Its hall callback writes to the room, so a later reveal in the same room starts with
    // the return already made.
    m_revealView = std::make_unique<CStageRevealView>(
        s, m_screen.get(), [this] { return Now(); }, [this](int32_t state) { Request(state); },
        [this] { m_room.hallReturned = true; }, setup.festiveKind, setup.localSlot, part4);
    m_reveal = std::make_unique<CPlayGiftReveal>(kind, std::move(setup), *m_revealView, Now());
    (kind == CPlayGiftReveal::Kind::A ? s.giftRevealA : s.giftRevealB) = true;
}
