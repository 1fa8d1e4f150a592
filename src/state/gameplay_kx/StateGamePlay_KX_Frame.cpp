// The beat-battle play state's frame: the play phases (0 loaded, 2 ready sent, 3 the count-in
// on the server's start time, 4 the song started, 5 playing), the song clock, the intro, the
// crazy gauge panel's timers, the recorder's set-up and the chains of the interface's effects.
// The start time is on the server's clock and the song starts a fixed delay after it, however
// late the 4028 came: a start already past shows the logo at once and starts the song on time.

#include "state/gameplay_kx/StateGamePlay_KX.h"

#include "avatar/AvatarModel.h"
#include "avatar/KXDancer.h"

#include <cstdio>
#include <cstring>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "dialog/IUIHost.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "note/KXMode.h"
#include "platform/LogMgr.h"
#include "platform/MtRandom.h"
#include "sound/SoundMgr.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "world/StageScene.h"

using Ctl2D::CCtlEventSink;
using namespace playscreen;

namespace {

// Advances the play state once a frame and links the interface's effects into chains. MainStep
// runs the timed parts and then acts on m_playPhase: EnterPlay prepares dancers and recorder,
// StepCountIn leads to StartSong, and the frame after that enters phase 5, where dances, the end
// check and the result dialog run. Render3D steps the rules after drawing the stage.
// StepCrazyPanel is driven from outside by one-shot flags in m_crazy and by m_crazyTime, where 0
// means off. The effect chains depend on names alone, so a name built here must match the
// interface's.
std::string KxIndexed(const char* name, int32_t i) {
    return std::string(name) + std::to_string(i);
}

}  // namespace

void CStateGamePlay_KX::MainStep() {
    if (m_giftRunning) {
        StepGiftDisplay();
    }
    if (m_playPhase <= 2) {
        DrawLoading();
    }
    // Nothing below runs until the poll returns 0. The gift display and the loading picture stand
    // above it and so keep going meanwhile.
    if (PollModeLoading() != 0) {
        return;
    }
    StepLeaveFade();
    if (KXCrazyMode(m_room.subMode)) {
        StepCrazyPanel();
    }
    StepSongClock();
    StepIntro();
    if (m_stage) {
        m_stage->Update();
    }
    UpdateStagePositions();
    StepExpressions();
    if (m_playPhase == 0) {
        EnterPlay();
        return;
    }
    if (m_playPhase == 3) {
        StepCountIn(NormalNow());
        return;
    }
    // Phase 4 lasts from StartSong to the next frame, which moves to 5 and goes straight on into
    // its work.
    if (m_playPhase == 4) {
        m_playPhase = 5;
    }
    if (m_playPhase == 5) {
        if (m_chatBound && g_pChatSysMgr != nullptr) {
            g_pChatSysMgr->Update();
        }
        if (m_rules) {
            // Only a change is recorded, as 1 for shown and 0 for hidden. The last value is kept
            // even when nothing is being recorded, so a switch is not reported again on later
            // frames.
            const uint8_t shown = m_rules->IsMovesShown() ? 1 : 0;
            if (shown != m_lastMovesShown) {
                m_lastMovesShown = shown;
                if (Recording()) {
                    m_recorder->RecordBeatEvent28(SongMs(), m_room.ownSeat, 0, shown);
                }
            }
        }
        ShrinkSmallDancers();
        DispatchPendingDances();
        if (m_room.subMode == 9) {
            CompareTeamBars();
        }
        // A score bonus's flash gives the team rings back after 350 ms.
        if (m_bonusFlashOn != 0 && Now() - m_bonusFlashTime >= 350) {
            for (const uint32_t position : m_bonusFlashSeats) {
                if (CKXDancer* const dancer = GetDancer(position)) {
                    dancer->HideHitEffect();
                    dancer->ShowHitEffect();
                }
            }
            m_bonusFlashOn = 0;
        }
        for (const auto& dancer : m_dancers) {
            if (dancer) {
                dancer->UpdateHandTrail();
            }
        }
        // The end check is held back while the gift display runs, which StepGiftDisplay advances
        // at the top of the frame.
        if (!m_giftRunning) {
            UpdateGameEnd();
        }
        StepResultDialog();
    }
}

void CStateGamePlay_KX::ShrinkSmallDancers() {
    // The finale's pair is drawn at full size from its start on, and so is everyone after it.
    if (m_finalePlayed) {
        // The half scale is set again on every frame of phase 5, so without this return a dancer
        // put at full size would shrink again on the next frame.
        return;
    }
    for (const auto& dancer : m_dancers) {
        const CPlayerInfo* const player = dancer != nullptr ? SeatPlayer(dancer->seat) : nullptr;
        if (player != nullptr && player->smallSizeMark != 0 && dancer->GetModel() != nullptr) {
            dancer->GetModel()->SetScale(0.5f, 0.5f, 0.5f);
        }
    }
}

