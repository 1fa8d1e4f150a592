// Getting ready in the match rooms: the team buttons and the server's team changes, the scene
// and hit-effect pickers, the note speed and direction, ready, the song choice, the master's
// start with its checks by team mode, and the two acknowledgements that lead on to play (4011:
// one song, 4041: the match).
//
// The checks are the waiting room's where the rules agree; the match rooms send their own
// shorter forms. Values from the server never end the client: a scene, team or mode past its
// table is logged and changes nothing.

#include <algorithm>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "dialog/IUIHost.h"
#include "dialog/room/MusicSelDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "state/matchroom/StateMatchRoom.h"
#include "state/matchroom/StateMatchRoom_local.h"

using namespace matchroom;

namespace {

// Scene indexes run from 0 to 36, one for each control from scene0 to scene36. SetScene uses this
// both to hide them all and to reject an index past the last.
constexpr int32_t     SCENES            = 37;
constexpr uint32_t    HIT_EFFECTS       = 11;
// One more than the arrows can reach. ShowHitEffect walks all twelve pictures, so a stored index
// of 11 still shows hiteft12, while StepMatchRoomHitEffect yields only 0 to 10.
constexpr int32_t     HIT_PICTURES      = 12;
constexpr int32_t     TEAMS             = 4;
// The longest song a team start may draw, in seconds and inclusive: 150 is in, 151 is out.
constexpr int32_t     PK_SECONDS        = 150;
constexpr int32_t     STATE_MATCH       = 11;
constexpr int32_t     STATE_STAGE       = 12;
constexpr int32_t     STATE_SONG        = 10;
// The position is the team number: OnTeamButton sends it to the server and SetTeam looks up the
// button by it. Reordering the names would change what is sent, and TEAMS must stay equal to the
// length.
constexpr const char* MATCH_TEAM_BUTTONS[]    = {"teamFreedom", "teamA", "teamB", "teamC"};
// The position is the value stored as the note direction, and OnNoteDirectionChosen treats index 2
// specially, so the order matters.
constexpr const char* MATCH_DIRECTION_TEXTS[] = {"向上", "倾斜", "向下"};
constexpr const char* SHOWTIME_TEAMS  = "ShowTime模式不能组队游戏，请检查组队情况";
constexpr const char* FEW_SONGS       = "可以抽取的歌曲不足，无法开局！";
constexpr const char* COUPLES_WRONG   = "情侣模式组队不正确!";
// Indexed by the server's result code. Code 0 means the start went through, so its entry is empty
// and ShowStartRefusal begins at 1.
constexpr const char* START_REFUSED[] = {nullptr, "无法开局,有人尚未准备!",
                                         "无法开局,请检查组队情况!",
                                         "无法开局,组队模式下必须使用相同的游戏设备!"};

// Takes a copy of the play seats for the start rules, so those work on plain values and not on the
// live room. An empty seat, or a missing room, stays at the zeroed default and counts as
// unoccupied.
std::array<RoomStartSeat, 6> PlaySeats() {
    std::array<RoomStartSeat, 6> seats{};
    if (g_pRoomData == nullptr) {
        return seats;
    }
    for (int32_t seat = 0; seat < ROOM_PLAY_SEATS; ++seat) {
        if (const CPlayerInfo* const p = g_pRoomData->GetSeatPlayer(seat)) {
            seats[seat] = {true, p->teamByte, p->gender, false};
        }
    }
    return seats;
}

// Gives null both when no control has the name and when the control is of another type, so callers
// need just one test.
Ctl2D::CCtl3StateButton* CheckBox(const char* name) {
    return dynamic_cast<Ctl2D::CCtl3StateButton*>(Find(name));
}

void Press(const char* name, bool pressed) {
    if (auto* const box = CheckBox(name)) {
        box->SetChecked(pressed);
    }
}

// Couples: an even count of players, and in each lettered team one man and one woman or nobody.
// A free player refuses; a team past the three letters pairs with nobody and is passed over.
MatchRoomStartPlan CouplePlan(const std::array<RoomStartSeat, 6>& seats) {
    MatchRoomStartPlan plan;
    // The plan starts out refused, so each early return below is a refusal. The text is cleared
    // only after the last check has passed.
    plan.refusal    = COUPLES_WRONG;
    int32_t players = 0;
    for (const RoomStartSeat& s : seats) {
        players += s.occupied ? 1 : 0;
    }
    // Counts every occupied seat, also those of a team past the letters, before any team is looked
    // at: three players are refused whatever their teams.
    if (players % 2 != 0) {
        return plan;
    }
    std::array<std::array<bool, 2>, 3> marked{};  // [team][male]
    for (const RoomStartSeat& s : seats) {
        // This has to come before the index below: with teams above 3 skipped here and team 0
        // refused next, s.team - 1 stays within 0 to 2.
        if (!s.occupied || s.team > 3) {
            continue;
        }
        if (s.team == 0) {
            return plan;
        }
        // A man in team 1 marks [0][1]. A second man in team 1 finds the mark already set and
        // refuses the start, so no team can hold two of one gender.
        bool& slot = marked[s.team - 1][s.gender != 0 ? 1 : 0];
        if (slot) {
            return plan;
        }
        slot = true;
    }
    // Equal marks mean a full pair or an unused team. A man in team 1 and a woman in team 2 pass
    // the even count, but each leaves a half pair and is refused here.
    for (const auto& team : marked) {
        if (team[0] != team[1]) {
            return plan;
        }
    }
    plan.refusal = nullptr;
    plan.request = MSG_ROOM_START_COUPLE;
    return plan;
}

}  // namespace

