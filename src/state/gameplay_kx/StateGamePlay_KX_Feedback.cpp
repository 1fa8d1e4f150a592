// The local player's feedback, at once and without waiting for the server's echo: the grade
// picture and its stars, the PERFECT combo, a sound per grade, the companion's reaction in the
// pet show, sparkles over the keys just typed and, at the two highest levels of the Crazy
// sub-modes, the crazy gauge, which a crazy move cashes in (4084, the gauge before it drains).
// An onlooker's client judges nothing and shows nothing here.

#include "state/gameplay_kx/StateGamePlay_KX.h"

#include <cstdio>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/ReplayRecorder.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "note/KXMode.h"
#include "note/KXModeVariants.h"
#include "platform/MrvMath.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "system/PackFile.h"
#include "world/EffectEmitter.h"

using namespace playscreen;

namespace {

// Turns one judgement into pictures, sounds and gauge movement. Both judgement handlers call
// ShowLocalGrade, which records the grade, restarts its effect chain and passes it on to
// ReactCompanion, ShowSparkles and FeedCrazyGauge as the mode allows; OnAnimationEnd runs the rest
// of the chain. A grade is an index from 0, the best, to 4, a miss, and this table must keep that
// order. In m_crazy, FeedCrazyGauge fills the gauge, OnCrazyMove flags it as cashed for
// StepCrazyPanel, and ResetCrazyGauge clears it with its pictures.
constexpr const char* kKxGradeWords[5]   = {"Perfect", "Great", "Cool", "Bad", "Miss"};
constexpr const char* kKxGaugeLetters[5] = {"gauge_font_y2", "gauge_font_z2", "gauge_font_a2",
                                            "gauge_font_r2", "gauge_font_c2"};
constexpr int32_t     kKxSparkleEffect   = 64;

// "Scale%sIn" with the grade's word for %s.
std::string KxWord(const std::string& pattern, const char* word) {
    // Only the first %s is replaced, and at + 2 skips its two characters: "Alpha%sStarIn" with
    // "Cool" gives "AlphaCoolStarIn". Without one the pattern comes back unchanged.
    const size_t at = pattern.find("%s");
    return at == std::string::npos ? pattern
                                   : pattern.substr(0, at) + word + pattern.substr(at + 2);
}

}  // namespace

void CStateGamePlay_KX::OnLocalJudgement(int32_t* grade, uint8_t* run, int32_t* move) {
    ShowLocalGrade(*grade, *run, *move, false);
}

// The pet flag selects the other recorder event and keeps the companion and the crazy gauge out of
// it.
void CStateGamePlay_KX::OnLocalPetJudgement(int32_t* grade, uint8_t* run, int32_t* move) {
    ShowLocalGrade(*grade, *run, *move, true);
}

