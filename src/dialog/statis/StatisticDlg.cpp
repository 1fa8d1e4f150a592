// The result dialog's life: construction, the layout and what the first run sends, the
// messages that end it, the results kept until the layout exists, and the ways out.

#include "dialog/statis/StatisticDlg.h"

#include <cstdio>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "dialog/statis/StatisticDlg_local.h"
#include "gamedata/GameConfig.h"
#include "gamedata/GameLinks.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/CameraMgr.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

// --- control helpers -----------------------------------------------------------------------------

void StatisWriteDword(CMsg& msg, uint32_t value) {
    // Lowest byte first, whatever the machine's own order: 0x12345678 goes out as 78 56 34 12.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    msg.WriteData(bytes, sizeof bytes);
}

// The effect classes share no restart call here, so the concrete type is probed. A null effect
// fails all three casts and nothing happens, as does an effect of another type.
void StatisRestartEffect(Ctl2D::ICtlEffect* effect) {
    if (auto* const fade = dynamic_cast<Ctl2D::CEftAlphaBlend*>(effect)) {
        fade->Restart();
    } else if (auto* const move = dynamic_cast<Ctl2D::CEftPointBase*>(effect)) {
        move->Restart();
    } else if (auto* const turn = dynamic_cast<Ctl2D::CEftCircumgyrate*>(effect)) {
        turn->Start();
    }
}

// --- the room ------------------------------------------------------------------------------------

StatisRoom StatisRoomOf(const CRoomData& room, const std::string& localName) {
    // The dialog works on this copy of the room, so a later change in the room data does not reach
    // it unless a method updates m_room itself.
    StatisRoom out;
    out.channelKind  = room.m_channelKind;
    out.ownSeat      = room.m_ownSeat;
    out.freeMode     = room.m_freeMode.IsActive();
    out.ownSeatState = room.GetSeatState(room.m_ownSeat);
    out.playerCount  = room.GetPlayerCount();
    out.teamCount    = room.GetTeamCount();
    out.subKind      = room.m_subKind;
    out.localName    = localName;
    // Stops at the shorter of the two lists; places beyond the room's friendships keep their
    // defaults.
    for (size_t i = 0; i < out.friendNames.size() && i < room.m_friendships.size(); ++i) {
        out.friendNames[i]  = room.m_friendships[i].name;
        out.friendLevels[i] = room.m_friendships[i].level;
    }
    out.masterSeat      = room.m_masterSeat;
    out.gamePhase       = static_cast<uint8_t>(room.GetGamePhase());
    out.dropMode        = room.m_dropChosen;
    out.dropItem        = room.m_dropKind;
    out.dropPriceKind   = room.m_dropCurrency;
    out.firstItemResult = room.m_eventFlags[0];
    out.laterItemResult = room.m_eventFlags[1];
    for (int seat = 0; seat < STATIS_ROWS; ++seat) {
        out.seatPlayers[seat] = room.GetSeatPlayer(seat);
    }
    // Without a partner manager the two partner fields keep their defaults.
    if (g_pPartnerMgr != nullptr) {
        const CPartnerTeamInfo& team = *g_pPartnerMgr->GetMyTeam();
        out.partnerDecider           = std::string(TextOf(team.captain));
        out.partnerLevel             = static_cast<int16_t>(team.points);
    }
    return out;
}

// --- construction --------------------------------------------------------------------------------

CStatisticDlg::CStatisticDlg(uint8_t gameKind, uint8_t levelPassed, uint8_t loverValue,
                             int32_t ownFamily, uint8_t bonusCount, uint8_t specialRatio)
    : m_clock(ClockNowMs),
      m_gameKind(gameKind),
      m_levelPassed(levelPassed),
      m_loverValue(loverValue),
      m_ownFamily(ownFamily),
      m_bonusCount(bonusCount),
      m_specialRatio(specialRatio) {
    // The partner flag is kept twice, here and in the room data. The dialog's copy is the one
    // AutoClose reads to keep a partner channel's screen open.
    if (g_pRoomData != nullptr) {
        m_partnerChannel = g_pRoomData->m_channelKind == CHANNEL_KIND_PARTNER ? 1 : 0;
        g_pRoomData->m_partnerChannel = static_cast<uint8_t>(m_partnerChannel);
    }
}

