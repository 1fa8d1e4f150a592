// The beat-battle result screen: its layout and what its first run sends, the rows and the own
// row's values, the reveal, the envelope and chocolate phase, and the ways out.

#include "dialog/statis/StatisticDlg_KX.h"

#include <algorithm>
#include <initializer_list>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "dialog/statis/StatisticDlg_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/social/FriendNameList.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "system/CameraMgr.h"

namespace {

constexpr int32_t  KX_NOTICE_BOX_KIND   = 0;
constexpr uint32_t KX_PET_NUMBER_COLOUR = 0xffddfdff;

// Family-shop item ids and the marks they light on this screen.
constexpr std::initializer_list<int32_t> KX_EXP_ITEMS = {605, 610, 613};
constexpr std::initializer_list<int32_t> KX_HONOUR    = {602, 607};
constexpr std::initializer_list<int32_t> KX_BADGE     = {614};

bool OwnsAny(const std::vector<int32_t>& items, std::initializer_list<int32_t> ids) {
    return std::any_of(ids.begin(), ids.end(), [&items](int32_t id) {
        return std::find(items.begin(), items.end(), id) != items.end();
    });
}

// The number controls take signed values. Counts above the signed maximum are held there and do
// not turn negative: 3000000000 becomes 2147483647.
int32_t CountOf(uint32_t value) {
    return static_cast<int32_t>(std::min<uint32_t>(value, 0x7FFFFFFFu));
}

}  // namespace

// --- construction --------------------------------------------------------------------------------

CStatisticDlg_KX::FamilyOutcome CStatisticDlg_KX::FamilyOutcomeOf(uint32_t scoreA, uint32_t scoreB) {
    // The result is told from side A: 2 when A is ahead, 1 for a tie, 0 when B is ahead. The
    // emblem repeats that code only when the better score reaches EMBLEM_SCORE. With 500 against
    // 700 the result is 0 and 700 is the score tested; in a tie either score would do, and A's is
    // taken.
    FamilyOutcome out;
    out.result = scoreA > scoreB ? 2 : scoreA == scoreB ? 1 : 0;
    const uint32_t winner = out.result == 0 ? scoreB : scoreA;
    out.emblem = winner >= EMBLEM_SCORE ? out.result : NO_EMBLEM;
    return out;
}

// The platform clock serves until another is set, so the timing works without one.
CStatisticDlg_KX::CStatisticDlg_KX(uint8_t levelPassed)
    : m_clock(ClockNowMs), m_levelPassed(levelPassed) {}

CStatisticDlg_KX::CStatisticDlg_KX(uint8_t levelPassed, uint8_t familyResult, uint8_t familyEmblem)
    : m_clock(ClockNowMs),
      m_levelPassed(levelPassed),
      m_familyResult(familyResult),
      m_familyEmblem(familyEmblem) {}

// The UI may already be gone when the dialog is destroyed, hence the test. The layout is closed
// only if Create got to its end; a failed load leaves m_layoutReady unset.
CStatisticDlg_KX::~CStatisticDlg_KX() {
    if (UI() != nullptr) {
        CloseOwnMessageBox();
        if (m_layoutReady) {
            CloseOwnDialogLayout();
        }
    }
}

// An empty clock function falls back to the platform clock, since calling it would throw.
uint32_t CStatisticDlg_KX::Now() const {
    return m_clock ? m_clock() : ClockNowMs();
}

bool CStatisticDlg_KX::BelowMatch() const {
    return m_room.channelKind < CHANNEL_KIND_MATCH;
}

// Not the opposite of BelowMatch: a channel kind above the match kind that is not the stage match
// satisfies neither. Code that asks one question should not be switched to the other.
bool CStatisticDlg_KX::InMatch() const {
    return m_room.channelKind == CHANNEL_KIND_MATCH || m_room.channelKind == CHANNEL_KIND_STAGE_MATCH;
}

// Gives -1 for an index outside the rows as well as for a row that got no head, so callers need no
// range test.
int32_t CStatisticDlg_KX::GetHeadShown(int32_t index) const {
    return index >= 0 && index < STATIS_ROWS ? m_headShown[index] : -1;
}

// --- the first run -------------------------------------------------------------------------------

