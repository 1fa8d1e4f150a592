#pragma once

// The beat-battle replay state (state 19): a recorded beat-battle game played again on the live
// state's screen and stage. The house television's stand-in names the file ("-replay=NAME");
// the header chooses the sub-mode, song, scene and seats when the state is built, the mode
// thread reads the whole file and rebuilds its events in a fresh recorder, and each frame hands
// out the events whose time has come: the judgements, scores, banners, gauges and moves, each
// as the live state showed it. It sends nothing, records nothing, leaves the key map and the
// room alone, and leaves for the state it came from.
//
// The one rule: every field of the file is outside input. The reader checks the file; the
// playback checks each event's seat and values before it indexes anything.
//
// Topic files: _Read (the header, the file, the rules and the rebuilt events), _Playback (the
// events by kind, the music start, the seat moves).

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gamedata/room/ReplayFile.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"
#include "state/replay_kx/StateReplay_KX_local.h"

class CPlayerInfo;
struct DancerCompanion;

class CStateReplay_KX : public CStateGamePlay_KX {
public:
    CStateReplay_KX();  // the file the settings record names
    // Tests: a file, with the hooks set before anything reads them.
    explicit CStateReplay_KX(std::optional<std::filesystem::path> file, KXPlayHooks hooks = {});
    ~CStateReplay_KX() override;

    void Exit() override;
    void MainStep() override;
    void OnMessage(CMsg& msg) override;
    void Render3D() override;

    // Only F2, the fixed cameras; no key reaches the chat.
    void OnKeyDown(uint32_t key, uint32_t flags, Ctl2D::CCtlEventSink* sender) override;
    // The mode thread's body: the file, the rules, the stage and the motions.
    void CreateModeRules() override;
    // The seats' recorded moves, then the dancers and their name plates.
    void         UpdateStagePositions() override;
    CPlayerInfo* SeatPlayer(uint8_t seat) const override;

    // The fade out, then the state it came from.
    void EndReplay();
    // Every event due this frame, by kind; then the recorded move lists.
    void PlayDueEvents();
    void PlayEvent(const ReplayEvent& event);
    void FeedRecordedMoves();
    void ShowScoreBonus(uint8_t seat, int32_t value, int32_t action, uint8_t expression);
    void StartReplayMusic();

    // Seams for tests.
    bool                            HasFailed() const { return m_failed; }
    bool                            IsEnding() const { return m_ending; }
    // When the recorded music start played (the local clock), 0 before.
    uint32_t                        GetMusicStartedAt() const { return m_musicStartedAt; }
    const ReplayHeader&             GetReplayHeader() const { return m_header; }
    const std::vector<ReplayEvent>& GetReplayEvents() const { return m_events; }
    const KXSeatMove&               GetSeatMove(size_t seat) const { return m_seatMoves.at(seat); }
    const std::vector<int16_t>&     GetJudgedHalfBars() const { return m_judgedHalfBars; }
    CKXDancer*                      SeatDancer(uint8_t seat) const;
    // The camera sets the stage loaded, in order (kept for the tests).
    const std::vector<KXCameraLoad>& GetCameraLoads() const { return m_cameraLoads; }
    // Reads the file now, on the calling thread, as the mode thread does (tests).
    void ReadNow() { CreateModeRules(); }
    // The main thread's part once the file is read: the players' seats and the failure notice.
    void TakeReadFile();

protected:
    bool IsReplay() const override { return true; }
    void OnReplayExit(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t data) override;
    void LoadStageCameras() override;
    // A flying costume idles in the air, any other stands.
    int32_t TeamLoserCategory(const CKXDancer& dancer) const override;

private:
    struct Source {
        std::optional<std::filesystem::path> path;
        ReplayHeaderResult                   header;
    };
    CStateReplay_KX(Source source, KXPlayHooks hooks);
    static Source SourceOf(std::optional<std::filesystem::path> path);

    void            Fail(const std::string& why);  // GBK, shown to the player
    void            Leave();
    void            PlaySeatEvent(const ReplayEvent& e);
    void            PlayRuleEvent(const ReplayEvent& e);
    void            PlayJudgement(const ReplayEvent& e);
    void            PlayPetJudgement(const ReplayEvent& e);
    void            PlayDancerStart(const ReplayEvent& e);
    void            StepFlash();
    void            ResetSeatMoves();
    bool            FamilySideA(uint8_t seat) const;
    DancerCompanion CompanionOf(uint8_t seat) const;
    float           DanceSpeed() const;

    std::optional<std::filesystem::path> m_path;
    ReplayHeader                         m_header{};
    bool                                 m_headerRead = false;
    // Written by the mode thread, read by the main thread only once it has ended.
    std::vector<ReplayEvent>                               m_events;
    uint32_t                                               m_roundCount = 0;
    std::array<std::unique_ptr<CPlayerInfo>, REPLAY_SEATS> m_players;
    std::string                                            m_readProblem;  // GBK
    bool                                                   m_fileTaken = false;

    std::array<KXSeatMove, KX_PLAYER_SEATS_N> m_seatMoves{};
    std::vector<KXCameraLoad>                 m_cameraLoads;
    bool                                      m_failed    = false;
    bool                                      m_ending    = false;
    bool                                      m_left      = false;
    uint32_t                                  m_fadeStart = 0;
    uint32_t                                  m_musicStartedAt = 0;
};