CStatisticDlg::~CStatisticDlg() {
    // The phase is set even for a dialog whose layout was never made, while the layout is closed
    // only if it was created.
    if (g_pRoomData != nullptr) {
        g_pRoomData->SetGamePhase(3);
    }
    if (UI() != nullptr) {
        CloseOwnMessageBox();
        if (IsCreated()) {
            CloseOwnDialogLayout();
        }
    }
}

uint32_t CStatisticDlg::Now() const {
    // m_clock starts as the real clock; an emptied one falls back to it, so the call cannot throw
    // for want of a target.
    return m_clock ? m_clock() : ClockNowMs();
}

bool CStatisticDlg::InChannelBelowMatch() const {
    // The partner channel is named apart so that it counts as below the match whatever its number.
    return m_room.channelKind < CHANNEL_KIND_MATCH || m_room.channelKind == CHANNEL_KIND_PARTNER;
}

const char* CStatisticDlg::ChooseLayout(const StatisRoom& room, uint8_t gameKind) {
    // The first test that holds wins, so the order is the rule. In the match channel an item
    // battle beats ShowTime, while outside it ShowTime beats an item battle. Match rooms are all
    // settled by the third test, so key mode and sub kind never choose their screen.
    const bool match = room.channelKind == CHANNEL_KIND_MATCH;
    if (match && gameKind == STATIS_KIND_ITEM_BATTLE) {
        return "MatchStatis\\MrvItemStatistic.xml";
    }
    if (match && room.showTime == 1) {
        return "MatchStatis\\MrvShowTimeStatistic.xml";
    }
    if (match) {
        return "MatchStatis\\MrvStatistic.xml";
    }
    if (room.showTime == 1) {
        return "Statis\\ShowTimeStatistic\\MrvShowTimeStatistic.xml";
    }
    if (gameKind == STATIS_KIND_ITEM_BATTLE) {
        return "Statis\\ItemStatistic\\MrvItemStatistic.xml";
    }
    if (room.keyMode == 3) {
        return "Statis\\MoveUpStatistic\\MrvMoveUpStatistic.xml";
    }
    // A stage match gets its own screen only if ShowTime, an item battle and key mode 3 have not
    // claimed the room above.
    if (room.channelKind == CHANNEL_KIND_STAGE_MATCH) {
        return "MatchStatisStage\\MrvStatisticStage.xml";
    }
    if (gameKind == STATIS_KIND_PET) {
        return "Statis\\PetStatistic\\MrvPetStatistic.xml";
    }
    if (room.keyMode == 6) {
        return "Statis\\NuvoStatistic\\MrvNuvoStatistic.xml";
    }
    if (room.subKind == STATIS_SUB_DEGREE) {
        return "Statis\\StatisticDegree\\MrvStatisticDegree.xml";
    }
    if (room.subKind == STATIS_SUB_HUNT) {
        return "Statis\\StatisticHunter\\MrvStatisticMonster.xml";
    }
    return LAYOUT_PLAIN;
}

// --- the first run -------------------------------------------------------------------------------