void CStateGamePlay_KX::ShowLocalGrade(int32_t grade, uint8_t run, int32_t move, bool pet) {
    if (m_room.ownSeat >= KX_PLAYER_SEATS_N) {
        return;
    }
    // A grade outside 0 to 4 counts as a miss, so -1 and 7 both become 4; the table lookup below
    // needs this range.
    grade = grade >= 0 && grade < 5 ? grade : 4;
    // The move: its row on the board in the low byte, its key count in the next.
    const int32_t row   = move & 0xFF;
    // For a move of 0x0503 the row is 3 and the count is 5.
    const int32_t count = (move >> 8) & 0xFF;
    if (Recording()) {
        if (pet) {
            m_recorder->RecordBeatEvent34(SongMs(), m_room.ownSeat, grade, run,
                                          static_cast<uint8_t>(count), static_cast<uint8_t>(row));
        } else {
            m_recorder->RecordBeatEvent30(SongMs(), m_room.ownSeat, grade, run,
                                          static_cast<uint8_t>(count), static_cast<uint8_t>(row));
        }
    }
    for (const char* word : kKxGradeWords) {
        ShowNamed(KxWord("WinEft%s", word), false);
    }
    const char* const word = kKxGradeWords[grade];
    // Stop the grade's effects so that its picture starts from the beginning.
    for (const char* part : {"Scale%sIn", "Alpha%sOut", "Scale%sOut", "Alpha%sStarIn",
                             "Alpha%sStarOut", "Circ%sStar", "Scale%sStar"}) {
        StopFx(KxWord(part, word));
    }
    // Only PERFECT and GREAT have numbered stars. The other grades' star effects carry no number,
    // and the loop above has stopped them.
    const int32_t stars = grade == 0 ? 3 : grade == 1 ? 2 : 0;
    for (int32_t d = 0; d < stars; ++d) {
        for (const char* part : {"Alpha%sStarIn", "Alpha%sStarOut", "Circ%sStar", "Scale%sStar"}) {
            StopFx(KxWord(part, word) + std::to_string(d));
        }
    }
    // Only the first link starts here; OnAnimationEnd starts the following effects as each one
    // finishes and hides the window at the end.
    StartFx(KxWord("Scale%sIn", word));
    ShowNamed(KxWord("WinEft%s", word), true);
    if (grade == 0) {
        const KXCombo combo = KXComboOf(run);
        ShowNamed("WinCombo", combo.shown);
        // The digits are rewritten only when the combo reports a change. One digit uses NumCombo1,
        // two use NumCombo2 and NumCombo3, and the labels not in use are hidden.
        if (combo.shown && combo.change) {
            const auto digit = [this](const char* name, bool shown, int32_t value) {
                if (auto* const number = dynamic_cast<Ctl2D::CCtlNumLabel*>(Control(name))) {
                    number->SetNumber(static_cast<uint32_t>(value));
                }
                ShowNamed(name, shown);
            };
            digit("NumCombo1", combo.digits == 1, combo.first);
            digit("NumCombo2", combo.digits == 2, combo.first);
            digit("NumCombo3", combo.digits == 2, combo.second);
        }
    }
    // A replay shows the pictures; the companion and the gauge played their own events.
    if ((grade == 0 || grade == 4) && !pet && !KXPetMode(m_room.subMode) && !IsReplay()) {
        ReactCompanion(grade, run);
    }
    for (const int32_t sound : KXGradeSounds(grade, run)) {
        PlaySE(sound);
    }
    ShowSparkles(grade, move);
    if (!pet && !IsReplay() && m_rules &&
        (m_rules->GetLevel() == 10 || m_rules->GetLevel() == 11)) {
        FeedCrazyGauge(grade);
    }
}

// A carried pet comes first: the baby reacts only when the player carries no pet.
void CStateGamePlay_KX::ReactCompanion(int32_t grade, uint8_t run) {
    auto* const              show = dynamic_cast<Ctl2D::CCtlAvtShow*>(Control("PetShow"));
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (show == nullptr || local == nullptr) {
        return;
    }
    if (const CAvatarInfo* const pet = local->GetCarriedPet()) {
        const int32_t kind = static_cast<int32_t>(pet->kind);
        // A level 0 pet reacts to PERFECT runs and to a miss; at another level it reacts only to a
        // PERFECT run of 5 or more. A run of 5 meets both tests below, so motion 6 is sent and
        // then motion 5.
        if (pet->level == 0) {
            if (grade == 0 && run >= 2 && run <= 5) {
                show->SetPetMotion(6, kind, 1, 1);
            }
            if (grade == 0 && run >= 5) {
                show->SetPetMotion(5, kind, 1, 1);
            }
            if (grade == 4) {
                show->SetPetMotion(4, kind, 1, 0);
            }
        } else if (grade == 0 && run >= 5) {
            show->SetPetMotionEx(14, kind, 1, 0, pet->level);
        }
        return;
    }
    if (const CAvatarLook* const baby = local->GetBaby()) {
        // The pack is current for the motion calls only. The reset below must be reached on every
        // path, so put no return in between.
        SetCurrentPack("Datas\\Baby\\BabyMotion.bin");
        const int32_t kind = static_cast<int32_t>(baby->kind);
        if (grade == 0 && run >= 2 && run <= 5) {
            show->SetBabyMotion(1, kind, 1, 1);
        }
        if (grade == 0 && run >= 5) {
            show->SetBabyMotion(3, kind, 1, 1);
        }
        if (grade == 4) {
            show->SetBabyMotion(4, kind, 1, 0);
        }
        ResetCurrentPack();
    }
}