// --- the decisions
// ---------------------------------------------------------------------------------

uint32_t StepMatchRoomHitEffect(uint32_t index, bool up) {
    // Steps with wrap-around on an unsigned value. Up from 10 gives 11, and 11 % 11 is 0. Down
    // from 0 wraps to 0xFFFFFFFF, which must be replaced by 10 first, because its remainder by 11
    // would be 3.
    uint32_t value = up ? index + 1 : index - 1;
    if (value == 0xFFFFFFFFu) {
        value = HIT_EFFECTS - 1;
    }
    return value % HIT_EFFECTS;
}

// OnGameStartAck works the layout out with this from the seats it holds, so a client that did not
// press start gets one as well.
int32_t MatchRoomStartLayout(const std::array<RoomStartSeat, 6>& seats) {
    return RoomBalanceClassB(CountRoomTeams(seats));
}

std::vector<int32_t> MatchRoomShortSongs(uint8_t songKind, uint8_t difficulty) {
    std::vector<int32_t> pool;
    // Kind 1 takes the keyboard list and kind 0 the mat list. Another kind, or no song list, gives
    // an empty pool, which a team start then treats as too few songs.
    if (g_pSongListMgr == nullptr || songKind > 1) {
        return pool;
    }
    const SongModeLists& normal = g_pSongListMgr->GetMode(SongMode::Normal);
    for (const SongRecord* const song :
         songKind == 1 ? normal.availableKeyboard : normal.availableMat) {
        // The length is asked for the room's difficulty, so the same song may be in the pool at
        // one difficulty and out at another.
        if (song->GetSeconds(difficulty) <= PK_SECONDS) {
            pool.push_back(static_cast<int32_t>(song->GetNumber()));
        }
    }
    return pool;
}