void CStatisticDlg_KX::Create() {
    // Prepares the whole screen once: it loads the layout, hooks the buttons, hides what later
    // steps reveal, sends the opening messages and finally fills the rows that arrived early. The
    // order matters, because the filling and the later steps show controls that are hidden here.
    if (UI() == nullptr) {
        return;
    }
    if (!StatisLoadLayout(*this, IsPetLayout() ? LAYOUT_PET : LAYOUT, &m_folder)) {
        // Without a screen nobody could leave it: finish as the OK button would.
        m_nextState = m_room.ownSeatState == SEAT_REMOVED ? CStatisticDlg::NEXT_HALL : CStatisticDlg::NEXT_ROOM;
        // Update returns at once on a closed dialog, so no later step touches the controls that
        // failed to load.
        MarkClosed();
        return;
    }
    // The grade pictures are looked up in the folder the layout load has just reported, so this
    // cannot move above it.
    StatisLoadGradeFrames(m_folder, &m_gradeFrames);
    if (IsPetLayout()) {
        if (auto* const gain = layerctl::Find<Ctl2D::CCtlLabel>("petexp_num")) {
            gain->SetTextColour(KX_PET_NUMBER_COLOUR);
        }
        if (auto* const bar = layerctl::Find<Ctl2D::CCtlProgressBar>("pro_exp")) {
            // FillRow sets this bar from StatisPetPercent, so its range has to be a percentage.
            bar->SetRange(0, 100);
        }
    }
    for (const char* name : {"NoticeJar", "Noticeact1", "Noticeact2", "Noticeact3"}) {
        layerctl::Show(name, false);
    }
    m_ok = layerctl::Find("ok");
    if (m_ok != nullptr) {
        m_ok->m_onCommand.Add(NewDelegate(this, &CStatisticDlg_KX::OnOk));
        // OK stays locked until FillRow has a row to show; it unlocks the button with the first
        // one.
        m_ok->Enable(false);
    }
    m_saveRecord = layerctl::Find("saverecord");
    if (m_saveRecord != nullptr) {
        m_saveRecord->m_onCommand.Add(NewDelegate(this, &CStatisticDlg_KX::OnSaveRecord));
        // With the spectator flag set the replay button is both hidden and disabled, so it can
        // neither be seen nor used.
        if (m_spectator != 0) {
            layerctl::Show(m_saveRecord, false);
            layerctl::Enable(m_saveRecord, false);
        }
    }
    layerctl::Show("YouWin", false);
    layerctl::Show("YouLose", false);
    BindRows();
    for (const char* name : {"exp", "expadd", "expall"}) {
        layerctl::Show(name, false);
    }
    CreateGifts();
    for (int32_t i = 1; i <= STATIS_ROWS; ++i) {
        layerctl::Show(layerctl::FindNumbered("PlayerHead", i), false);
    }
    layerctl::Show("MissionDlg", false);
    if (!IsPetLayout()) {
        layerctl::Show("GetEmblem", false);
        layerctl::SetLabelText("emblemlabel", Gbk("成功夺取对方家族徽章"));
        if (Ctl2D::CCtlEventSink* const ok = layerctl::Find("emblemok")) {
            ok->m_onCommand.Add(NewDelegate(this, &CStatisticDlg_KX::OnEmblemOk));
        }
    }
    if (Ctl2D::CCtlEventSink* const close = layerctl::Find("close")) {
        close->m_onCommand.Add(NewDelegate(this, &CStatisticDlg_KX::OnCloseLucky));
    }
    layerctl::Show("win_lingqu", false);
    layerctl::Show("hqian", false);

    // The level byte sent here is the one given at construction. FillOwnValues later overwrites
    // m_levelPassed with the own row's level-up, so this message has to go before the early rows
    // are filled at the end.
    CMsg shown(MSG_PLAY_DANCE_END);
    MsgWriteByte(shown, 0);
    MsgWriteByte(shown, m_levelPassed);
    GameSend(shown, 1);
    // A beat battle has no show time: the room's byte goes back to none with the song over.
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_teamMode4 = 0;
    }
    SendKeyPressCount();
    // Outside the match channels the activity panels are cleared first and their contents
    // requested afterwards, so the answers find them hidden. FillFamilyMarks counts on this too:
    // it only ever shows the three LB marks of the family shop.
    if (!InMatch()) {
        for (const char* name :
             {"acctimes", "gametimes", "acctimes_cohabit", "actname", "meili", "jiazurongyu", "cishu",
              "LB_Exp", "LB_Honor", "LB_Bedge", "WinCohabitData", "LBCohabitActSign", "WinDegreeData",
              "LBDegreeActSign", "LBWanChengPanShu", "LBDegreePanShuAddOne", "LBDegreePanShuSubOne"}) {
            layerctl::Show(name, false);
        }
        for (int32_t i = 1; i <= 4; ++i) {
            layerctl::Show(layerctl::FindNumbered("LBCohabit", i), false);
        }
        GameSend(CMsg(MSG_ACT_PROGRESS_REQUEST), 1);
        GameSend(CMsg(MSG_ACT_PLAY_COUNT_REQUEST), 1);
    }
    // StepBanner shows these again for grow kinds 1 and 2, under the same channel test.
    if (BelowMatch()) {
        for (const char* name : {"growvalue", "growvalue1", "growvalue2"}) {
            layerctl::Show(name, false);
        }
    }
    // Must be set before the loop below. FillRow would otherwise put each row back into
    // m_earlyRows and fill nothing.
    m_layoutReady = true;
    // The list is moved into a local, so the loop does not walk a member that FillRow can append
    // to. The clear leaves the moved-from vector certainly empty.
    std::vector<std::pair<StatisRow, int32_t>> early = std::move(m_earlyRows);
    m_earlyRows.clear();
    for (const auto& [row, index] : early) {
        FillRow(row, index);
    }
}