void CStateGamePlay_KX::ShowSparkles(int32_t grade, int32_t move) {
    // All emitters are reset first, since a move with fewer sparkles than the last could otherwise
    // leave some playing.
    for (auto& sparkle : m_hitSparkles) {
        if (sparkle) {
            sparkle->Reset();
        }
    }
    // Their own camera: screen pixels from the centre, y up.
    const Matrix view = MatrixLookAtLH(Vec3{0, 0, -1000}, Vec3{0, 0, 0}, Vec3{0, 1, 0});
    // The eye stands 1000 from the plane z = 0, inside the depth range of 100 to 10000. The
    // visible area runs from -400 to 400 in x and from -300 to 300 in y.
    const Matrix proj = MatrixOrthoLH(800, 600, 100, 10000);
    const std::vector<KXSparkle> at =
        KXSparkles(grade, (move >> 8) & 0xFF, move & 0xFF,
                   IsReplay() ? KX_SPARKLE_REPLAY_Y : KX_SPARKLE_LIVE_Y);
    for (size_t k = 0; k < at.size() && k < m_hitSparkles.size(); ++k) {
        if (!m_hitSparkles[k]) {
            m_hitSparkles[k] = std::make_unique<CEffectEmitter>();
        }
        CEffectEmitter& sparkle = *m_hitSparkles[k];
        sparkle.SetTransform(at[k].x, at[k].y, 0, 0, 0, 0, 60, 60, 60);
        sparkle.Create(kKxSparkleEffect, 2, 2, 1, view, proj, nullptr);
    }
}

void CStateGamePlay_KX::FeedCrazyGauge(int32_t grade) {
    // While the crazy mode's flag is up, a grade neither feeds the gauge nor touches its pictures.
    if (const auto* const crazy = dynamic_cast<const CKXModeCrazy*>(m_rules.get());
        crazy != nullptr && crazy->IsCrazyFlag()) {
        return;
    }
    ShowNamed("WinCrazyMoveMain", true);
    StopFx("AlphaCrazyMoveMain");
    auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(Control("gaugeline_y"));
    // Must come before Add, while the gauge still reads 0. The bar is set up for a new fill: a
    // miss starts it at 0 with step 0, another grade at 99 with step 1.
    if (m_crazy.GetGauge() == 0 && bar != nullptr) {
        bar->SetRange(0, 99);
        bar->SetFillMode(3);
        if (grade != 4) {
            bar->SetPos(99);
            bar->SetStep(1);
        } else {
            bar->SetPos(0);
            bar->SetStep(0);
        }
    }
    // Taken before Add, so that the test below can see a change.
    const int32_t stageBefore = m_crazy.GetStage();
    m_crazy.Add(grade);
    if (grade <= 2) {
        ShowNamed("gauge_lightning_b1", true);
    }
    const int32_t gauge = m_crazy.GetGauge();
    // From 6000 on the pictures are refreshed at every grade, even if the stage stands still.
    // Stage 3 hides the level pictures and their label; a lower stage shows only its own, so stage
    // 1 shows gauge_font_level_1.
    if (m_crazy.GetStage() != stageBefore || gauge >= 6000) {
        if (m_crazy.GetStage() == 3) {
            ShowNamed("gauge_font_level", false);
            for (int32_t d = 0; d < 3; ++d) {
                ShowNamed("gauge_font_level_" + std::to_string(d), false);
            }
        } else {
            for (int32_t d = 0; d < 3; ++d) {
                ShowNamed("gauge_font_level_" + std::to_string(d), d == m_crazy.GetStage());
            }
        }
    }
    if (gauge > 0 && bar != nullptr) {
        bar->GlideTo(CKXCrazyGauge::BarTarget(gauge));
    }
    if (auto* const small = dynamic_cast<Ctl2D::CCtlNumLabel*>(Control("bonus_small"))) {
        small->RollTo(gauge);
    }
    ShowGaugeLetters(CKXCrazyGauge::Letters(gauge));
}