// Decides without sending or showing anything. The caller must look at unknownMode first, then at
// refusal, and use request only when neither is set. The pool and draw matter to team mode 1
// alone; draw(n) has to return a value from 0 to n - 1.
MatchRoomStartPlan PlanMatchRoomStart(uint8_t teamMode, bool stage,
                                      const std::array<RoomStartSeat, 6>&    seats,
                                      std::vector<int32_t>                   pool,
                                      const std::function<int32_t(int32_t)>& draw) {
    MatchRoomStartPlan plan;
    RoomStartInputs    in;
    in.seats = seats;
    switch (teamMode) {
        // The waiting room's own rule decides here. Only the seats and the mode are filled in, so
        // its other inputs keep their defaults, and its team class becomes the layout.
        case 0: {
            in.teamMode              = teamMode;
            const RoomStartPlan room = PlanRoomStart(in);
            plan.request             = room.request;
            plan.layout              = room.teamClass;
            plan.refusal             = room.refusal;
            return plan;
        }
        case 2:
            return CouplePlan(seats);
        case 5: {
            // On the stage this mode has no start rule: the break leads to unknownMode, not to a
            // refusal the player would see.
            if (stage) {
                break;
            }
            const RoomTeamCounts t = CountRoomTeams(seats);
            // One player in any lettered team is enough to refuse; all must be free. With no teams
            // to balance, the layout is then set to 0.
            if (t.a + t.b + t.c > 0) {
                plan.refusal = SHOWTIME_TEAMS;
                return plan;
            }
            plan.request = MSG_ROOM_START;
            plan.layout  = 0;
            return plan;
        }
        case 1: {
            // A team here is one letter and one gender: the waiting room's split by team, on a
            // key that holds both. A free player (or a letter past the three) keeps the free key,
            // which no team may have.
            std::array<RoomStartSeat, 6> keyed = seats;
            // The key is team * 2 plus 1 for a man: a woman in team 1 gets 2, a man in team 1 gets
            // 3, a man in team 3 gets 7. The lowest real key is 2, so none can meet the free key
            // 0.
            for (RoomStartSeat& s : keyed) {
                const bool lettered = s.team >= 1 && s.team <= 3;
                s.team = lettered ? static_cast<uint8_t>(s.team * 2 + (s.gender != 0 ? 1 : 0)) : 0;
            }
            // Counted before the pool is moved away below, because the warning still needs the
            // number.
            const size_t                     songs   = pool.size();
            const char*                      refusal = nullptr;
            const std::optional<RoomPkStart> pk =
                PlanRoomPkStart(keyed, std::move(pool), draw, &refusal);
            if (!pk) {
                // The only refusal without a text is a pool too small for the draws.
                plan.refusal = refusal != nullptr ? refusal : FEW_SONGS;
                if (refusal == nullptr) {
                    MRV_LOG_WARNING("a team start has %zu short songs to draw from; refused",
                                    songs);
                }
                return plan;
            }
            // This request carries a body, which OnStartButtonClick writes from plan.pk.
            plan.request = MSG_ROOM_START_TEAM;
            plan.pk      = *pk;
            return plan;
        }
        default:
            break;
    }
    // Reached by a mode without a case and by mode 5 on the stage. The caller logs it and sends
    // nothing.
    plan.unknownMode = true;
    return plan;
}

// --- the controls
// ----------------------------------------------------------------------------------

void CStateMatchRoom::BindStartControls() {
    // A control the layout lacks is skipped, so rooms with fewer buttons can share this code. The
    // delegate keeps a plain pointer to this state, which must therefore outlive any command the
    // control raises.
    const auto bind = [this](const char* name, auto handler) {
        if (Ctl2D::CCtlEventSink* const control = Find(name)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, handler](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
                    handler(this, sender);
                }));
        }
    };
    for (const char* team : MATCH_TEAM_BUTTONS) {
        // All four buttons share one handler, which finds the team by comparing the sender with
        // the named controls.
        bind(team, [](CStateMatchRoom* room, Ctl2D::CCtlEventSink* s) { room->OnTeamButton(s); });
    }
    for (const char* arrow : {"eftpre", "eftnext"}) {
        bind(arrow,
             [](CStateMatchRoom* room, Ctl2D::CCtlEventSink* s) { room->OnHitEffectArrow(s); });
    }
    bind("ready", [](CStateMatchRoom* room, Ctl2D::CCtlEventSink*) { room->OnReadyButton(); });
    bind("songselect",
         [](CStateMatchRoom* room, Ctl2D::CCtlEventSink*) { room->OnSongSelectButton(); });
    bind("start", [](CStateMatchRoom* room, Ctl2D::CCtlEventSink*) { room->OnStartButtonClick(); });
    for (const char* arrow : {"songpre", "songnext"}) {
        bind(arrow, [](CStateMatchRoom* room, Ctl2D::CCtlEventSink* s) { room->OnSpeedArrow(s); });
    }
    bind("chose", [](CStateMatchRoom*, Ctl2D::CCtlEventSink*) {
        if (Ctl2D::CCtlEventSink* const list = Find("chose_list")) {
            list->Show(!list->IsShownFlag());
        }
    });
    // From here on the controls get their first values from the room record, without waiting for a
    // server message. The song handler is reused because it needs no message body.
    OnSongChangeAck();
    ClearTeamButtons();
    SetTeam(0);
    if (g_pRoomData != nullptr) {
        if (!m_stage) {
            SetScene(g_pRoomData->m_scene, g_pRoomData->m_randomScene);
        }
        ShowHitEffect(static_cast<uint32_t>(g_pRoomData->m_noteSkin));
    }
}