// Brings the rows to their blank state and hooks their gift buttons. The UI is used without a
// test, so this may run only after Create has made sure of it.
void CStatisticDlg_KX::BindRows() {
    for (int32_t n = 1; n <= STATIS_ROWS; ++n) {
        layerctl::Show(layerctl::FindNumbered("Rank", n), false);
        layerctl::Show(layerctl::FindNumbered("levelup", n), false);
        layerctl::SetLabelText("nick" + std::to_string(n), "");
        layerctl::Show(layerctl::FindNumbered("level", n), false);
        m_reveal[n - 1] = UI()->FindEffect("tranwinRank" + std::to_string(n));
        for (const char* gift : {"redbaoS", "redbaoB", "GiftRose", "GiftChocolate"}) {
            Ctl2D::CCtlEventSink* const button = layerctl::FindNumbered(gift, n);
            // A layout may lack some of these buttons; the missing ones are skipped and the rest
            // still work.
            if (button == nullptr) {
                continue;
            }
            StatisShowAndEnable(button, false);
            // The first letter tells the handlers apart: the two redbao names go to OnRedEnvelope,
            // the two Gift names to OnGift. A new gift name has to fit this rule or be given a
            // test of its own.
            if (gift[0] == 'r') {
                button->m_onCommand.Add(NewDelegate(this, &CStatisticDlg_KX::OnRedEnvelope));
            } else {
                button->m_onCommand.Add(NewDelegate(this, &CStatisticDlg_KX::OnGift));
            }
        }
    }
}

// Sets the phase's start values. FillRow offers no gifts while m_notSeated is 1, and a negative
// counter keeps StepGifts from ticking.
void CStatisticDlg_KX::CreateGifts() {
    m_notSeated   = StatisSeatedPlayer(m_room.seatPlayers, m_room.localName) == nullptr ? 1 : 0;
    m_counterTime = Now();
    m_counter     = StatisOpenGiftCounters(m_room.festiveKind, m_stock);
    if (m_counter < 0) {
        layerctl::Show("timer", false);  // no roses' countdown here
    }
}

// --- the rows ------------------------------------------------------------------------------------