void CStateGamePlay_KX::Render3D() {
    // A joinable thread is still loading the mode or has not been joined yet, so the stage and the
    // rules are left alone until then.
    if (m_modeThread.joinable() || !m_stageAttached) {
        return;
    }
    if (m_stage) {
        m_stage->Render();
    }
    if (m_rules) {
        // The rules advance in the draw pass, after the stage, and not in MainStep.
        m_rules->Update();
    }
}

void CStateGamePlay_KX::EnterPlay() {
    const int32_t players = g_pRoomData != nullptr ? g_pRoomData->GetPlayerCount() : m_room.players;
    if (players == 0) {
        // Everyone left while the song loaded.
        m_playPhase = 7;
        // Phase 7 is already set, so MainStep does not come back to EnterPlay on the next frame.
        LeaveTo(16);
        return;
    }
    m_room.players = players;
    LoadAvatars();
    // StartSong measures from this moment to give the recorder its time base.
    m_songStartTime = Now();

    m_recorder = std::make_unique<CReplayRecorder>();
    m_recorder->Reset();
    m_recorder->StartRecording();
    KXGameInfo info;
    info.random      = m_hooks.random ? m_hooks.random() : GetMtRandom().Next();
    info.scene       = static_cast<uint32_t>(m_room.scene);
    info.players     = static_cast<uint32_t>(players);
    info.music       = static_cast<uint32_t>(m_room.music);
    info.ownSeat     = m_room.ownSeat;
    info.subMode     = m_room.subMode;
    info.teamLayout  = m_room.teamLayout;
    info.date        = PlayGameDateNow();
    info.seed        = m_room.seed;
    info.familySeats = m_room.familySeats;
    // The block is kept in m_gameInfo because StartSong writes the music start time into it and
    // passes it on again.
    m_gameInfo       = BuildKXGameInfo(info);
    m_recorder->SetGameInfo(m_gameInfo.data(), m_gameInfo.size());
    m_recorder->SetRoundMusic(0, m_room.music);
    if (g_pRoomData != nullptr) {
        for (int32_t seat = 0; seat < static_cast<int32_t>(KX_PLAYER_SEATS_N); ++seat) {
            if (const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat)) {
                m_recorder->AddPlayer(*player, seat, nullptr);
            }
        }
    }
    ReportReady();
}

void CStateGamePlay_KX::StepCountIn(uint32_t normalNow) {
    // The window's own flag decides when the window exists. Without it m_logoShown takes its
    // place, so that the count-in still knows the logo step has been done.
    const bool logoShown =
        Control("WinLogo") != nullptr ? Control("WinLogo")->IsShownFlag() : m_logoShown;
    switch (KXCountInStep(normalNow, m_startTime, KXStartDelay(m_room.subMode), logoShown)) {
        case KXCountIn::Wait:
        case KXCountIn::Hold:
            return;
        case KXCountIn::ShowLogo:
            StartFx("ScaleLogoIn");
            ShowNamed("WinLogo", true);
            m_logoShown = true;
            if (Recording()) {
                // Key event 26 brackets the logo: 1 when it appears, and 0 from StartSong when it
                // begins to leave.
                m_recorder->RecordKeyEvent(GetElapsedMs(), m_room.ownSeat, 26, 1);
            }
            return;
        case KXCountIn::StartSong:
            StartSong();
            return;
    }
}

void CStateGamePlay_KX::StartSong() {
    StartFx("ScaleLogoOut");
    StartFx("AlphaLogoOut");
    if (Recording()) {
        m_recorder->RecordKeyEvent(GetElapsedMs(), m_room.ownSeat, 26, 0);
    }
    // Seats from KX_PLAYER_SEATS_N up are onlookers. They get no companion show, and for them the
    // music starts with the rules set to stopped.
    const bool spectator = m_room.ownSeat >= KX_PLAYER_SEATS_N;
    if (!KXPetMode(m_room.subMode)) {
        SendCompanionsOff();
        const CPlayerInfo* const local = LocalPlayerRecord();
        if (!spectator && local != nullptr &&
            (local->GetCarriedPet() != nullptr || local->GetBaby() != nullptr)) {
            PlaySE(142);
            ShowNamed("PetShow", true);
        }
    }
    if (m_rules) {
        // StartMusic must come before the block is patched below, because the start time is read
        // back from the rules.
        m_rules->StartMusic(m_room.music);
        m_rules->SetStopped(spectator);
    }
    if (m_recorder) {
        m_recorder->SetTimeBase(Now() - m_songStartTime);
        // The block's music start time is known only now.
        const uint32_t start = m_rules ? m_rules->GetMusicStartTime() : 0;
        // Four bytes are written at offset 140, so the block must be at least 144 bytes long. It
        // is then passed to the recorder a second time.
        std::memcpy(m_gameInfo.data() + 140, &start, sizeof(start));
        m_recorder->SetGameInfo(m_gameInfo.data(), m_gameInfo.size());
    }
    m_playPhase = 4;
}

