// The reports of the dance play state: move-up segments, dance groups and knock-outs, and the
// GAME OVER that follows when nobody is left dancing.

#include "avatar/Dancer.h"
#include "net/MsgIds.h"
#include "state/gameplay/StateGameplay_Rules.h"

namespace {

constexpr int32_t  kSoundLevelUp   = 199;
constexpr int32_t  kSoundGameOver  = 44;
constexpr uint32_t kGameOverStepMs = 300;
// The pass mark of a segment is the single-precision 0.8, so exactly four in five fails.
constexpr double kSegmentPassRatio = double(0.8f);

}  // namespace

float PlayHitRatio(const std::array<uint16_t, 4>& counts) {
    const uint32_t hits = uint32_t(counts[PLAY_PERFECT]) + counts[PLAY_COOL];
    const uint32_t all  = hits + counts[PLAY_BAD] + counts[PLAY_MISS];
    return all == 0 ? 1.0f : float(hits) / float(all);
}

float PlayDurationFactor(float ratio) {
    if (ratio == 1.0f) {
        return 1.0f;
    }
    return ratio < 0.9f ? 0.0f : 0.9f;
}

uint16_t CPlayRules::ReportId() const {
    return room.channelMode == 2 ? MSG_PLAY_REPORT_KEYMUSIC : MSG_PLAY_REPORT;
}

// --- move-up segments --------------------------------------------------------------------

void CPlayRules::OnSegmentEnd(int32_t segment, uint8_t grade) {
    if (spectator || dancer == nullptr) {
        return;
    }
    dancer->segmentPass = grade >= 3 ? 1 : 0;
    if (grade >= 3) {
        PlayCall(m_svc.segmentEffect);
    }
    if (grade == 5) {
        ++dancer->count;
    } else {
        dancer->count = 0;
    }
    SegmentReaction(grade);
    ++segmentCount;
    SendSegmentReport(segment, grade);
}

// A segment of five cheers the pet and the baby on by the note combo and, from ten on, by the
// segment combo: the two are apart, so a short note combo in a long run of segments gets both
// cheers, the low one first. Any other segment is a miss to them.
void CPlayRules::SegmentReaction(uint8_t grade) {
    const bool variant = player.petVariant != 0;
    if (grade != 5) {
        if (player.petKind != 0) {
            PlayCall(m_svc.petAction, uint8_t(variant ? 7 : 4), false, variant);
        }
        if (player.babyKind != 0) {
            PlayCall(m_svc.babyAction, uint8_t(4), false);
        }
        return;
    }
    const bool low  = noteCombo >= 3 && noteCombo < 10;
    const bool high = dancer->count >= 10;
    if (player.petKind != 0) {
        if (low) {
            PlayCall(m_svc.petAction, uint8_t(variant ? 0 : 6), !variant, variant);
        }
        if (high) {
            PlayCall(m_svc.petAction, uint8_t(variant ? 20 : 5), !variant, variant);
        }
    }
    if (player.babyKind != 0) {
        if (low) {
            PlayCall(m_svc.babyAction, uint8_t(1), true);
        }
        if (high) {
            PlayCall(m_svc.babyAction, uint8_t(3), true);
        }
    }
}

void CPlayRules::SendSegmentReport(int32_t segment, uint8_t grade) {
    if (resultOpen || spectator || dancer == nullptr || dancer->status != 0) {
        return;
    }
    const uint32_t hits  = uint32_t(counts[PLAY_PERFECT]) + counts[PLAY_COOL];
    const uint32_t all   = hits + counts[PLAY_BAD] + counts[PLAY_MISS];
    const double   ratio = all == 0 ? 1.0 : double(hits) / double(all);
    CMsg           msg(ReportId());
    PlayWrite<int32_t>(msg, segment);
    PlayWrite<uint32_t>(msg, ratio >= kSegmentPassRatio ? 1 : 0);
    for (uint16_t count : counts) {
        PlayWrite<uint16_t>(msg, count);
    }
    PlayWrite<int32_t>(msg, int32_t(dancer->count));
    PlayWrite<int32_t>(msg, dancer->gauge);
    PlayWrite<uint32_t>(msg, itemScore);
    PlayWrite<uint8_t>(msg, grade);
    if (Connected()) {
        Send(msg);
    }

    const uint8_t  levelBefore = dancer->GetGaugeLevel();
    const uint32_t misses      = uint32_t(counts[PLAY_BAD]) + counts[PLAY_MISS];
    if (dancer->gauge == dancer->gaugeThreshold[2] && misses > 0) {
        AddGauge(-100);
    } else {
        AddGauge(int32_t(hits) - 15 * int32_t(misses));
    }
    const uint8_t levelAfter = dancer->GetGaugeLevel();
    if (levelAfter > levelBefore) {
        PlayCall(m_svc.levelUpEffect, levelAfter);
        Sound(kSoundLevelUp);
    }
    if (room.keyMode == 3) {
        moveUpLevel = levelAfter;
    }
    counts = {};
}

// --- dance groups ------------------------------------------------------------------------