void CStatisticDlg_KX::FillRow(const StatisRow& row, int32_t index) {
    if (index < 0 || index >= STATIS_ROWS) {
        return;  // six rows of controls
    }
    // Results can arrive before Create has loaded the controls. The row is kept as a copy, since
    // the reference may not outlive this call, and Create fills the kept rows in their order of
    // arrival.
    if (!m_layoutReady) {
        m_earlyRows.emplace_back(row, index);
        return;
    }
    const uint32_t now = Now();
    const bool     own = row.seat == m_room.ownSeat;
    const int32_t  n   = index + 1;
    FillFamilyMarks();
    // A gift needs a seated giver and another player who has a place. In all other cases the
    // envelope buttons are put away.
    if (m_notSeated == 0 && row.place != STATIS_NO_PLACE && row.nickname != m_room.localName) {
        FillRowGifts(row, index);
    } else {
        StatisShowAndEnable("redbaoS", index, false);
        StatisShowAndEnable("redbaoB", index, false);
    }
    const int32_t head = StatisFillHead(m_room.seatPlayers, row, index, m_folder);
    // A negative answer leaves the head recorded earlier for this row.
    if (head >= 0) {
        m_headShown[index] = head;
    }
    // Only the first row starts the clocks of the reveal and of the automatic close. Later rows
    // must not restart them, or the screen would stay open longer with each one.
    if (m_rowsStarted == 0) {
        m_autoStart = now;
        m_autoArmed = true;
        m_stageTime = now;
    }
    m_rowsStarted = 1;
    layerctl::Enable(m_ok, true);
    layerctl::Show(layerctl::FindNumbered("Rank", n), true);
    if (IsPetLayout()) {
        layerctl::SetNumber(layerctl::FindNumbered("petscore", n), CountOf(row.petScore));
        if (auto* const bar = layerctl::Find<Ctl2D::CCtlProgressBar>("pro_exp")) {
            bar->SetPos(StatisPetPercent(row.petExpTotal, row.petLevel));
        }
        layerctl::SetLabelText("petexp_num", FormatText("%u EXP", row.petExpTotal));
    }
    // A player without a place is shown as rank 0, so the marker value itself does not appear on
    // screen.
    const uint8_t place = row.place == STATIS_NO_PLACE ? 0 : row.place;
    layerctl::SetNumber(layerctl::FindNumbered("rank", n), place);
    // Each of the two flags describes all rows together: one row that is not first clears
    // m_allFirst, and one row with a place clears m_allUnplaced. Filling a row never sets them
    // again.
    if (row.place != 1) {
        m_allFirst = 0;
    }
    if (row.place != STATIS_NO_PLACE) {
        m_allUnplaced = 0;
    }
    // The rank number and the level-up sign exclude each other, so exactly one of them is switched
    // on for the row.
    layerctl::Show(layerctl::FindNumbered("rank", n), row.levelUp == 0);
    layerctl::Show(layerctl::FindNumbered("levelup", n), row.levelUp != 0);
    if (row.levelUp != 0) {
        PlaySound(CStatisticDlg::SOUND_LEVEL_UP);
    }
    if (own) {
        FillOwnValues(row);
    }
    // The experience numbers stand at 0 until StepExperience rolls them up.
    for (const char* name : {"exp", "expadd", "expall"}) {
        layerctl::SetNumber(name, 0);
    }
    if (auto* const nick = layerctl::FindNumbered<Ctl2D::CCtlLabel>("nick", n)) {
        nick->SetText(row.nickname);
        nick->SetTextColour(StatisNameColour(row.colour));
    }
    // The control prefixes differ from the field names in one place: the great label shows the
    // row's good count.
    const std::pair<const char*, uint32_t> counts[] = {
        {"perfect", row.perfect}, {"great", row.good}, {"cool", row.cool},
        {"bad", row.bad},         {"miss", row.miss},  {"combo", row.combo}};
    for (const auto& [prefix, value] : counts) {
        layerctl::SetNumber(layerctl::FindNumbered(prefix, n), CountOf(value));
    }
    if (own) {
        m_emblemPicture = row.emblemPicture;
        m_emblemCount   = row.emblemCount;
        layerctl::SetNumber("G1", CountOf(row.moneyA));
        layerctl::SetNumber("G2", CountOf(row.moneyB));
        layerctl::SetNumber("G", CountOf(row.moneyA + row.moneyB));
    }
    layerctl::SetNumber(layerctl::FindNumbered("score", n), CountOf(row.score));
    // FillOwnResult reads m_emblemWon, m_emblemPicture and m_emblemCount, which the two own-seat
    // blocks above have set, so it has to come after both. Those blocks know the own row by its
    // seat, this one by its nickname.
    if (row.nickname == m_room.localName) {
        FillOwnResult(row);
    }
    // Number 0 means no draw. Otherwise Update keeps the digits rolling while m_luckyRolling is
    // set, until StepReveal reaches the lucky stage and reveals m_luckyNumber.
    if (own && row.luckyNumber != 0) {
        m_luckyNumber  = row.luckyNumber;
        m_luckyRolling = 1;
        m_luckyTime    = Now();
        layerctl::Show("win_lingqu", true);
        layerctl::Enable("close", false);
    }
}