void CStatisticDlg::Create() {
    if (UI() == nullptr) {
        return;
    }
    std::string layout = ChooseLayout(m_room, m_gameKind);
    // The assignment inside the condition matters: after a fallback `layout` names the plain
    // screen, so `plain` below comes out true. If the plain screen was the first choice, it is not
    // tried a second time.
    if (!LoadLayout(layout) && (layout == LAYOUT_PLAIN || !LoadLayout(layout = LAYOUT_PLAIN))) {
        // Without a screen nobody could leave it: finish as the OK button would.
        m_nextState = m_room.ownSeatState == SEAT_REMOVED ? NEXT_HALL : NEXT_ROOM;
        // The dance-end message goes out on this path too, just as it does after a successful
        // load.
        SendShown();
        MarkClosed();
        return;
    }
    // Needs m_folder, which LoadLayout has passed to the loader to be filled.
    StatisLoadGradeFrames(m_folder, &m_gradeFrames);
    m_freeModeResult.Build(m_room);
    const bool plain = layout == LAYOUT_PLAIN;
    CreateMatchPanels();
    CreateKindPanels();
    if (plain) {
        for (const char* name : {"Noticeact1", "Noticeact2", "Noticeact3", "NoticeJar", "NoticeJarIcon"}) {
            layerctl::Show(name, false);
        }
    }
    if (InChannelBelowMatch()) {
        for (const char* name : {"growvalue", "growvalue1", "growvalue2"}) {
            layerctl::Show(name, false);
        }
    }
    layerctl::Show("win_lingqu", false);
    layerctl::Show("hqian", false);
    if (Ctl2D::CCtlEventSink* const close = layerctl::Find("close")) {
        close->m_onCommand.Add(NewDelegate(this, &CStatisticDlg::OnCloseLucky));
    }
    m_ok = layerctl::Find("ok");
    if (m_ok != nullptr) {
        m_ok->m_onCommand.Add(NewDelegate(this, &CStatisticDlg::OnOk));
        // OK stays disabled until results arrive. TakeResultMsg enables it itself when they cannot
        // be read, because otherwise the player would be stuck on this screen.
        m_ok->Enable(false);
    }
    layerctl::Enable("continute", false);
    m_saveRecord = layerctl::Find("saverecord");
    if (m_saveRecord != nullptr) {
        m_saveRecord->m_onCommand.Add(NewDelegate(this, &CStatisticDlg::OnSaveRecord));
        // A spectator gets the save button neither visible nor enabled, though its handler is
        // attached.
        if (m_spectator != 0) {
            m_saveRecord->Show(false);
            m_saveRecord->Enable(false);
        }
    }
    // Other layouts than the plain one keep the heart as their file has it when the game kind is
    // not 2.
    if (m_room.gameKind == 2) {
        layerctl::Show("statis_heart", true);
    } else if (plain) {
        layerctl::Show("statis_heart", false);
    }
    // Fifteen marks, ExplodePoint1_1 to ExplodePoint5_3.
    for (int32_t group = 1; group <= 5; ++group) {
        for (int32_t mark = 1; mark <= 3; ++mark) {
            char name[32];
            std::snprintf(name, sizeof name, "ExplodePoint%d_%d", group, mark);
            layerctl::Show(name, false);
        }
    }
    // The match's ShowTime screen counts the own shows by level in three labels of its own.
    if (m_room.channelKind == CHANNEL_KIND_MATCH && m_room.showTime == 1) {
        for (int32_t level = 0; level < STATIS_SHOW_LEVELS; ++level) {
            if (auto* const label =
                    layerctl::Find<Ctl2D::CCtlLabel>("Explo" + std::to_string(level))) {
                label->SetTextColour(STATIS_SHOW_LEVEL_COLOUR);
                label->SetText("");
            }
        }
    }
    layerctl::Show("YouWin", false);
    layerctl::Show("YouLose", false);
    // The row controls must be bound before FillPending at the end writes results into them.
    BindRows();
    for (const char* name : {"exp", "expadd", "expall"}) {
        layerctl::Show(name, false);
    }
    if (m_room.channelKind != CHANNEL_KIND_MATCH) {
        layerctl::Show("MissionDlg", false);
        if (plain) {
            layerctl::Show("GetEmblem", false);
            layerctl::SetLabelText("emblemlabel", Gbk("成功夺取对方家族徽章"));
            if (Ctl2D::CCtlEventSink* const ok = layerctl::Find("emblemok")) {
                ok->m_onCommand.Add(NewDelegate(this, &CStatisticDlg::OnEmblemOk));
            }
        }
    }
    SendShown();
    // Both match kinds skip this block, so they neither hide these labels nor send the two
    // activity requests.
    if (m_room.channelKind != CHANNEL_KIND_MATCH && m_room.channelKind != CHANNEL_KIND_STAGE_MATCH) {
        for (const char* name :
             {"acctimes", "gametimes", "actname", "meili", "cishu", "jiazurongyu", "LB_Exp",
              "LB_Honor", "LB_Bedge", "LBWanChengPanShu", "WinDegreeData", "WinDegreeData1"}) {
            layerctl::Show(name, false);
        }
        static constexpr const char* kCounters[] = {"Zero", "One", "Two", "Three", "Four"};
        for (const char* counter : kCounters) {
            // Each counter has two labels: Zero stands for LBDegreePanShuAddZero and
            // LBDegreePanShuAddZero1.
            layerctl::Show(std::string("LBDegreePanShuAdd") + counter, false);
            layerctl::Show(std::string("LBDegreePanShuAdd") + counter + "1", false);
        }
        GameSend(CMsg(MSG_ACT_PROGRESS_REQUEST), 1);
        GameSend(CMsg(MSG_ACT_PLAY_COUNT_REQUEST), 1);
    }
    if (m_room.channelKind != CHANNEL_KIND_MATCH && m_room.channelKind != CHANNEL_KIND_STAGE_MATCH) {
        CreateGifts();
    }
    // Hidden for all rooms first and shown again just for the degree kind, so this line has to
    // stay ahead of the test.
    layerctl::Show("statis_bg_degree", false);
    if (m_room.subKind == STATIS_SUB_DEGREE) {
        for (const char* name : {"G1", "G2", "G", "exp", "expadd", "expall"}) {
            layerctl::Show(name, false);
        }
        layerctl::Show("statis_bg_degree", true);
    } else if (m_room.subKind == STATIS_SUB_HUNT) {
        for (const char* name : {"G1", "G2", "G"}) {
            layerctl::Show(name, false);
        }
    }
    ShowBossLogo();
    m_created = 1;
    // Results that came before the layout was ready are put on screen now. This is the last step
    // because filling the rows and the gift countdown need the controls set up above.
    FillPending();
}