std::optional<float> CPlayRules::OnGroupEnd(uint32_t group, uint32_t count,
                                            float durationTwoAhead) {
    if (resultOpen) {
        return std::nullopt;
    }
    const float ratio = PlayHitRatio(counts);
    if (spectator || dancer == nullptr || dancer->status != 0) {
        return std::nullopt;
    }
    const bool fewLeft = group + 2 >= count;
    CMsg       msg(ReportId());
    PlayWrite<uint32_t>(msg, fewLeft ? count : group);
    PlayWrite<float>(msg, fewLeft ? 0.0f : durationTwoAhead * PlayDurationFactor(ratio));
    for (uint16_t value : counts) {
        PlayWrite<uint16_t>(msg, value);
    }
    PlayWrite<uint32_t>(msg, dancer->peak);
    PlayWrite<int32_t>(msg, dancer->life);
    PlayWrite<int32_t>(msg, int32_t(itemScore));
    if (Connected()) {
        Send(msg);
    }
    for (size_t i = 0; i < 4; ++i) {
        totals[i] += counts[i];
    }
    // The local dancer dances the group after this one by the ratio the others received for it.
    const float factor = group + 1 >= 2 ? PlayDurationFactor(lastRatio) : 1.0f;
    lastRatio          = ratio;
    counts             = {};
    return factor;
}

// --- knock-outs and GAME OVER ------------------------------------------------------------

// The lover variant reports no item score and no move-up field, sends whether or not the
// connection is up, and leaves the song totals alone.
void CPlayRules::SendKnockOutReport(bool lover) {
    CMsg msg(ReportId());
    PlayWrite<uint32_t>(msg, groupCount);
    PlayWrite<float>(msg, 0.0f);
    for (uint16_t value : counts) {
        PlayWrite<uint16_t>(msg, value);
    }
    PlayWrite<uint32_t>(msg, dancer != nullptr ? dancer->peak : 0);
    PlayWrite<int32_t>(msg, DANCER_LIFE_FLOOR);
    PlayWrite<int32_t>(msg, lover ? 0 : int32_t(itemScore));
    if (lover) {
        Send(msg);
        counts = {};
        return;
    }
    if (room.keyMode == 3) {
        PlayWrite<uint32_t>(msg, 0);
    }
    if (Connected()) {
        Send(msg);
    }
    for (size_t i = 0; i < 4; ++i) {
        totals[i] += counts[i];
    }
    counts = {};
    if (room.gameKind == 8) {
        PlayCall(m_svc.stopBubbles);
    }
}

void CPlayRules::SettleKnockOuts() {
    for (CDancer* slotDancer : dancers) {
        if (slotDancer != nullptr && (slotDancer->status == 1 || slotDancer->status == 2)) {
            slotDancer->status = 3;
        }
    }
}

void CPlayRules::CheckKnockOut() {
    KnockOuts(false);
}

void CPlayRules::CheckKnockOutLover() {
    KnockOuts(true);
}

// Lover rooms report without items and put a knocked-out dancer out at once, with nobody left
// to settle.
void CPlayRules::KnockOuts(bool lover) {
    if (!lover && room.subKind == 2 && !spectator && dancer != nullptr && dancer->IsDown()) {
        PlayCall(m_svc.hunterDown);
    }
    if (!spectator) {
        if (playerCount == 1 && dancer != nullptr && dancer->IsDown() && gameOverState == 0) {
            SendKnockOutReport(lover);
            knockOutState  = 1;
            gameOverState  = 1;
            dancer->status = 3;
        } else if (playerCount > 1 && knockOutState == 3 && gameOverState == 0) {
            gameOverState = 1;
        }
    }
    if (playerCount > 1 || spectator) {
        for (size_t slot = 0; slot < dancers.size(); ++slot) {
            CDancer* slotDancer = dancers[slot];
            if (slotDancer == nullptr || !slotDancer->IsDown() || slotDancer->status != 0) {
                continue;
            }
            if (!spectator && slot == ownSlot) {
                SendKnockOutReport(lover);
            }
            ++knockedOut;
            slotDancer->status = lover ? 3 : 1;
        }
        size_t out = 0;
        for (CDancer* slotDancer : dancers) {
            out += slotDancer != nullptr && slotDancer->status != 0 ? 1 : 0;
        }
        if (out != 0 && out == dancers.size() && !allDownHeld) {
            knockOutState = 3;
            if (spectator && gameOverState == 0) {
                gameOverState = 1;
            }
        }
    }
    GameOverStep();
    if (!lover && knockedOut > 0 && knockedOut < dancers.size()) {
        SettleKnockOuts();
    }
}

// Begins or steps the GAME OVER animation; true while it runs.
bool CPlayRules::GameOverStep() {
    const uint32_t now = Now();
    if (gameOverState == 1) {
        PlayCall(m_svc.stopNotes);
        gameOverState = 2;
        gameOverFrame = 0;
        PlayCall(m_svc.gameOver);
        Sound(kSoundGameOver);
        // Lover rooms step on this stamp too: the group timer's stamp would move the dance.
        gameOverStamp = now;
        // Without pictures there is no animation to run.
        if (overPictures == 0) {
            gameOverState = 3;
        }
    } else if (gameOverState == 2 && now - gameOverStamp >= kGameOverStepMs) {
        gameOverStamp = now;
        gameOverFrame = gameOverFrame % overPictures + 1;
        if (gameOverFrame == overPictures) {
            gameOverState = 3;
        }
    }
    return gameOverState == 2;
}

void CPlayRules::StepKnockOuts() {
    const uint8_t kind = room.gameKind;
    if (kind == 2) {
        CheckKnockOutLover();
    } else if (kind != 1 && kind != 7 && kind != 3 && kind != 4 && kind != 10) {
        CheckKnockOut();
    }
}