// Lights the marks of owned family-shop items, each under its own condition: experience in sub
// modes 2 to 6, in the family mode or in a family battle; honour in the last two; the badge in the
// family mode alone. It runs again for each row, which is harmless because it only shows controls.
void CStatisticDlg_KX::FillFamilyMarks() {
    const std::vector<int32_t>& items = m_room.familyShopItems;
    if (items.empty() || m_room.channelKind == CHANNEL_KIND_MATCH ||
        m_room.channelKind == CHANNEL_KIND_STAGE_MATCH) {
        return;
    }
    const bool family = m_subMode == SUB_FAMILY;
    const bool battle = m_room.familyBattle != 0;
    if (OwnsAny(items, KX_EXP_ITEMS) &&
        ((m_subMode >= 2 && m_subMode <= 6) || family || battle)) {
        layerctl::Show("LB_Exp", true);
    }
    if ((family || battle) && OwnsAny(items, KX_HONOUR)) {
        layerctl::Show("LB_Honor", true);
    }
    if (family && OwnsAny(items, KX_BADGE)) {
        layerctl::Show("LB_Bedge", true);
    }
}

// Envelopes follow the stock alone. Chocolates need a gift left and a receiver of the other
// gender, and the giver's gender picks the single button that shows.
void CStatisticDlg_KX::FillRowGifts(const StatisRow& row, int32_t index) {
    if (m_room.festiveKind == STATIS_FESTIVE_ENVELOPES) {
        StatisShowEnvelopeButtons(index, m_stock);
        return;
    }
    StatisShowAndEnable("redbaoS", index, false);
    StatisShowAndEnable("redbaoB", index, false);
    if (m_room.festiveKind != STATIS_FESTIVE_CHOCOLATES || m_stock.gifts <= 0) {
        return;
    }
    const CPlayerInfo* const seated = StatisSeatedPlayer(m_room.seatPlayers, row.nickname);
    if (seated == nullptr) {
        return;  // nobody seated by that name: no gender to tell the gift by
    }
    if ((seated->gender != 0) == (m_stock.gender != 0)) {
        StatisShowAndEnable("GiftRose", index, false);
        return;
    }
    // OnGift makes the same choice from the same byte when it picks the item id and the button to
    // hide, so the two must change together.
    const bool rose = m_stock.gender != 0;
    StatisShowAndEnable("GiftRose", index, rose);
    StatisShowAndEnable("GiftChocolate", index, !rose);
}

// Reads the codes that FamilyOutcomeOf produces, for the result and for the emblem alike. Code 2
// wins for the seats of m_teamA and 0 for those of m_teamB. A tie counts as won for both sides, so
// any seat from 0 to 5 passes. Another code means nobody won.
bool CStatisticDlg_KX::FamilyWon(uint8_t result) const {
    const uint8_t seat = m_room.ownSeat;
    const auto    in   = [seat](const std::array<uint8_t, 3>& team) {
        return std::find(team.begin(), team.end(), seat) != team.end();
    };
    switch (result) {
        case 2:
            return in(m_teamA);
        case 1:
            return seat < STATIS_ROWS;
        case 0:
            return in(m_teamB);
        default:
            return false;
    }
}