// The pet, degree and hunt panels of their layouts.
void CStatisticDlg::CreateKindPanels() {
    // The pet test looks at the game kind and the others at the sub kind, so a pet room that is
    // also a degree or hunt room gets both setups.
    if (m_gameKind == STATIS_KIND_PET) {
        layerctl::Show("CookyNum", false);
        layerctl::Show("PetMood", false);
        if (auto* const bar = layerctl::Find<Ctl2D::CCtlProgressBar>("pro_exp")) {
            bar->SetRange(0, 100);
        }
        if (auto* const gain = layerctl::Find<Ctl2D::CCtlLabel>("petexp_num")) {
            gain->SetTextColour(0xffddfdff);
        }
    }
    if (m_room.subKind == STATIS_SUB_DEGREE) {
        if (auto* const bar = layerctl::Find<Ctl2D::CCtlProgressBar>("pro_Tp")) {
            // This bar ends at 99, unlike the pet and hunt bars, which end at 100.
            bar->SetRange(0, 99);
        }
        if (auto* const added = layerctl::Find<Ctl2D::CCtlLabel>("LBAddedTp")) {
            added->SetTextColour(0xff045c99);
        }
    } else if (m_room.subKind == STATIS_SUB_HUNT) {
        if (auto* const bar = layerctl::Find<Ctl2D::CCtlProgressBar>("Monster_exp")) {
            bar->SetRange(0, 100);
            bar->SetPos(0);
        }
    }
}

// A room kind whose screen the data lacks shows its rows on the plain screen.
bool CStatisticDlg::LoadLayout(const std::string& layout) {
    // A failed load returns before the root window is touched, which lets Create try the plain
    // layout next.
    if (!StatisLoadLayout(*this, layout, &m_folder)) {
        return false;
    }
    // The results may open the level box before the opening effects are built.
    if (UI() != nullptr) {
        SetRootWindow(UI()->FindControlAs<Ctl2D::CCtlWindow>(ROOT_WINDOW_NAME));
    }
    return true;
}