void CStateGamePlay_KX::StepSongClock() {
    auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Control("musictime"));
    if (label == nullptr) {
        return;
    }
    const bool song = g_pSoundMgr != nullptr && g_pSoundMgr->GetSongLengthMs() > 0;
    if (!song) {
        label->SetText("-- : --    -- : --");
        return;
    }
    // The remaining time is used as seconds, while the length is cut from milliseconds to seconds.
    // With 95 left of 215000 ms the label shows "1 : 35" and "3 : 35".
    const int32_t  remaining = g_pSoundMgr->GetSongRemaining();
    const uint32_t length    = g_pSoundMgr->GetSongLengthMs() / 1000;
    label->SetTextFormat("%d : %02d    %u : %02u", remaining / 60, remaining % 60, length / 60,
                         length % 60);
}

void CStateGamePlay_KX::StepIntro() {
    CCtlEventSink* const window = Control("WinStartMusic");
    // The intro goes from pending to running to done. It stays pending until the window exists and
    // is hidden, and starts only once.
    if (m_introPending && window != nullptr && !window->IsShownFlag()) {
        window->Show(true);
        StartFx("Start1");
        m_introPending = false;
        m_introRunning = true;
        m_introTime    = Now();
        if (Recording()) {
            m_recorder->RecordKeyEvent(GetElapsedMs(), m_room.ownSeat, 25, 1);
        }
    }
    Ctl2D::ICtlEffect* const first = Effect("Start1");
    // Both conditions count: an effect shorter than 4 seconds waits for the clock, and a longer
    // one plays to its end.
    if (m_introRunning && first != nullptr && first->IsFinished() && Now() - m_introTime > 4000) {
        StartFx("Start2");
        m_introRunning = false;
        if (Recording()) {
            m_recorder->RecordKeyEvent(GetElapsedMs(), m_room.ownSeat, 25, 0);
        }
    }
}