// Works out the own player's win flag and keeps the values that the later stages show. The family
// mode goes by the team outcome, the other modes by place.
void CStatisticDlg_KX::FillOwnValues(const StatisRow& row) {
    if (m_subMode == SUB_FAMILY) {
        m_win       = FamilyWon(m_familyResult) ? 1 : 0;
        m_emblemWon = FamilyWon(m_familyEmblem) ? 1 : 0;
    } else if (m_room.teamPlay == 0) {
        const int32_t players = m_room.playerCount;
        // The upper half wins, rounded down: with 5 players the limit is 2, so places 1 and 2 win
        // and place 3 loses. A lone player wins without a comparison.
        m_win = players < 2 || row.place <= players / 2 ? 1 : 0;
    } else {
        // In team play the place is compared with half the number of teams: with 2 teams only
        // place 1 wins.
        m_win = row.place <= m_room.teamCount / 2 ? 1 : 0;
    }
    // Comes after all three rules, because the family outcome and the lone player's win do not
    // look at the place.
    if (row.place == STATIS_NO_PLACE) {
        m_win = 0;
    }
    m_baseGain    = row.expTotal;
    m_bonusGain   = static_cast<uint32_t>(static_cast<int32_t>(row.bonusA)) + row.bonusC;
    // From here on the member means the own row's level-up. The task stage tests it, and a player
    // who has just gone up gets no level task.
    m_levelPassed = row.levelUp;
    m_showTask    = row.showTask;
    const CPlayerInfo* const local = LocalPlayerRecord();
    // Without a local record the level keeps its earlier value, and the level box below works with
    // that.
    if (local != nullptr) {
        m_localLevel = local->level;
    }
    if (row.levelUp != 0 && StatisOpenLevelBox(m_localLevel)) {
        PlaySound(CStatisticDlg::SOUND_LEVEL_BOX);
    }
}

// Opens the extra boxes of the own row. The emblem needs the family mode, a count above 0 and
// m_emblemWon, which FillOwnValues must have set before.
void CStatisticDlg_KX::FillOwnResult(const StatisRow& row) {
    if (m_subMode == SUB_FAMILY && m_emblemCount != 0 && m_emblemWon != 0) {
        StatisShowEmblem(m_emblemPicture, m_emblemCount);
    }
    if (StatisOpenAwardBox(row.awardKind)) {
        PlaySound(CStatisticDlg::SOUND_AWARD);
    }
    if (row.noticeOff == 0 && UI() != nullptr) {
        const int32_t kind = StatisOnlineNotice(row.onlineMinutes);
        // A negative kind means that no notice is due. Otherwise flag 0 makes Update step the
        // notice from m_noticeStart until it reports its end, when the flag returns to -1.
        if (kind >= 0) {
            m_noticeKind  = kind;
            m_noticeFlag  = 0;
            m_noticeStart = Now();
            UI()->OpenMessageBox(KX_NOTICE_BOX_KIND, 0, 0, 0);
        }
    }
}

void CStatisticDlg_KX::ShowLevelTask() {
    StatisShowLevelTask(m_localLevel);
}

// --- every frame ---------------------------------------------------------------------------------

void CStatisticDlg_KX::Update() {
    // True after Leave and also after a failed load in Create; in both cases nothing may run any
    // more.
    if (IsClosed()) {
        return;
    }
    const uint32_t now = Now();
    if (m_noticeFlag != -1 && !StatisStepNotice(m_noticeKind, m_noticeStart, now)) {
        m_noticeFlag = -1;
    }
    if (m_luckyRolling != 0 && StatisLuckyRollDue(m_luckyTime, now)) {
        m_luckyTime = now;
        StatisRollLucky(&m_rollSeed, now);
    }
    // The reveal goes before the gifts because StepGifts reads m_stage: the frame that shows the
    // last row can already count a tick.
    StepReveal(now);
    // Counted from the first filled row, so a screen that has received no rows does not close by
    // itself. The return keeps the gift phase from running on a closed dialog.
    if (m_autoArmed && ClockElapsed(m_autoStart, now) >= CStatisticDlg::AUTO_CLOSE_MS) {
        Leave(false);
        return;
    }
    StepGifts(now);
}

