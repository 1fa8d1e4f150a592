// Lover mode's frame in the play state: the couples placed on their stands, their heart frames
// built, lit and winked, and the front exchange's glide. The rules are in
// StateGameplay_LoverRules.cpp; here they meet the dancers, the billboards and the recorder.

#include <algorithm>

#include "avatar/Dancer.h"
#include "dialog/cohabit/PhotoFrameDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/ReplayRecorder.h"
#include "note/NewNote.h"
#include "note/NoteBoard.h"
#include "platform/MtRandom.h"
#include "state/gameplay/StateGameplay.h"
#include "system/CameraMgr.h"
#include "system/UIPicMgr.h"

namespace {

// Taken off the big heart's y to get the camera offset, so a heart at y 100 gives an offset y of
// 40.
constexpr float CAMERA_BELOW_HEART = 60.0f;

}  // namespace

// Null for an index out of range as well as for a heart that is not built, so callers must test
// the result. Hearts count 0 to 41 within a couple slot.
const CBillboardAnim* CStateGameplay::GetHeart(uint32_t couple, uint32_t heart) const {
    return couple < PLAY_LOVER_COUPLES && heart < PLAY_LOVER_HEARTS
               ? m_heartDisplays[couple].hearts[heart].get()
               : nullptr;
}

const CBillboardAnim* CStateGameplay::GetBigHeart(uint32_t couple) const {
    return couple < PLAY_LOVER_COUPLES ? m_heartDisplays[couple].big.get() : nullptr;
}

// One frame of the mode. The ordinary step comes first because it can change the phase, which each
// test below then reads afresh through the session reference.
void CStateGameplay::StepLover() {
    CPlaySession& s = *m_session;
    // Loading, the start, the chart, the song's end and the result run as in the ordinary kinds.
    StepNormalPlay();
    if (s.phase == PLAY_PHASE_OVER) {
        HidePetShowForEnd();  // the song is over: the replay plays behind the results
    }
    // A failed plan stops here every frame, so such a game gets only the ordinary step. A playing
    // replay also keeps the live couples from being updated.
    if (m_loverFailed || s.phase < PLAY_PHASE_WAIT_START || s.phase == PLAY_PHASE_LEAVING ||
        s.replayPlaying) {
        return;
    }
    // Tested as at or past the intro, not equal to it, so a frame that jumps beyond that phase
    // still starts the intro.
    if (s.phase >= PLAY_PHASE_INTRO && !m_introStarted) {
        StartLoverIntro();
    }
    if (m_photoFrame) {
        m_photoFrame->Run();
    }
    // A gift reveal after the song holds the couples where they are until it has run.
    const bool reveal = s.giftRevealA || s.giftRevealB;
    if (!reveal) {
        StepLoverSongEnd();
    }
    // Runs even during a gift reveal. Its step is read right after, so a test that begins in this
    // call already keeps the couples from updating in the same frame.
    StepLoveTest();
    if (m_loveStep != 0 || m_result) {
        // The couples stand one at a time at centre stage, under the stage camera; their heart
        // frames go on beating over the stands.
        if (!reveal) {
            AnimateHearts();
        }
        return;
    }
    // Must come before AnimateHearts: ShowHearts, called from here, puts winked hearts back on the
    // plain frame, and in the other order it would wipe the highlight just set.
    UpdateCouples();
    if (reveal) {
        return;
    }
    AnimateHearts();
    // The camera follows the local couple's heart; a spectator's stays.
    const uint8_t own   = m_room.ownSeat;
    const auto&   seats = m_lover.Seats();
    // Both partners of couple slot c sit at 2c and 2c + 1, so i / 2 finds their shared heart:
    // entries 4 and 5 give slot 2. Without a dancer at the own seat the loop never runs.
    for (size_t i = 0; s.DancerAtSeat(own) != nullptr && i < seats.size(); ++i) {
        const CBillboardAnim* const heart = m_heartDisplays[i / 2].big.get();
        if (seats[i] == own && heart != nullptr && heart->GetPosition() != nullptr) {
            if (g_pCameraMgr != nullptr) {
                // A copy, so lowering y moves the camera and not the heart.
                Vec3 at = *heart->GetPosition();
                at.y -= CAMERA_BELOW_HEART;
                g_pCameraMgr->m_offset = at;
            }
            break;
        }
    }
}