void CStatisticDlg::BindRows() {
    const bool match = m_room.channelKind == CHANNEL_KIND_MATCH;
    for (int32_t i = 0; i < STATIS_ROWS; ++i) {
        // Rows count from 0 but control names from 1, so m_rows[0] holds nick1, rank1 and so on. A
        // layout may lack some of them, hence the null checks on the pointers used here.
        const int32_t n = i + 1;
        RowControls&  c = m_rows[i];
        c.nick     = layerctl::FindNumbered<Ctl2D::CCtlLabel>("nick", n);
        // The names differ by case alone: "rank" is the number label and "Rank" the picture, so
        // the lookup must tell upper from lower case.
        c.rank     = layerctl::FindNumbered<Ctl2D::CCtlNumLabel>("rank", n);
        c.frame    = layerctl::FindNumbered<Ctl2D::CCtlStatic>("Rank", n);
        c.levelUp  = layerctl::FindNumbered<Ctl2D::CCtlStatic>("levelup", n);
        c.pad      = layerctl::FindNumbered<Ctl2D::CCtlStatic>("pad", n);
        c.perfect  = layerctl::FindNumbered<Ctl2D::CCtlNumLabel>("perfect", n);
        c.cool     = layerctl::FindNumbered<Ctl2D::CCtlNumLabel>("cool", n);
        c.good     = layerctl::FindNumbered<Ctl2D::CCtlNumLabel>("good", n);
        c.bad      = layerctl::FindNumbered<Ctl2D::CCtlNumLabel>("bad", n);
        c.miss     = layerctl::FindNumbered<Ctl2D::CCtlNumLabel>("miss", n);
        c.combo    = layerctl::FindNumbered<Ctl2D::CCtlNumLabel>("combo", n);
        c.magic    = layerctl::FindNumbered<Ctl2D::CCtlStatic>("magic", n);
        c.allCombo = layerctl::FindNumbered<Ctl2D::CCtlStatic>("AllCombo", n);
        c.hitInt   = layerctl::FindNumbered<Ctl2D::CCtlNumLabel>("hitint", n);
        c.hitDeci  = layerctl::FindNumbered<Ctl2D::CCtlNumLabel>("hitdeci", n);
        c.percent  = layerctl::FindNumbered<Ctl2D::CCtlStatic>("percent", n);
        c.dot      = layerctl::FindNumbered<Ctl2D::CCtlStatic>("dot", n);
        c.hit      = layerctl::FindNumbered<Ctl2D::CCtlNumLabel>("hit", n);
        c.score    = layerctl::FindNumbered<Ctl2D::CCtlNumLabel>("score", n);
        c.grade    = layerctl::FindNumbered<Ctl2D::CCtlStatic>("level", n);
        // The same slot is called "bonus" on ShowTime screens and "lucky" on the others; code
        // using c.bonus need not know which.
        c.bonus    = layerctl::FindNumbered<Ctl2D::CCtlNumLabel>(
            m_room.showTime == 1 ? "bonus" : "lucky", n);
        for (int32_t f = 0; f < 4; ++f) {
            // The row is the tens digit and the friend slot the units: the third row, n = 3, takes
            // numbers 31 to 34.
            c.friends[f] = layerctl::FindNumbered<Ctl2D::CCtlStatic>("FriendValue", n * 10 + f + 1);
            layerctl::Show(c.friends[f], false);
        }
        if (UI() != nullptr) {
            c.reveal = UI()->FindEffect("tranwinRank" + std::to_string(n));
        }
        for (Ctl2D::CCtlEventSink* const hidden :
             {static_cast<Ctl2D::CCtlEventSink*>(c.frame), static_cast<Ctl2D::CCtlEventSink*>(c.pad),
              static_cast<Ctl2D::CCtlEventSink*>(c.magic), static_cast<Ctl2D::CCtlEventSink*>(c.bonus),
              static_cast<Ctl2D::CCtlEventSink*>(c.grade)}) {
            layerctl::Show(hidden, false);
        }
        // In the match channel the star is hidden in place of the level-up picture, which then
        // stays as the layout has it.
        layerctl::Show(match ? layerctl::FindNumbered("Star", n)
                             : static_cast<Ctl2D::CCtlEventSink*>(c.levelUp),
                       false);
        if (c.nick != nullptr) {
            c.nick->SetText("");
        }
        // Gift buttons start hidden and disabled, but their handlers are attached here, so showing
        // one later also needs an Enable.
        if (InChannelBelowMatch()) {
            for (const char* gift : {"redbaoS", "redbaoB", "GiftRose", "GiftChocolate"}) {
                Ctl2D::CCtlEventSink* const button = layerctl::FindNumbered(gift, n);
                if (button == nullptr) {
                    continue;
                }
                layerctl::Show(button, false);
                layerctl::Enable(button, false);
                const std::string g = gift;
                // The rose button has two meanings. With festive kind 3 it gets its own handler,
                // and with other kinds it shares the chocolate's. Both sizes of red envelope end
                // in OnRedEnvelope.
                if (g == "GiftChocolate" || (g == "GiftRose" && m_room.festiveKind != 3)) {
                    button->m_onCommand.Add(NewDelegate(this, &CStatisticDlg::OnGiftChocolate));
                } else if (g == "GiftRose") {
                    button->m_onCommand.Add(NewDelegate(this, &CStatisticDlg::OnGiftRose));
                } else {
                    button->m_onCommand.Add(NewDelegate(this, &CStatisticDlg::OnRedEnvelope));
                }
            }
        }
    }
}