// A chain of stages, each measured from m_stageTime and restarting it when it acts, so the waits
// add up one after another. At most one step is taken per call, and a slow frame delays the chain
// but does not skip a stage.
void CStatisticDlg_KX::StepReveal(uint32_t now) {
    const uint32_t waited = ClockElapsed(m_stageTime, now);
    switch (m_stage) {
        case CStatisticDlg::STAGE_ROWS:
            if (m_rowsStarted == 0 || waited < CStatisticDlg::REVEAL_ROW_MS) {
                break;
            }
            m_stageTime = now;
            // The guard protects m_reveal when m_rowCount is above six; the count goes on without
            // effect or sound until it gets there. Four rows appear about 300, 600, 900 and 1200
            // ms after the first one was filled. A row count of 0 still takes one step.
            if (m_revealed < STATIS_ROWS) {
                StatisRestartEffect(m_reveal[m_revealed]);
                PlaySound(CStatisticDlg::SOUND_ROW_REVEAL);
            }
            ++m_revealed;
            if (m_revealed >= m_rowCount) {
                m_stage = CStatisticDlg::STAGE_EXP;
            }
            break;
        case CStatisticDlg::STAGE_EXP:
            if (waited >= STATIS_EXP_WAIT_MS) {
                m_stageTime = now;
                StepExperience();
            }
            break;
        case CStatisticDlg::STAGE_EXP_ROLL:
            if (waited >= STATIS_EXP_ROLL_WAIT_MS) {
                m_stageTime = now;
                m_stage     = CStatisticDlg::STAGE_BANNER;
            }
            break;
        case CStatisticDlg::STAGE_BANNER:
            if (waited >= STATIS_BANNER_WAIT_MS) {
                m_stageTime = now;
                StepBanner();
            }
            break;
        case CStatisticDlg::STAGE_LUCKY:
            if (waited >= STATIS_LUCKY_WAIT_MS) {
                m_stageTime = now;
                m_stage     = CStatisticDlg::STAGE_TASK;
                // The stage has already moved on, so the chain continues with or without a draw.
                // Clearing the flag ends the rolling in Update, which would otherwise write over
                // the revealed number.
                if (m_luckyRolling != 0 && !InMatch()) {
                    PlaySound(CStatisticDlg::SOUND_LUCKY);
                    StatisRevealLucky(m_luckyNumber);
                    m_luckyRolling = 0;
                }
            }
            break;
        case CStatisticDlg::STAGE_TASK:
            if (waited >= STATIS_TASK_WAIT_MS) {
                m_stageTime = now;
                if (m_levelPassed == 0 && m_showTask != 0) {
                    ShowLevelTask();
                    layerctl::Show("MissionDlg", true);
                }
                m_stage = CStatisticDlg::STAGE_DONE;
            }
            break;
        default:
            break;
    }
}

void CStatisticDlg_KX::StepExperience() {
    layerctl::Show("exp", true);
    layerctl::Show("expadd", true);
    layerctl::Show("expall", !IsPetLayout());
    // Without a base gain there is nothing to roll, even if a bonus exists, and the roll stage
    // with its wait is left out.
    if (m_baseGain == 0) {
        m_stage = CStatisticDlg::STAGE_BANNER;
        return;
    }
    // The pet layout has the total hidden, and the same condition tells the roll whether to
    // include it.
    StatisRollExperience(m_baseGain, m_bonusGain, !IsPetLayout());
    PlaySound(CStatisticDlg::SOUND_EXP_ROLL);
    m_stage = CStatisticDlg::STAGE_EXP_ROLL;
}

void CStatisticDlg_KX::StepBanner() {
    // The stage advances before the test, so a banner that was already shown cannot hold up the
    // chain.
    m_stage = CStatisticDlg::STAGE_LUCKY;
    if (m_bannerShown != 0) {
        return;
    }
    m_bannerShown = 1;
    if (BelowMatch() && (m_growKind == 1 || m_growKind == 2)) {
        layerctl::Show("growvalue", true);
        layerctl::Show(m_growKind == 1 ? "growvalue1" : "growvalue2", true);
        if (UI() != nullptr) {
            StatisRestartEffect(UI()->FindEffect("scalgrow"));
        }
    }
    // A spectator has neither won nor lost and sees no banner, but the sound below plays all the
    // same.
    if (m_spectator == 0) {
        if (m_win != 0) {
            StatisShowBanner("YouWin", "scalewin");
        } else {
            StatisShowBanner("YouLose", "scalelose");
        }
    }
    PlaySound(CStatisticDlg::SOUND_BANNER);
}

// The envelopes and chocolates may go for eight ticks once the rows are out, in every channel.
void CStatisticDlg_KX::StepGifts(uint32_t now) {
    // Done on every frame ahead of the timing test, so a button goes as soon as its stock is spent
    // and not at the next tick.
    StatisHideSpentGiftButtons(m_room.festiveKind, m_stock);
    // A negative counter means that there was no phase or that it is over. From 7, seven ticks
    // show the digits 6 to 0 and the eighth ends the phase. OK is left alone throughout, unlike in
    // CStatisticDlg, so the player may leave during the countdown.
    if (m_stage <= CStatisticDlg::STAGE_ROWS || m_counter < 0 ||
        ClockElapsed(m_counterTime, now) <= CStatisticDlg::GIFT_TICK_MS) {
        return;
    }
    layerctl::Show(layerctl::FindNumbered("counter", m_counter), false);
    --m_counter;
    if (m_counter >= 0) {
        layerctl::Show(layerctl::FindNumbered("counter", m_counter), true);
        m_counterTime = now;
    } else {
        EndGiftPhase();
    }
}