// Plans the couples from the seats, places each seat's live and replay dancer alike, then hands
// the seat order to m_lover and builds the hearts. The session's slots and replays and the room's
// teams and genders must be filled in before the call.
void CStateGameplay::CreateLoverDancers() {
    CPlaySession&                         s = *m_session;
    std::array<PlayLoverSeat, PLAY_SEATS> seats{};
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        seats[seat] = {s.seatSlot[seat] != PLAY_NO_SLOT, m_room.teams[seat],
                       m_room.genders[seat] != 0};
    }
    const PlayLoverCouples plan = PlanLoverCouples(s.dancerCount, seats);
    m_loverFailed               = plan.failed;
    const auto entrySeats       = plan.SeatsOfEntries();
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (s.seatSlot[seat] == PLAY_NO_SLOT)
            continue;
        const std::optional<PlayLoverStand>& stand = plan.stands[seat];
        const auto entry = std::find(entrySeats.begin(), entrySeats.end(), seat);
        for (CDancer* const d : {s.DancerAtSeat(seat), s.replays[seat].get()}) {
            if (d == nullptr)
                continue;
            // A dancer the couples leave out stands at the origin.
            d->basePosition = stand ? stand->position : Vec3{};
            d->secondStand  = d->basePosition;
            if (stand) {
                // Only z differs between the two points: a stand at z 50 has its second point at z
                // 40.
                d->secondStand.z -= PLAY_LOVER_STAND_BEHIND;
                d->yaw = stand->facing;
            }
            if (entry != entrySeats.end()) {
                d->teamIndex = uint8_t((entry - entrySeats.begin()) / 2);  // its couple slot
            }
        }
    }
    m_lover.Reset(entrySeats, plan.couples);
    // Kept apart from m_lover, whose own seat order changes with each front exchange.
    m_loverStartSeats             = entrySeats;
    // The hook captures this state, so it must not be called once the state is gone.
    s.hooks.refreshLoverRankPanel = [this] { UpdateLoverRankPanel(); };

    // The loop below builds only plan.couples slots, so a slot left from an earlier, larger plan
    // would stay if everything were not dropped first.
    DestroyHearts();
    m_winkFrames.clear();
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetAnim("Hearts\\small_heart_wink.an", &m_winkFrames);
    }
    const uint32_t now = Now();
    for (uint8_t c = 0; c < plan.couples; ++c) {
        // The optional is read without a test, so plan.couples must stay within the slots that
        // have a heart position.
        m_heartDisplays[c].Build(*PlayLoverBigHeart(c));
        const uint32_t draw = m_random ? m_random() : GetMtRandom().Next();
        // Bit 17 of the draw, counted from 0, picks the mode: 0x20000 gives 1, a blink, and
        // 0x1FFFF gives 0, a chase.
        m_winks[c]          = std::make_unique<CHeartWink>(now, (draw >> 17) % 2);
    }
}

// Gathers scores, teams, input devices and couples by dancer slot, ranks them, then either falls
// back to the ordinary panel or fills rows by rank and hands them to the draw hook.
void CStateGameplay::UpdateLoverRankPanel() {
    CPlaySession&                   s = *m_session;
    std::array<uint8_t, PLAY_SEATS> seatOf;
    // Turns seatSlot round, from slot to seat. A slot no seat holds keeps PLAY_NO_SLOT and gets
    // input device 0 below.
    seatOf.fill(PLAY_NO_SLOT);
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (s.seatSlot[seat] < PLAY_SEATS) {
            seatOf[s.seatSlot[seat]] = seat;
        }
    }
    PlayLoverRankInput in;
    for (uint8_t slot = 0; slot < s.dancerCount && slot < PLAY_SEATS; ++slot) {
        const CDancer* const dancer = s.slots[slot].get();
        if (dancer == nullptr) {
            continue;
        }
        in.scores[slot]                 = dancer->score;
        in.teams[slot]                  = dancer->team;
        const CPlayerInfo* const player = seatOf[slot] < PLAY_SEATS ? m_room.players[seatOf[slot]].get()
                                                                    : nullptr;
        in.inputs[slot] = player != nullptr ? player->inputDevice : 0;
    }
    // The couples are kept by seat; the panel ranks their dancer slots.
    const std::array<uint8_t, PLAY_SEATS>& couples = m_lover.Seats();
    for (size_t i = 0; i < couples.size(); ++i) {
        in.couples[i] = couples[i] < PLAY_SEATS ? s.seatSlot[couples[i]] : PLAY_NO_SLOT;
    }
    in.teamMode          = m_loverPairs ? 1 : m_room.teamLayout;
    // The last result is passed back in as the starting state, so it must first take over the
    // session's current ranking.
    m_loverRanks.ranking = s.ranking;
    m_loverRanks         = PlayLoverRanking(in, m_loverRanks);
    if (m_loverRanks.ordinary) {
        // Stays set from here on, so later calls rank with team mode 1 whatever the room's layout.
        m_loverPairs       = true;
        s.ranking.teamMode = 1;
        s.UpdateRanking();
        PlayCall(s.hooks.refreshRankPanel);
        return;
    }
    s.ranking = m_loverRanks.ranking;
    PlayRankPanel panel;
    panel.draw.fill(PlayRankRowDraw::Empty);
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const uint8_t slot = s.seatSlot[seat];
        if (!s.seatPlayers[seat] || slot >= PLAY_SEATS || !s.slots[slot] ||
            s.ranking.slotRanks[slot] >= PLAY_SEATS) {
            continue;
        }
        // The zero-based rank is the row. Should two slots share a rank, the higher seat
        // overwrites the lower one's row.
        const uint8_t row = s.ranking.slotRanks[slot];
        panel.draw[row]   = PlayRankRowDraw::Fill;
        panel.rows[row]   = {seat, s.slots[slot]->score, seat == m_room.ownSeat};
    }
    // The entry after the last room seat holds the local player's own dancer slot.
    const uint8_t own = s.seatSlot[PLAY_SEATS];
    if (!s.rules.spectator && own < PLAY_SEATS && s.slots[own]) {
        uint32_t rank = s.ranking.slotRanks[own];
        if (m_room.teamLayout == 0) {
            panel.own = PlayOwnRank{rank + 1, s.dancerCount};
        } else {
            // Counts the featured leaders and takes the rank of the one on the own team: two
            // leaders with the own team at rank 0 show as 1 of 2. With no match the dancer's own
            // slot rank stays.
            uint32_t teams = 0;
            for (size_t k = 0; k < m_loverRanks.featured.size(); ++k) {
                const uint8_t leader = m_loverRanks.featured[k];
                if (leader == PLAY_NO_SLOT) {
                    continue;
                }
                ++teams;
                if (s.slots[leader] && s.slots[leader]->team == s.slots[own]->team) {
                    rank = s.ranking.teamRanks[k];
                }
            }
            panel.own = PlayOwnRank{rank + 1, teams};
        }
    }
    PlayCall(s.hooks.drawRankPanel, panel);
}