void CStateGamePlay_KX::ShowGaugeLetters(int32_t count) {
    for (int32_t i = 0; i < 5; ++i) {
        ShowNamed(kKxGaugeLetters[i], i < count);
    }
}

// A missed move clears the gauge and sends nothing; another grade sends the gauge and starts the
// banner. Both outcomes are recorded first.
void CStateGamePlay_KX::OnCrazyMove(uint8_t*, int32_t* grade) {
    RecordBeat28(5, static_cast<uint8_t>(*grade & 0xFF));
    if (*grade == 4) {
        ResetCrazyGauge();
        return;
    }
    CMsg           msg(MSG_KX_CRAZY_MOVE);
    // The gauge is read but not cleared here, because StepCrazyPanel still has to show it as the
    // bonus.
    const uint32_t gauge = static_cast<uint32_t>(m_crazy.GetGauge());
    msg.WriteData(&gauge, sizeof(gauge));
    Send(msg, 0);
    for (const char* name : {"WinCrazyIn", "crazy", "WinMoveIn", "move"}) {
        ShowNamed(name, true);
    }
    for (const char* name : {"ScaleCrazyIn", "TransCrazyIn", "AlphaCrazyIn1", "ScaleMoveIn",
                             "TransMoveIn", "AlphaMoveIn1"}) {
        StartFx(name);
    }
    ShowNamed("gauge_bar_light", false);
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(Control("gaugeline_y"))) {
        bar->SetStep(-1);
        bar->SetFillMode(4);
        bar->GlideTo(0);
    }
    // StepCrazyPanel acts on this flag the next time it runs, then clears it.
    m_crazy.cashed = true;
    if (auto* const small = dynamic_cast<Ctl2D::CCtlNumLabel*>(Control("bonus_small"))) {
        small->RollTo(0);
    }
    PlaySE(226);
}

void CStateGamePlay_KX::OnCrazyGaugeReset(uint8_t* flag) {
    RecordBeat28(10, *flag);
    ResetCrazyGauge();
}

// Serves both a missed crazy move and the reset event. Bar and number are set at once, with no
// glide or roll. The panel's window stays hidden until FeedCrazyGauge shows it again.
void CStateGamePlay_KX::ResetCrazyGauge() {
    for (const char* name :
         {"bonus_large", "bouns_large_add", "gauge_bar_light", "WinCrazyMoveMain"}) {
        ShowNamed(name, false);
    }
    m_crazy.Reset();
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(Control("gaugeline_y"))) {
        bar->SetPos(0);
        bar->SetStep(0);
    }
    if (auto* const small = dynamic_cast<Ctl2D::CCtlNumLabel*>(Control("bonus_small"))) {
        small->SetNumber(0);
    }
    ShowGaugeLetters(0);
    for (int32_t d = 0; d < 3; ++d) {
        ShowNamed("gauge_font_level_" + std::to_string(d), d == 0);
    }
    ShowNamed("gauge_font_level", true);
    for (const char* name : {"gauge_font_crazy", "gauge_font_crazy_3", "gauge_lightning_b0",
                             "gauge_lightning_b1", "gauge_lightning_y0", "gauge_lightning_y1"}) {
        ShowNamed(name, false);
    }
    for (int32_t i = 0; i < 10; ++i) {
        StopFx("TransCrazyMove" + std::to_string(i));
    }
}