// Hides every scene button before showing one, so no earlier choice stays visible. A random scene
// wins over the number, and a number such as 37 is logged and leaves all of them hidden.
void CStateMatchRoom::SetScene(int32_t scene, uint8_t random) {
    for (int32_t i = 0; i < SCENES; ++i) {
        Show(Named("scene%d", i), false);
    }
    Show("randomscene", random != 0);
    if (random != 0) {
        return;
    }
    if (scene < 0 || scene >= SCENES) {
        MRV_LOG_WARNING("the room's scene %d has no button; none is shown", scene);
        return;
    }
    Show(Named("scene%d", scene), true);
}

// An index outside the pictures, including a negative one that the cast made huge, matches none
// and hides them all.
void CStateMatchRoom::ShowHitEffect(uint32_t index) {
    // The pictures count from 1.
    for (int32_t i = 0; i < HIT_PICTURES; ++i) {
        Show(Named("hiteft%d", i + 1), static_cast<uint32_t>(i) == index);
    }
}

void CStateMatchRoom::OnHitEffectArrow(Ctl2D::CCtlEventSink* sender) {
    if (g_pRoomData == nullptr) {
        return;
    }
    // Any sender other than eftnext steps down. The result is kept in the room record and shown at
    // once; no message is sent.
    const bool     up = sender != nullptr && sender == Find("eftnext");
    const uint32_t index =
        StepMatchRoomHitEffect(static_cast<uint32_t>(g_pRoomData->m_noteSkin), up);
    g_pRoomData->m_noteSkin = static_cast<int32_t>(index);
    ShowHitEffect(index);
}

// All or nothing: if one of the four buttons is missing, the others keep their state.
void CStateMatchRoom::ClearTeamButtons() {
    for (const char* name : MATCH_TEAM_BUTTONS) {
        if (CheckBox(name) == nullptr) {
            return;
        }
    }
    for (const char* name : MATCH_TEAM_BUTTONS) {
        Press(name, false);
    }
}

// Only presses the one button and releases no other, so callers clear the buttons first to keep a
// single team pressed.
void CStateMatchRoom::SetTeam(int32_t team) {
    if (team < 0 || team >= TEAMS) {
        MRV_LOG_WARNING("team %d has no button; none is pressed", team);
        return;
    }
    Press(MATCH_TEAM_BUTTONS[team], true);
}

void CStateMatchRoom::OnTeamButton(Ctl2D::CCtlEventSink* sender) {
    int32_t team = -1;
    for (int32_t i = 0; i < TEAMS; ++i) {
        if (sender != nullptr && sender == Find(MATCH_TEAM_BUTTONS[i])) {
            team = i;
        }
    }
    if (team < 0) {
        MRV_LOG_WARNING("a team click came from a control that is no team button; ignored");
        return;
    }
    ClearTeamButtons();
    SetTeam(team);  // the server's 4005 has the last word
    // The request carries the team as four bytes, while the answer read in OnTeamChangeAck has one
    // byte each for seat and team.
    CMsg msg(MSG_ROOM_TEAM_REQUEST);
    msg.WriteData(&team, 4);
    Send(msg);
}

void CStateMatchRoom::OnReadyButton() {
    SendEmpty(MSG_ROOM_READY_REQUEST);
}

void CStateMatchRoom::OnSongSelectButton() {
    // Only the master may choose; for others the click does nothing, and the music plays on
    // because this test comes before the pause.
    if (g_pRoomData == nullptr || g_pRoomData->m_ownSeat != g_pRoomData->m_masterSeat) {
        return;
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PauseBGM(true);
    }
    OpenDialog(MatchDialog::Song, std::make_unique<CMusicSelDlg>());
}

void CStateMatchRoom::OnStartButtonClick() {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData&                         room  = *g_pRoomData;
    const std::array<RoomStartSeat, 6> seats = PlaySeats();
    std::vector<int32_t>               pool;
    // Only team mode 1 draws songs, so the list is not searched for the others. A pool function
    // set in m_songPool replaces the search, as m_draw replaces the random draw below.
    if (room.m_teamMode == 1) {
        pool = m_songPool ? m_songPool(room.m_keyboard, room.m_difficulty)
                          : MatchRoomShortSongs(room.m_keyboard, room.m_difficulty);
    }
    const std::function<int32_t(int32_t)> draw =
        m_draw ? m_draw : [](int32_t n) { return CrtRand() % n; };
    const MatchRoomStartPlan plan =
        PlanMatchRoomStart(room.m_teamMode, m_stage, seats, std::move(pool), draw);
    if (plan.unknownMode) {
        MRV_LOG_ERROR("the room's team mode %u has no start rule; nothing is sent",
                      room.m_teamMode);
        return;
    }
    if (plan.refusal != nullptr) {
        hall::Box(1, plan.refusal);
        return;
    }
    // A negative layout means the plan has no say in it, and the room keeps its present balance.
    if (plan.layout >= 0) {
        room.m_teamBalance = plan.layout;
    }
    CMsg msg(plan.request);
    // The body order is fixed: each song as four bytes, then each seat as one byte, then the level
    // range as one byte. The other start requests go out with an empty body.
    if (plan.request == MSG_ROOM_START_TEAM) {
        for (const int32_t song : plan.pk.songs) {
            msg.WriteData(&song, 4);
        }
        for (const uint8_t seat : plan.pk.seats) {
            MsgWriteByte(msg, seat);
        }
        MsgWriteByte(msg, room.m_levelRange);
    }
    Send(msg);
}