// The crazy gauge panel's pictures follow the gauge on short timers: T from the panel's fade,
// T2 from a cashed-in move.
void CStateGamePlay_KX::StepCrazyPanel() {
    const uint32_t now   = Now();
    const int32_t  stage = m_crazy.GetStage();
    const int32_t  gauge = m_crazy.GetGauge();
    // The level pictures are numbered 0 to 2 but the stage can be 3, so the code below picks
    // another picture for stage 3.
    const auto     level = [this](int32_t d, bool shown) {
        ShowNamed(KxIndexed("gauge_font_level_", d), shown);
    };
    const auto bar = [this](int32_t pos) { Gauge(Control("gaugeline_y"), pos); };
    // Three steps, at most one per frame because of the else-ifs. First only the stage's level
    // picture shows; then the bar takes the gauge's position, with the crazy letters at stage 3;
    // last the normal panel returns with the bar at 0. With a fade started at 1000, the first step
    // comes at 1651 or later, the second at 1702 and the third at 1753 at the earliest.
    if (m_crazyTime != 0 && m_crazyStep == 0 && now - m_crazyTime > 650) {
        for (int32_t d = 0; d < 3; ++d) {
            level(d, false);
        }
        level(stage == 3 ? 1 : stage, true);
        m_crazyStep = 1;
        m_crazyTime = now;
    } else if (m_crazyTime != 0 && m_crazyStep == 1 && now - m_crazyTime > 50) {
        level(2, false);
        level(1, false);
        if (stage == 3) {
            for (const char* name : {"gauge_font_crazy", "gauge_font_crazy_3", "gauge_bar_light"}) {
                ShowNamed(name, true);
            }
            ShowNamed("gauge_font_level", false);
        }
        bar(CKXCrazyGauge::BarTarget(gauge));
        m_crazyStep = 2;
        m_crazyTime = now;
    } else if (m_crazyTime != 0 && m_crazyStep == 2 && now - m_crazyTime > 50) {
        if (stage == 3) {
            level(2, false);
            level(1, true);
        } else {
            level(stage, true);
        }
        ShowNamed("gauge_font_crazy", false);
        ShowNamed("gauge_font_crazy_3", false);
        ShowNamed("gauge_font_level", true);
        ShowNamed("gauge_bar_light", false);
        bar(0);
        // Time 0 switches the chain off, and step 0 lets the next fade begin it from the top.
        m_crazyTime = 0;
        m_crazyStep = 0;
    }
    // Settles the panel more than 30 ms after a cash-in. The test stands above the code that sets
    // m_crazyTime2, so it can pass only on a later frame.
    if (m_crazyTime2 != 0 && now - m_crazyTime2 > 30) {
        ShowNamed("gauge_lightning_b1", false);
        ShowNamed("gauge_lightning_y1", false);
        if (stage == 3) {
            ShowNamed("gauge_lightning_b1", true);
            level(2, true);
            ShowNamed("gauge_font_level", true);
        } else {
            level(stage, true);
        }
        for (const char* name : {"gauge_bar_light", "gauge_font_crazy", "gauge_font_crazy_3"}) {
            ShowNamed(name, false);
        }
        bar(0);
        m_crazyTime2 = 0;
    }
    // A one-shot request, handled before cashed: if both are set in the same frame, the cash-in
    // hides these lights again.
    if (m_crazy.full) {
        for (const char* name : {"gauge_bar_light", "gauge_font_crazy", "gauge_font_crazy_3",
                                 "gauge_lightning_b1", "gauge_lightning_y1"}) {
            ShowNamed(name, true);
        }
        m_crazy.full = false;
    }
    // OnCrazyMove raises this and leaves the gauge alone, so that the amount read above can be
    // shown here as the bonus.
    if (m_crazy.cashed) {
        for (const char* name : {"gauge_bar_light", "gauge_font_crazy", "gauge_font_crazy_3",
                                 "gauge_lightning_b1", "gauge_lightning_y1"}) {
            ShowNamed(name, false);
        }
        level(2, false);
        level(0, false);
        ShowNamed("gauge_font_level", true);
        level(stage == 3 ? 2 : stage, true);
        if (auto* const large = dynamic_cast<Ctl2D::CCtlNumLabel*>(Control("bonus_large"))) {
            large->SetSignedNumber(gauge);
            large->Show(true);
        }
        ShowNamed("bouns_large_add", true);
        StartFx("TransLargeMove");
        StartFx("ScaleSmall1");
        m_crazyTime2 = now;
        if (auto* const line = dynamic_cast<Ctl2D::CCtlProgressBar*>(Control("gaugeline_y"))) {
            line->SetPos(CKXCrazyGauge::BarTarget(gauge));
            line->SetStep(0);
            line->SetFillMode(3);
        }
        m_crazy.cashed = false;
    }
}

void CStateGamePlay_KX::OnAnimationStart(Ctl2D::ICtlEffect* effect) {
    if (effect == nullptr) {
        return;
    }
    const std::string& name = effect->GetName();
    if (name == "AlphaCrazyMoveMain") {
        m_crazyTime = Now();
        // A clock reading of exactly 0 would look like a timer that is off, so it becomes 1.
        m_crazyTime = m_crazyTime != 0 ? m_crazyTime : 1;
    } else if (name == "TransLargeMove") {
        ShowNamed("gauge_lightning_y1", false);
    }
}