// A frame either glides or updates the hearts, never both. While a glide runs, no shares are
// counted, no events recorded and no new exchange can start.
void CStateGameplay::UpdateCouples() {
    CPlaySession&  s   = *m_session;
    const uint32_t now = Now();
    if (m_lover.Moving()) {
        const CPlayLoverHearts::Glide& g    = m_lover.GetGlide();
        const bool                     done = m_lover.GlideDone(now);
        for (size_t i = 0; i < g.seats.size(); ++i) {
            CDancer* const d = s.DancerAtSeat(g.seats[i]);
            if (d != nullptr) {
                // A tenth of the remaining way each frame never arrives: 100 away becomes 90, then
                // 81. The last frame therefore sets the target outright.
                d->basePosition =
                    done ? g.targets[i] : PlayLoverGlideStep(d->basePosition, g.targets[i]);
            }
        }
        for (size_t i = 0; i < g.couples.size(); ++i) {
            CBillboardAnim* const heart = m_heartDisplays[g.couples[i]].big.get();
            if (heart != nullptr && heart->GetPosition() != nullptr) {
                heart->SetPosition(
                    done ? g.heartTargets[i]
                         : PlayLoverGlideStep(*heart->GetPosition(), g.heartTargets[i]));
            }
        }
        if (done) {
            m_lover.EndGlide();
        }
        return;
    }
    std::array<PlayLoverPartner, PLAY_SEATS> partners{};
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (const CDancer* const d = s.DancerAtSeat(seat)) {
            // Seats without a dancer keep the default partner, which is not present and adds
            // nothing to the couple's score.
            partners[seat] = {true, d->perfect, d->life, d->status != 0};
        }
    }
    std::array<bool, PLAY_LOVER_COUPLES> hasHeart{};
    for (uint32_t c = 0; c < PLAY_LOVER_COUPLES; ++c) {
        hasHeart[c] = m_heartDisplays[c].big != nullptr;
    }
    const uint32_t notes = LoverNotes();
    CPlayLoverHearts::Frame& f = m_loverFrame;
    m_lover.Update(now, notes, partners, hasHeart, f);
    if (f.exchangedWith) {
        const uint8_t L = *f.exchangedWith;
        // The lit counts already follow the new slot order, so the swap must precede ShowHearts.
        // The winked mask has to travel with its billboards, or the wrong hearts would be put back
        // to the plain frame.
        std::swap(m_heartDisplays[0], m_heartDisplays[L]);
        std::swap(m_winks[0], m_winks[L]);
        std::swap(m_winked[0], m_winked[L]);
    }
    if (m_recorder && !s.rules.spectator) {
        // Event times count from the start of play: now 5000 with a start of 2000 records 3000.
        const uint32_t time = now - s.playStart;
        for (size_t i = 0; i < f.eventCount; ++i) {
            const PlayLoverEvent& e = f.events[i];
            m_recorder->RecordEvent(time, e.seat, e.kind, ReplayFloatBits(e.target.x),
                                    ReplayFloatBits(e.target.y), ReplayFloatBits(e.target.z), -1);
        }
    }
    for (uint32_t c = 0; c < PLAY_LOVER_COUPLES; ++c) {
        ShowHearts(c, f.litA[c], f.litB[c], f.base[c], f.middle[c]);
    }
}