void CStateMatchRoom::ShowStartRefusal(int32_t code) {
    Press("start", true);
    // The range test keeps a server code from indexing past the table: 1 to 3 have texts, 4 and
    // above or negative codes take the other branch.
    if (code >= 1 && code < static_cast<int32_t>(std::size(START_REFUSED))) {
        hall::Box(1, START_REFUSED[code]);
    } else {
        hall::BoxGbk(1, std::string());
    }
}

void CStateMatchRoom::OnSpeedArrow(Ctl2D::CCtlEventSink* sender) {
    if (g_pRoomData == nullptr) {
        return;
    }
    const bool up                 = sender != nullptr && sender == Find("songnext");
    // The room record holds the index and the label text is always made from it, so the two are
    // changed together here.
    g_pRoomData->m_noteSpeedIndex = StepRoomNoteSpeed(g_pRoomData->m_noteSpeedIndex, up);
    SetLabelText("songspeed", RoomNoteSpeedText(g_pRoomData->m_noteSpeedIndex));
}

void CStateMatchRoom::OnNoteDirectionChosen(int32_t index) {
    // An index outside the three directions leaves the setting, the label and the open list as
    // they are.
    if (index < 0 || index >= static_cast<int32_t>(std::size(MATCH_DIRECTION_TEXTS))) {
        return;
    }
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->SetNoteDirection(static_cast<uint8_t>(index));
        // Set only for the third direction and reset for the other two, so a change away from it
        // leaves no trace.
        g_pGameConfig->m_downwardLine = index == 2 ? 1 : 0;
    }
    SetLabelText("CurChose", Gbk(MATCH_DIRECTION_TEXTS[index]));
    Show("chose_list", false);
}

// --- what the server says
// --------------------------------------------------------------------------

// The match names the song: the room shows a fixed text, and the player's own speed.
void CStateMatchRoom::OnSongChangeAck() {
    if (g_pRoomData != nullptr) {
        SetLabelText("songspeed", RoomNoteSpeedText(g_pRoomData->m_noteSpeedIndex));
    }
    SetLabelText("songname", Gbk(" 赛事指定歌曲 "));
    SetLabelText("songid", " ");
}

void CStateMatchRoom::OnSceneChangeAck() {
    // The message itself is not read: the room record must already hold the new scene when this
    // runs.
    if (g_pRoomData != nullptr) {
        SetScene(g_pRoomData->m_scene, g_pRoomData->m_randomScene);
    }
}

void CStateMatchRoom::OnTeamChangeAck(CMsg& msg) {
    uint8_t seat = 0, team = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, team);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a team change (4005) is short; ignored");
        return;
    }
    // The seat comes from the server and indexes m_tags further down, so it is checked before any
    // use.
    if (seat >= SEATS) {
        MRV_LOG_WARNING("a team change names seat %u; ignored", seat);
        return;
    }
    // Only the own seat moves the buttons. This replaces the choice OnTeamButton showed early,
    // should the server have decided on another team.
    if (g_pRoomData != nullptr && seat == g_pRoomData->m_ownSeat) {
        if (team < TEAMS) {
            ClearTeamButtons();
            SetTeam(team);
        } else {
            MRV_LOG_WARNING("the own seat joins team %u, which has no button; the buttons stay",
                            team);
        }
    }
    RefreshSeatNames();  // the seat's team picture
    // Spectator seats pass the range check above but take no team colour.
    if (seat < PLAY_SEATS) {
        const uint32_t colour = RoomTeamColour(team);
        if (m_tags[seat].name != nullptr) {
            m_tags[seat].name->SetTextColour(colour);
        }
        if (m_tags[seat].level != nullptr) {
            m_tags[seat].level->SetTextColour(colour);
        }
    }
}