// Each line: when this effect finishes, then that.
void CStateGamePlay_KX::OnAnimationEnd(Ctl2D::ICtlEffect* effect) {
    if (effect == nullptr) {
        return;
    }
    const std::string& n = effect->GetName();
    if (n == "ScaleLogoOut") {
        ShowNamed("WinLogo", false);
        return;
    }
    // The gift stage's "nothing received" shows until its effect has played.
    if (m_giftRunning && n.size() == 10 && n.compare(0, 9, "WuyaStart") == 0) {
        ShowNamed("WinWuya" + n.substr(9), false);
        return;
    }
    // The own grade chains: the stars of PERFECT (three) and GREAT (two), COOL's one star.
    struct StarGrade {
        const char* word;
        int32_t     stars;
    };
    // For PERFECT, ScalePerfectIn starts three stars, and AlphaPerfectStarIn1 leads to
    // AlphaPerfectStarOut1. The fade-out of star 0 hides the star windows and starts the picture's
    // own two closing effects, and the end of ScalePerfectOut hides its window.
    for (const StarGrade g : {StarGrade{"Perfect", 3}, StarGrade{"Great", 2}}) {
        const std::string w = g.word;
        if (n == "Scale" + w + "In") {
            for (int32_t i = 0; i < g.stars; ++i) {
                StartFx(KxIndexed(("Circ" + w + "Star").c_str(), i));
                StartFx(KxIndexed(("Scale" + w + "Star").c_str(), i));
                ShowNamed(KxIndexed((w + "Star").c_str(), i), true);
                StartFx(KxIndexed(("Alpha" + w + "StarIn").c_str(), i));
                ShowNamed(KxIndexed(("WinEft" + w + "Star").c_str(), i), true);
            }
            return;
        }
        for (int32_t i = 0; i < g.stars; ++i) {
            if (n == KxIndexed(("Alpha" + w + "StarIn").c_str(), i)) {
                StartFx(KxIndexed(("Alpha" + w + "StarOut").c_str(), i));
                return;
            }
        }
        if (n == "Alpha" + w + "StarOut0") {
            for (int32_t i = 0; i < g.stars; ++i) {
                ShowNamed(KxIndexed(("WinEft" + w + "Star").c_str(), i), false);
            }
            StartFx("Alpha" + w + "Out");
            StartFx("Scale" + w + "Out");
            return;
        }
        if (n == "Scale" + w + "Out") {
            ShowNamed("WinEft" + w, false);
            return;
        }
    }
    if (n == "ScaleCoolIn") {
        StartFx("CircCoolStar");
        StartFx("ScaleCoolStar");
        ShowNamed("CoolStar", true);
        StartFx("AlphaCoolStarIn");
        ShowNamed("WinEftCoolStar", true);
        return;
    }
    if (n == "AlphaCoolStarIn") {
        StartFx("AlphaCoolStarOut");
        return;
    }
    if (n == "AlphaCoolStarOut") {
        ShowNamed("WinEftCoolStar", false);
        ShowNamed("CoolStar", false);
        StartFx("AlphaCoolOut");
        StartFx("ScaleCoolOut");
        return;
    }
    if (n == "ScaleCoolOut") {
        ShowNamed("WinEftCool", false);
        return;
    }
    // BAD and MISS, and every grade of the seats' windows (the seat number ends each name).
    const std::string seats[] = {"", "0", "1", "2", "3", "4", "5"};
    // A seat's window runs the same kind of chain with its number at the end: ScaleMissIn4 shows
    // WinEftMissStar4 and starts AlphaMissStarIn4, and at last ScaleMissOut4 hides WinEftMiss4.
    for (const std::string& s : seats) {
        for (const char* word : {"Perfect", "Great", "Cool", "Bad", "Miss"}) {
            const std::string w   = word;
            const bool        own = s.empty();
            // The own chains of these three grades are handled above, with their own star names.
            if (own && (w == "Perfect" || w == "Great" || w == "Cool")) {
                continue;
            }
            if (n == "Scale" + w + "In" + s) {
                ShowNamed("WinEft" + w + "Star" + s, true);
                StartFx("Alpha" + w + "StarIn" + s);
                return;
            }
            if (n == "Alpha" + w + "StarIn" + s) {
                StartFx("Alpha" + w + "StarOut" + s);
                return;
            }
            if (n == "Alpha" + w + "StarOut" + s) {
                ShowNamed("WinEft" + w + "Star" + s, false);
                StartFx("Alpha" + w + "Out" + s);
                StartFx("Scale" + w + "Out" + s);
                return;
            }
            if (n == "Scale" + w + "Out" + s) {
                ShowNamed("WinEft" + w + s, false);
                return;
            }
        }
    }
    // The finish and free-style banners: ten steps, then out together.
    for (const char* word : {"Finish", "FreeStyle"}) {
        const std::string w = word;
        if (n == "Scale" + w + "In") {
            StartFx("Trans" + w + "0");
            return;
        }
        for (int32_t i = 0; i < 10; ++i) {
            if (n != KxIndexed(("Trans" + w).c_str(), i)) {
                continue;
            }
            // TransFinish0 to TransFinish8 each start the next one, and TransFinish9 starts the
            // three closing effects together.
            if (i < 9) {
                StartFx(KxIndexed(("Trans" + w).c_str(), i + 1));
            } else {
                StartFx("Trans" + w + "Out");
                StartFx("Scale" + w + "Out");
                StartFx("Alpha" + w + "Out");
            }
            return;
        }
        // Of the three closing effects, only the end of the alpha one hides the window.
        if (n == "Alpha" + w + "Out") {
            ShowNamed("WinEft" + w, false);
            return;
        }
    }
}