// Shows the first litA and litB hearts of each side, undoes the last wink's frames, then tells the
// wink how far it may run.
void CStateGameplay::ShowHearts(uint32_t c, uint32_t litA, uint32_t litB, bool base, bool middle) {
    if (c >= PLAY_LOVER_COUPLES || !m_heartDisplays[c].big) {
        return;
    }
    auto& hearts = m_heartDisplays[c].hearts;
    for (uint32_t j = 0; j < PLAY_LOVER_HEARTS; ++j) {
        if (!hearts[j])
            continue;
        // With litA 3 and litB 2, hearts 1 to 3 and 21 to 22 show; base and middle follow their
        // own flags.
        const bool shown = j == 0                   ? base
                           : j == PLAY_LOVER_MIDDLE ? middle
                           : j <= PLAY_LOVER_SIDE   ? j <= litA
                                                    : j - PLAY_LOVER_SIDE <= litB;
        hearts[j]->SetVisible(shown);
        // A heart the wink lit goes back to the plain heart.
        if ((m_winked[c] >> j & 1) != 0 && !m_winkFrames.empty()) {
            hearts[j]->SetFrame(m_winkFrames[0]);
        }
    }
    // Cleared only after the loop has used it, so the next AnimateHearts starts a new record.
    m_winked[c] = 0;
    if (!m_winks[c]) {
        return;
    }
    const std::array<uint32_t, 2> lit{litA, litB};
    for (uint32_t side = 0; side < 2; ++side) {
        const auto limit = PlayLoverWinkLimit(lit[side], [&](uint32_t j) {
            // Side B starts 20 further on, so its heart 2 is heart 22 of the couple.
            const CBillboardAnim* const heart = hearts[side * PLAY_LOVER_SIDE + j].get();
            return heart != nullptr && heart->GetFrameCount() > 1 &&
                   size_t(heart->GetFrameIndex()) < heart->GetFrameCount();
        });
        // With every lit heart at rest there is no new limit and the wink keeps its old one. With
        // 5 lit and heart 4 the first still playing, the limit becomes 5.
        if (limit) {
            m_winks[c]->SetLimit(side, *limit);
        }
    }
}

// Puts each built frame back on its slot's stand with all small hearts hidden and on the plain
// frame.
void CStateGameplay::ResetHeartsForReplay() {
    for (uint32_t c = 0; c < PLAY_LOVER_COUPLES; ++c) {
        CHeartDisplay& display = m_heartDisplays[c];
        if (!display.Built())
            continue;
        display.big->SetVisible(true);
        if (const std::optional<Vec3> stand = PlayLoverBigHeart(c)) {
            display.big->SetPosition(*stand);
        }
        ShowHearts(c, 0, 0, false, false);
    }
    // Clears the kept counts too, so they agree with the hidden billboards.
    m_lover.ClearHearts();
}

// Marks the current wink hearts before advancing the wink, so the first position is shown too. The
// frame and its hearts are animated in separate calls around that.
void CStateGameplay::AnimateHearts() {
    const uint32_t now = Now();
    for (uint32_t c = 0; c < PLAY_LOVER_COUPLES; ++c) {
        CHeartDisplay& display = m_heartDisplays[c];
        if (!display.Built())
            continue;
        display.AnimateFrame();
        auto& hearts = display.hearts;
        if (m_winks[c] && m_winkFrames.size() > 1) {
            m_winks[c]->Highlight([&](uint32_t j) {
                if (j < PLAY_LOVER_HEARTS && hearts[j]) {
                    hearts[j]->SetFrame(m_winkFrames[1]);
                    // One bit per heart, remembered for ShowHearts to undo. Heart 41 needs bit 41,
                    // hence the 64-bit one before the shift.
                    m_winked[c] |= uint64_t(1) << j;
                }
            });
        }
        if (m_winks[c]) {
            m_winks[c]->Advance(now);
        }
        display.AnimateHearts();
    }
}

// The masks go with the billboards, since a leftover bit would make ShowHearts reset the frame of
// a newly built heart. Calling it on empty slots does no harm to the winks or masks.
void CStateGameplay::DestroyHearts() {
    for (uint32_t c = 0; c < PLAY_LOVER_COUPLES; ++c) {
        m_heartDisplays[c].Destroy();
        m_winks[c].reset();
        m_winked[c] = 0;
    }
}