void CStatisticDlg::SendShown() {
    // The message has no field for its own shape: byte 0, the level-passed byte, then a third byte
    // that depends on the room. A pet game sends m_loverValue, otherwise a plain room sends
    // m_specialRatio, and other rooms stop after two bytes. The pet test comes first, so a pet
    // game never sends the ratio.
    CMsg msg(MSG_PLAY_DANCE_END);
    MsgWriteByte(msg, 0);
    MsgWriteByte(msg, m_levelPassed);
    const bool plainRoom = IsPlainRoom();
    if (m_gameKind == STATIS_KIND_PET) {
        MsgWriteByte(msg, m_loverValue);
    } else if (plainRoom) {
        MsgWriteByte(msg, m_specialRatio);
    }
    GameSend(msg, 1);
}

// --- results and messages ------------------------------------------------------------------------

void CStatisticDlg::TakeResults(StatisResults results) {
    // Newer results replace ones still waiting. Before Create has finished, or after the dialog
    // has closed, they are merely kept, and Create fills them in its last step.
    m_pending = std::move(results);
    if (IsCreated() && !IsClosed()) {
        FillPending();
    }
}

bool CStatisticDlg::TakeResultMsg(CMsg& msg, const StatisShape& shape, const StatisSeats& seats,
                                  int32_t playerCount) {
    std::optional<StatisResultMsg> read = ReadStatisResults(msg, shape);
    if (!read) {
        // A message that cannot be read leaves no partial rows behind: the refusal is noted and
        // the method returns before anything is arranged or sent.
        m_refused = true;
        EnableOk();  // no rows will come to enable it: the player still goes on
        return false;
    }
    StatisResults results = ArrangeStatisResults(*read, shape, seats, playerCount);
    // Sent before TakeResults, which moves `results` away and leaves loverWinners unusable.
    if (results.loverWinners) {
        CMsg winners(MSG_LOVER_WINNERS);
        for (const uint8_t mark : *results.loverWinners) {
            MsgWriteByte(winners, mark);
        }
        GameSend(winners, 0);
    }
    const bool certification = read->variant == STATIS_CERTIFICATION;
    TakeResults(std::move(results));
    // Certification results fill the rows like the others but do not mark the room's results as
    // received.
    if (g_pRoomData != nullptr && !certification) {
        g_pRoomData->m_resultsReceived = 1;
    }
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_bossNotice = 0;  // the results end the boss logo
    }
    return true;
}

void CStatisticDlg::FillPending() {
    if (!m_pending) {
        return;
    }
    // Taken out and cleared before any row is filled, so the same results are shown once and a
    // second call returns at once.
    StatisResults results = std::move(*m_pending);
    m_pending.reset();
    // The row count, activity notice and gift phase are set before the first FillRow call, so they
    // already belong to these results when the rows are filled.
    SetRowCount(results.rowCount);
    m_activityNotice = results.activityNotice;
    m_room.giftPhase = results.giftPhase;  // the room's flag, as the results set it
    if (results.bestScore) {
        SetBestScore(*results.bestScore);
    }
    for (StatisPlacedRow& placed : results.rows) {
        // The placed index, not the position in the list, says which row of the screen is filled.
        FillRow(placed.row, placed.index);
    }
    // Only the low byte is the grow kind: 0x0102 gives 2.
    SetGrowKind(static_cast<uint8_t>(results.grow & 0xFF));
    ShowGiftCountdown(results.giftPhase);
    // This and the tie rule correct what the rows have already shown, so they must follow the
    // loop.
    if (results.overrideFirstPlace) {
        OverrideFirstPlace();
    }
    if (results.hideWinLoseOnTie) {
        HideWinLoseOnTie();
    }
}

void CStatisticDlg::OnMsg(CMsg* msg) {
    // Once closed, the dialog takes no more messages, so a late one cannot replace the chosen next
    // state.
    if (msg == nullptr || IsClosed()) {
        return;
    }
    // The gift handler sees the message first; one it takes does not reach the switch.
    if (OnGiftMsg(*msg)) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_SERVER_MOVED:
            Finish(NEXT_SERVER_SELECT);
            break;
        case MSG_MATCH_LOBBY_RETURN:
            Finish(NEXT_MATCH_LOBBY);
            break;
        default:
            break;  // 2107 and 4017 are ignored
    }
}

// --- the ways out --------------------------------------------------------------------------------

void CStatisticDlg::Finish(int32_t next) {
    // The next state is stored before MarkClosed, so whoever sees the dialog closed finds the
    // destination ready. A fade already running is left alone.
    m_nextState = next;
    if (UI() != nullptr && !UI()->IsFading()) {
        UI()->FadeOut(FADE_MS);
    }
    MarkClosed();
}