// Both acknowledgements leave for play the same way: the room leaves behind its fade once the
// frame allows, and the start-time copies of the seats go to the record for the play state.
void CStateMatchRoom::BeginLeaveForPlay(int32_t next) {
    // The room record must exist when this is called, since it is used below without a test; both
    // callers check it first.
    m_nextState        = next;
    m_notifyBackground = 1;
    m_leave            = 1;
    if (UI() != nullptr) {
        UI()->FadeOut(FADE_MS);
    }
    Press("start", false);
    hall::Box(0, "游戏开始……");
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopBGM();
    }
    CRoomData& room = *g_pRoomData;
    // Copies name, team and input device as they are at the start, so later changes to a seat's
    // player do not alter them. Seats without a player are not written.
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (const CPlayerInfo* const p = room.GetSeatPlayer(seat)) {
            room.m_startNicknames[seat] = p->nickname;
            room.m_startTeams[seat]     = p->teamByte;
            room.m_startSeatBytes[seat] = p->inputDevice;
        }
    }
}

void CStateMatchRoom::OnGameStartAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad() || g_pRoomData == nullptr) {
        MRV_LOG_WARNING("the start acknowledgement (4011) is short; ignored");
        return;
    }
    // The result is judged before the two blocks are read, so a refusal needs to carry nothing but
    // its code.
    if (result != 0) {
        ShowStartRefusal(result);
        return;
    }
    // Both blocks are read although only one is kept, because the keyboard block lies behind the
    // mat block. The room is not touched until both have arrived whole.
    std::vector<uint8_t> mat(NOTE_SETTINGS_SIZE), keys(NOTE_SETTINGS_SIZE);
    msg.ReadData(mat.data(), mat.size());
    msg.ReadData(keys.data(), keys.size());
    if (msg.IsBad()) {
        MRV_LOG_WARNING(
            "the start acknowledgement (4011) lacks its chart headers (%zu body "
            "bytes); ignored",
            msg.GetBodySize());
        return;
    }
    CRoomData&               room = *g_pRoomData;
    const CPlayerInfo* const local = LocalPlayerRecord();
    // A local player with a nonzero input device gets the keyboard block. Without a local record
    // the mat block is taken.
    room.m_noteSettings[0] = local != nullptr && local->inputDevice != 0 ? keys : mat;
    room.m_teamBalance     = MatchRoomStartLayout(PlaySeats());
    BeginLeaveForPlay(STATE_SONG);
    // Runs over SEATS and not PLAY_SEATS, so the spectators' records are set as well.
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        if (CPlayerInfo* const p = room.GetSeatPlayer(seat)) {
            p->formByte = 255;
        }
    }
}

void CStateMatchRoom::OnMatchStartAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad() || g_pRoomData == nullptr) {
        MRV_LOG_WARNING("the match start (4041) is short; ignored");
        return;
    }
    // Unlike the 4011 answer, a refused match start shows no box and leaves the room as it is.
    if (result != 0) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    if (m_stage) {
        // Read into local tables first, so a short message cannot leave the room with half of its
        // rounds replaced.
        std::array<uint32_t, ROOM_ROUNDS> rounds{}, male{}, female{};
        msg.ReadData(rounds.data(), sizeof rounds);
        msg.ReadData(male.data(), sizeof male);
        msg.ReadData(female.data(), sizeof female);
        if (msg.IsBad()) {
            MRV_LOG_WARNING(
                "the stage match start (4041) lacks its round tables (%zu body "
                "bytes); ignored",
                msg.GetBodySize());
            return;
        }
        room.m_stageRounds = rounds;
        // The message has the male table before the female one, but the room keeps them the other
        // way round: female from 0, male from ROOM_ROUNDS.
        std::copy(female.begin(), female.end(), room.m_genderRounds.begin());
        std::copy(male.begin(), male.end(), room.m_genderRounds.begin() + ROOM_ROUNDS);
    }
    room.m_teamBalance = 0;
    // Only a match off the stage begins its game here; the stage goes on with the round tables
    // stored above and a different next state.
    if (!m_stage) {
        room.BeginGame();
    }
    BeginLeaveForPlay(m_stage ? STATE_STAGE : STATE_MATCH);
}