void CStatisticDlg_KX::EndGiftPhase() {
    if (m_giftOver != 0) {
        return;
    }
    m_giftOver = 1;
    layerctl::Show("timer", false);
    layerctl::Show("timerWord", false);
    const auto disable = [](const char* prefix) {
        for (int32_t n = 1; n <= STATIS_ROWS; ++n) {
            layerctl::Enable(layerctl::FindNumbered(prefix, n), false);
        }
    };
    // There are two endings here: envelopes have their own message, and whatever else reaches this
    // point ends as chocolates. The buttons are disabled, not hidden.
    if (m_room.festiveKind == STATIS_FESTIVE_ENVELOPES) {
        disable("redbaoS");
        disable("redbaoB");
        GameSend(CMsg(MSG_GIFT_ENVELOPE_OVER), 0);
    } else {
        disable("GiftRose");
        disable("GiftChocolate");
        GameSend(CMsg(MSG_GIFT_CHOCOLATE_OVER), 0);
    }
}

void CStatisticDlg_KX::OnMsg(CMsg* msg) {
    (void)msg;  // the beat-battle play state handles its own messages
}

// --- the buttons and the ways out ----------------------------------------------------------------

void CStatisticDlg_KX::OnRedEnvelope(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    StatisGiveEnvelope(sender, m_stock);
}

// One handler serves both gift buttons, since the giver's gender alone decides what is given. The
// stock is tested again here because clicks may come faster than StepGifts hides the buttons.
void CStatisticDlg_KX::OnGift(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    int32_t           index    = -1;
    const std::string receiver = StatisReceiverOf(sender, &index);
    if (index < 0 || m_stock.gifts <= 0) {
        return;
    }
    const bool rose = m_stock.gender != 0;
    // Hiding the button limits the giver to one gift per row.
    StatisShowAndEnable(rose ? "GiftRose" : "GiftChocolate", index, false);
    CMsg msg(MSG_GIFT_CHOCOLATE);
    StatisWriteDword(msg, rose ? GIFT_ROSE : GIFT_CHOCOLATE);
    msg << receiver;
    GameSend(msg, 0);
    --m_stock.gifts;
}

void CStatisticDlg_KX::OnOk(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // A click can still arrive after the automatic close, and leaving twice would start a second
    // fade.
    if (!IsClosed()) {
        Leave(true);
    }
}

void CStatisticDlg_KX::Cancel() {
    StatisPressOk(*this, m_ok);
}

void CStatisticDlg_KX::OnSaveRecord(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // Only raises the flag; nothing is written here. The button goes so that the choice is made
    // once.
    m_saveReplay = 1;
    layerctl::Show(m_saveRecord, false);
}

void CStatisticDlg_KX::OnEmblemOk(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    layerctl::Show("GetEmblem", false);
}

void CStatisticDlg_KX::OnCloseLucky(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    layerctl::Show("win_lingqu", false);
}

// The shared way out for the OK button and the automatic close. A removed seat leads to the hall,
// any other state back to the room.
void CStatisticDlg_KX::Leave(bool byOk) {
    m_nextState = m_room.ownSeatState == SEAT_REMOVED ? CStatisticDlg::NEXT_HALL : CStatisticDlg::NEXT_ROOM;
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
    }
    if (UI() != nullptr) {
        // OK starts its fade in any case, while the automatic close leaves a fade that is already
        // running undisturbed.
        if (byOk || !UI()->IsFading()) {
            UI()->FadeOut(CStatisticDlg::FADE_MS);
        }
        UI()->EnableScreen(false);
        // Only a click on OK also switches off the dialog layer; after the automatic close it
        // stays as it was.
        if (byOk) {
            UI()->EnableDialogLayer(false);
        }
    }
    MarkClosed();
}