// A match over, the web state shows the match channel's page (its ranking and way back in).
void CStatisticDlg::LeaveMatchChannel() {
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->m_webPageKind = MATCH_WEB_PAGE;
    }
    GameSend(CMsg(MSG_SERVER_LEAVE), 1);
}

// The stage's own cameras (a love test's, a reveal's) end with the song: the way out fades on
// the default camera.
void CStatisticDlg::ClearCamera() {
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
    }
}

void CStatisticDlg::Leave(int32_t next, bool byOk) {
    m_nextState = next;
    ClearCamera();
    if (UI() != nullptr) {
        // OK starts the fade anew even if one is running and also turns off the dialog layer. The
        // timed way out respects a running fade and leaves the layer on. Both stop the screen's
        // input or display through EnableScreen.
        if (byOk || !UI()->IsFading()) {
            UI()->FadeOut(FADE_MS);
        }
        UI()->EnableScreen(false);
        if (byOk) {
            UI()->EnableDialogLayer(false);
        }
    }
    MarkClosed();
}

// The badge challenge leaves the room; the owner takes the player to the hall.
void CStatisticDlg::LeaveBadgeChallenge() {
    GameSend(CMsg(MSG_ROOM_LEAVE), 1);
    if (UI() != nullptr) {
        UI()->OpenMessageBox(0, 0, 0, 0);
        UI()->SetMessageString(Gbk("退回大厅……"));
    }
    ClearCamera();
    // Passes m_nextState back to itself: the destination is left as it was, and Finish adds the
    // fade and the closing.
    Finish(m_nextState);
}

void CStatisticDlg::AutoClose(uint32_t now) {
    // Three things hold the screen open: a timer not armed, a partner channel, or too little time.
    // Reaching AUTO_CLOSE_MS exactly is enough to close.
    if (!m_autoArmed || m_partnerChannel != 0 || ClockElapsed(m_autoStart, now) < AUTO_CLOSE_MS) {
        return;
    }
    // The badge challenge is tested before the channel kind, so it sends the room-leave message
    // and never the match channel's.
    if (m_room.subKind == STATIS_SUB_BADGE) {
        LeaveBadgeChallenge();
        return;
    }
    // The stage match counts as a match here and leaves for the web state. OnOk treats it
    // differently and does no more than close.
    const bool match = m_room.channelKind == CHANNEL_KIND_MATCH ||
                       m_room.channelKind == CHANNEL_KIND_STAGE_MATCH;
    if (match) {
        LeaveMatchChannel();
    }
    // A match goes to the web state. Otherwise a player whose seat was removed goes to the hall,
    // as there is no seat to return to, and the rest go back to the room.
    Leave(match ? NEXT_WEB : m_room.ownSeatState == SEAT_REMOVED ? NEXT_HALL : NEXT_ROOM, false);
}

void CStatisticDlg::OnOk(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // A second press after closing must not send the leave messages or start the fade again.
    if (IsClosed()) {
        return;
    }
    // The stage match sends nothing, does not fade and leaves m_nextState untouched.
    if (m_room.channelKind == CHANNEL_KIND_STAGE_MATCH) {
        MarkClosed();
        return;
    }
    if (m_room.subKind == STATIS_SUB_BADGE) {
        LeaveBadgeChallenge();
        return;
    }
    const bool match = m_room.channelKind == CHANNEL_KIND_MATCH;
    if (match) {
        LeaveMatchChannel();
    }
    Leave(match ? NEXT_WEB : m_room.ownSeatState == SEAT_REMOVED ? NEXT_HALL : NEXT_ROOM, true);
}

void CStatisticDlg::Cancel() {
    // Cancelling goes through the OK control instead of calling Leave, so there is one path out to
    // maintain.
    StatisPressOk(*this, m_ok);
}

void CStatisticDlg::OnSaveRecord(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // Nothing is saved here: the flag records the wish, and hiding the button shows that it was
    // taken.
    m_saveReplay = 1;
    layerctl::Show(m_saveRecord, false);
}

void CStatisticDlg::OnEmblemOk(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    layerctl::Show("GetEmblem", false);
}

void CStatisticDlg::OnCloseLucky(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    layerctl::Show("win_lingqu", false);
}
