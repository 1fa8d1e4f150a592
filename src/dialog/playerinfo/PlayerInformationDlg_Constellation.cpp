// The constellation page: twelve signs whose stars a player lights one by one with elves, a trial
// per fully lit sign, and the guardians and angels the passed trials let him summon. Only the
// local player acts; anyone else's page is read-only.

#include <algorithm>
#include <cstdio>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "dialog/IUIHost.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// A star level is the index of the last lit star, so 0 already means one star is lit and this
// value stands for none.
constexpr uint8_t NO_STAR        = 0xFF;
// The same byte as NO_STAR in another role: it marks an empty constellationMark and is also what
// the page sends to hide whoever is out.
constexpr uint8_t NOT_SUMMONED   = 0xFF;
// Summon values 0 to 11 are the signs' guardians, and the angels follow on directly, so comparing
// with CONSTELLATIONS is enough to tell a guardian from an angel.
constexpr uint8_t SMALL_ANGEL    = 12;
constexpr uint8_t BIG_ANGEL      = 13;
constexpr int32_t SMALL_ANGEL_AT = 6;  // passed trials

// The wire's star bytes come in this order of signs.
constexpr int32_t WIRE_SIGNS[CPlayerInformationDlg::CONSTELLATIONS] = {8, 9, 10, 11, 4, 5,
                                                                       6, 7, 0,  1,  2, 3};

// Shown both when the page itself finds unlit stars and when the server refuses an accept with
// result 2.
constexpr const char* NOT_ALL_LIT =
    "本星座的星星没有被全部点亮，无法接受星座考验，请继续收集星座精灵点亮星星！";
// Shown by the page's own check before a summon, and for every non-zero result in the summon
// reply.
constexpr const char* NOT_PASSED = "你还没有通过本星座的考验，无法召唤本星座的守护神！";

// A trial's goal, and its progress line: a count, three counts (signs 7 and 8), or done/not.
struct Trial {
    const char* goal;
    // The number of "%d" has to match what OnTrialInfoAck passes: three values for signs 7 and 8,
    // one for the rest. A placeholder left over would stay in the text as it is.
    const char* progress;  // nullptr: "已完成" or "未完成" by the state
};
// The row is the sign's index, so rows cannot be reordered on their own. Signs 2, 6 and 10 have no
// progress format and show done or not done.
constexpr Trial TRIALS[CPlayerInformationDlg::CONSTELLATIONS] = {
    {"白羊座是不畏艰难的化身，累计在线30小时，既可完成白羊考验！", "已累计%d小时"},
    {"温柔的金牛座，每天都会虔诚的祈祷，连续10天在天使许愿池旁许愿，即可完成金牛考验！",
     "已连续许愿%d天"},
    {"天生敏锐的双子座，不畏惧任何挑战，请在一局游戏中刚好获得100个COOL,且不能GAME "
     "OVER，才可通过考验！",
     nullptr},
    {"巨蟹座非常顾家，必须连续5天，每天家族签到一次，才能完成巨蟹考验！", "已连续%d天签到"},
    {"超级领袖狮子座的超级考验：玛利沃模式下组队战5级难度以上歌曲（含5级），累计获得50场胜利。",
     "已累计%d场胜利"},
    {"处女座知性友好，愿意为伙伴付出。连续7天，每天为他人浇灌植物10盆，才能通过考验！",
     "已连续%d天浇灌他人植物"},
    {"天秤座重视平衡、拿捏恰当的考验：尝试在狩猎模式下，自身血量少于50%时狩猎成功，并且不杀死猎"
     "物！",
     nullptr},
    {"充满神秘气息的天蝎座，需要进行神秘的炼金考验！成功合成爱心弹头（红）2次，爱心弹头（黄）2次，"
     "僵尸弹头1次，即可完成天蝎考验！",
     "已合成%d次爱心弹头（红），%d次爱心弹头（黄），%d次僵尸弹头"},
    {"射手座战斗力非凡的考验！请在PK、激战、宝石对战模式下各获得5场胜利！",
     "已胜利%d场PK、%d场激战、%d场宝石对战"},
    {"摩羯座是耐心与毅力的代表，每日坚持播种，成功收获4次植物（种类不限），即可完成摩羯考验！",
     "已收获%d次植物"},
    {"水瓶座是出了名的细心，得分最后一位刚好为2，才可通过考验！", nullptr},
    {"温柔浪漫的双鱼座，需要进行情侣模式的考验，请累计进行30场情侣模式且双方达到满心！",
     "已累计%d场满心情侣模式"},
};

// Sign and star both count from 0 and are joined without a separator: "Star", sign 3, star 4 gives
// "Star34". The result has to match the control names in the layout.
std::string StarName(const char* prefix, int32_t sign, int32_t star) {
    return prefix + std::to_string(sign) + std::to_string(star);
}

int32_t PassedTrials(const CPlayerInfo& record) {
    // Counts the marks that are exactly 1; a mark with another value does not count as passed.
    return static_cast<int32_t>(
        std::count(std::begin(record.markTablesB), std::end(record.markTablesB), uint8_t{1}));
}

// The star after the last lit one: 0 with none lit.
int32_t NextStar(const CPlayerInfo& record, int32_t sign) {
    const uint8_t level = record.markTablesA[sign];
    // Level 2 gives 3, and NO_STAR gives 0 instead of 256. For a fully lit sign the result equals
    // the sign's star count, an index no star has, so callers find no next star.
    return level == NO_STAR ? 0 : level + 1;
}

bool AllStarsLit(const CPlayerInfo& record, int32_t sign) {
    const uint8_t level = record.markTablesA[sign];
    // The level is an index and the count is not, hence the + 1: a sign of seven stars is complete
    // at level 6.
    return level != NO_STAR && level + 1 == CPlayerInformationDlg::STAR_COUNTS[sign];
}

// A text with each "%d" in turn replaced by the next value.
std::string TrialFormat(const char* utf8Format, std::initializer_list<int32_t> values) {
    // Converting before the search is sound because the byte of '%' never occurs inside a two-byte
    // GBK character, so a match cannot start in the middle of one.
    std::string text = Gbk(utf8Format);
    size_t      from = 0;
    for (const int32_t value : values) {
        const size_t at = text.find("%d", from);
        if (at == std::string::npos) {
            // Values beyond the last placeholder are dropped.
            break;
        }
        const std::string number = std::to_string(value);
        text.replace(at, 2, number);
        // The search goes on behind the inserted digits, so each value takes the next placeholder
        // from left to right.
        from = at + number.size();
    }
    return text;
}

}  // namespace

// --- building ------------------------------------------------------------------------------------

void CPlayerInformationDlg::CreateConstellation() {
    // Find stores the control under its name, which is what the later lookups by name rely on. The
    // trial window stays hidden until OnTrialInfoAck has filled it.
    Find("ZoTask");
    Show("ZoTask", false);
    for (const char* name : {"taskinfo", "taskcurstate", "taskTotalState"}) {
        Find(name);
        SetText(name, "");
    }
    Bind("ZoTaskAccept", &CPlayerInformationDlg::OnTrialAcceptClick);
    Bind("ZoTaskOK", &CPlayerInformationDlg::OnTrialClaimClick);
    // Neither button may be pressed before a trial's state is known; OnTrialInfoAck enables the
    // one that fits.
    Enable("ZoTaskAccept", false);
    Enable("ZoTaskOK", false);
    Bind("ZoTaskClose", &CPlayerInformationDlg::OnTrialClose);
    Show("ZoTaskClose", true);
    Find("ZoStar");
    // The star window opens with a click on a sign's tab and is hidden again by
    // OnConstellationClose.
    Show("ZoStar", false);
    Bind("StarCall", &CPlayerInformationDlg::OnSummonClick);
    Bind("StarHide", &CPlayerInformationDlg::OnSummonHideClick);
    Show("StarCall", false);
    Show("StarHide", false);
    Bind("StarTask", &CPlayerInformationDlg::OnTrialClick);
    Show("StarTask", true);
    Bind("ZoZodiacClose", &CPlayerInformationDlg::OnConstellationClose);
    Enable("ZoZodiacClose", true);
    // The elf counts read 0 until the constellation reply says otherwise.
    Find("starelfNum");
    SetText("starelfNum", "0");
    Show("starelfNum", true);
    Bind("ZoWenhao", &CPlayerInformationDlg::OnElfHelpClick);
    for (const char* name : {"ZoCallAngelD", "ZoCallAngelX"}) {
        SetTip(Bind(name, &CPlayerInformationDlg::OnAngelSummonClick),
               "通过6个星座考验,可以召唤星座小天使;通过全部12个星座考验，可以召唤星座大天使！");
        Show(name, false);
    }
    for (const char* name : {"ZoHideAngelD", "ZoHideAngelX"}) {
        // Hiding shares the handler of the call buttons; it decides by the local player's summoned
        // value, not by which button was pressed.
        Bind(name, &CPlayerInformationDlg::OnAngelSummonClick);
        Show(name, false);
    }
    Find("elfNum");
    SetText("elfNum", "0");
    Show("elfNum", true);
    for (int32_t c = 0; c < CONSTELLATIONS; ++c) {
        const std::string n = std::to_string(c);
        // Each sign has two tabs for one place, one for a passed trial and a gray one. Both start
        // hidden because the marks are not known yet; ShowConstellation later shows one of them.
        for (const std::string& name : {"ZoTabCheck" + n, "ZoTabGrayCheck" + n}) {
            if (Ctl2D::CCtlEventSink* const tab = Find(name)) {
                tab->Show(false);
                tab->m_onCommand.Add(
                    NewDelegate(this, &CPlayerInformationDlg::OnConstellationTabClick));
            }
        }
        for (const std::string& name : {"ZoTabWindow" + n, "Detail" + n}) {
            if (Ctl2D::CCtlEventSink* const control = Find(name)) {
                control->Show(false);
            }
        }
        // Each star of a sign costs the same share, rounded down. OnStarClick works out the price
        // with the same division, so change both together or the tip and the question will
        // disagree.
        const int32_t elves = STAR_ELVES / STAR_COUNTS[c];
        for (int32_t s = 0; s < STAR_COUNTS[c]; ++s) {
            // Arrows, stars and their backgrounds are each optional.
            const std::string arrow = StarName("Stararrow", c, s);
            const std::string star  = StarName("Star", c, s);
            const std::string back  = StarName("StarBG", c, s);
            for (const std::string& name : {arrow, star, back}) {
                // These names go round Find on purpose: a missing one is normal here and must not
                // be logged as a gap in the layout.
                m_lookedUp.insert(name);
                if (Ctl2D::CCtlEventSink* const control = UI()->FindControl(name)) {
                    m_controls[name] = control;
                    control->Show(false);
                }
            }
            if (Ctl2D::CCtlEventSink* const button = C(star)) {
                // ShowConstellationSign enables just the next star to light, and only on the local
                // player's page.
                button->Enable(false);
                button->m_onCommand.Add(NewDelegate(this, &CPlayerInformationDlg::OnStarClick));
                // Only real buttons report hovering; a star built from another control type still
                // takes clicks.
                if (auto* const hover = dynamic_cast<Ctl2D::CCtlButton*>(button)) {
                    hover->m_onHover.Add(NewDelegate(this, &CPlayerInformationDlg::OnStarHover));
                }
                const std::string tip = "点亮这颗星星需要" + std::to_string(elves) + "个星座精灵！";
                SetTip(button, tip.c_str());
            }
            // The background's two fades: out from full, and a glow up to half.
            if (auto* const sprite = dynamic_cast<Ctl2D::CCtlSprite*>(C(back))) {
                // Each sign owns a row of STAR_SLOTS entries, so sign 2, star 3 sits at 2 *
                // STAR_SLOTS + 3. No sign may have more stars than STAR_SLOTS, or its entries
                // would run into the next row.
                const size_t slot         = static_cast<size_t>(c * STAR_SLOTS + s);
                m_starFadeParams[0][slot] = {sprite, 50, 1.0f, 0.0f, 0, 2000, true, -1};
                m_starFadeParams[1][slot] = {sprite, 50, 0.0f, 0.5f, 0, 1000, true, -1};
                // Index 0 is the fade out and index 1 the glow; StartStarGlow relies on that
                // order.
                for (size_t which = 0; which < 2; ++which) {
                    m_starFades[which][slot] =
                        Ctl2D::Attach<Ctl2D::CEftAlphaBlend>(m_starFadeParams[which][slot]);
                }
            }
        }
    }
}

// --- drawing -------------------------------------------------------------------------------------

const CPlayerInfo& CPlayerInformationDlg::ConstellationRecord() const {
    // The page follows the "checkcouple" button rather than a stored choice. Both records are
    // dereferenced without a test, so they have to exist before any handler runs.
    return IsChecked("checkcouple") ? *m_couplePlayer : *m_shownPlayer;
}

bool CPlayerInformationDlg::IsLocalRecord(const CPlayerInfo& record) const {
    const CPlayerInfo* const local = LocalPlayerRecord();
    // Records are matched by nickname. An empty local name is refused first, since it would
    // otherwise match any record that has not been filled yet.
    return local != nullptr && local->nickname[0] != '\0' &&
           std::string(record.nickname) == local->nickname;
}

// Stops both the fade out and the glow. A star without a background has no effects, so a null one
// is simply passed over.
void CPlayerInformationDlg::StopStarGlow(int32_t sign, int32_t star) {
    for (int which = 0; which < 2; ++which) {
        if (Ctl2D::CEftAlphaBlend* const effect = GetStarEffect(sign, star, which)) {
            effect->Stop();
        }
    }
}

// Both effects drive the alpha of the same sprite, so they are stopped before the glow starts from
// its beginning.
void CPlayerInformationDlg::StartStarGlow(int32_t sign, int32_t star) {
    StopStarGlow(sign, star);
    if (Ctl2D::CEftAlphaBlend* const glow = GetStarEffect(sign, star, 1)) {
        glow->Restart();
    }
}

// Redraws the whole page from one record: the angel button, the tabs, then each sign's stars. The
// angel buttons come first because ShowConstellationSign hides them again on another player's
// page.
void CPlayerInformationDlg::ShowConstellation(const CPlayerInfo& record) {
    const int32_t passed  = PassedTrials(record);
    const uint8_t summons = record.constellationMark;
    for (const char* name : {"ZoCallAngelD", "ZoCallAngelX", "ZoHideAngelD", "ZoHideAngelX"}) {
        Show(name, false);
    }
    // At most one angel button shows. With all twelve trials passed it is the big angel's, to hide
    // if 13 is out and to call otherwise. Below that it is the small angel's, and its call button
    // shows even with no trial passed; the click handler then explains what is needed.
    if (passed == CONSTELLATIONS) {
        Show(summons == BIG_ANGEL ? "ZoHideAngelD" : "ZoCallAngelD", true);
    } else if (summons == SMALL_ANGEL) {
        Show("ZoHideAngelX", passed >= SMALL_ANGEL_AT);
    } else {
        Show("ZoCallAngelX", true);
    }
    for (int32_t c = 0; c < CONSTELLATIONS; ++c) {
        const std::string n = std::to_string(c);
        // A mark of exactly 1 picks the passed tab and any other value the gray one, the same test
        // PassedTrials uses.
        Show("ZoTabCheck" + n, record.markTablesB[c] == 1);
        Show("ZoTabGrayCheck" + n, record.markTablesB[c] != 1);
        ShowConstellationSign(record, c);
    }
    SetText("elfNum", std::to_string(record.elves));
}

void CPlayerInformationDlg::ShowConstellationSign(const CPlayerInfo& record, int32_t sign) {
    // The sign indexes STAR_COUNTS and the record's tables below, so it is checked before any of
    // them is read.
    if (sign < 0 || sign >= CONSTELLATIONS) {
        return;
    }
    SetText("starelfNum", std::to_string(record.elves));
    Show("StarTask", true);
    Show("StarCall", record.constellationMark != sign);
    Show("StarHide", record.constellationMark == sign);
    // With a level of 2 this is 3: stars 0 to 2 show with their backgrounds, star 3 shows with its
    // arrow and can be pressed, and stars from 4 on stay hidden.
    const int32_t next   = NextStar(record, sign);
    const bool    locals = IsLocalRecord(record);
    for (int32_t s = 0; s < STAR_COUNTS[sign]; ++s) {
        const std::string star  = StarName("Star", sign, s);
        const std::string arrow = StarName("Stararrow", sign, s);
        const std::string back  = StarName("StarBG", sign, s);
        // Stars and backgrounds are optional in the layout; with neither there is nothing to draw
        // in this place.
        if (C(star) == nullptr && C(back) == nullptr) {
            continue;
        }
        // A glow left from hovering or from an earlier record must end before the star gets its
        // new state.
        StopStarGlow(sign, s);
        const bool lit = s < next;
        Show(arrow, s == next && locals);
        Show(star, s <= next);
        Enable(star, s == next && locals);
        Show(back, lit);
    }
    // This has to follow the loop above, which stops every glow of the sign. A complete sign has
    // no next star, so all of its backgrounds are showing and glow together.
    if (AllStarsLit(record, sign)) {
        for (int32_t s = 0; s < STAR_COUNTS[sign]; ++s) {
            StartStarGlow(sign, s);
        }
    }
    // This comes last because the code above shows the trial and summon buttons without asking
    // whose page it is.
    if (!locals) {
        // Someone else's page: stars and tabs to look at, nothing to press.
        for (const char* name : {"StarTask", "StarCall", "StarHide", "ZoCallAngelD", "ZoCallAngelX",
                                 "ZoHideAngelD", "ZoHideAngelX"}) {
            Show(name, false);
        }
        // Goes over all signs, not just this one, so no star enabled for an earlier record stays
        // clickable under another tab.
        for (int32_t c = 0; c < CONSTELLATIONS; ++c) {
            for (int32_t s = 0; s < STAR_COUNTS[c]; ++s) {
                Show(StarName("Stararrow", c, s), false);
                Enable(StarName("Star", c, s), false);
            }
        }
    }
}

// --- buttons -------------------------------------------------------------------------------------

void CPlayerInformationDlg::OnConstellationTabClick(int32_t, Ctl2D::CCtlEventSink* sender,
                                                    uint32_t) {
    // A click from an unknown or null sender falls back to sign 0.
    int32_t sign = 0;
    for (int32_t c = 0; c < CONSTELLATIONS; ++c) {
        const std::string n = std::to_string(c);
        if (sender != nullptr &&
            (sender == C("ZoTabCheck" + n) || sender == C("ZoTabGrayCheck" + n))) {
            sign = c;
            break;
        }
    }
    // The star, trial and summon handlers all read the open sign from here.
    m_constellationIndex = static_cast<uint8_t>(sign);
    for (int32_t other = 0; other < CONSTELLATIONS; ++other) {
        Show("ZoTabWindow" + std::to_string(other), other == sign);
        Show("Detail" + std::to_string(other), other == sign);
    }
    Show("ZoStar", true);
    // The panel behind is blocked while the star window is open; OnConstellationClose enables both
    // controls again.
    Enable("playerTab", false);
    Enable("WinPlayerInfo", false);
    if (IsChecked("checkme")) {
        // The trial and summon buttons are shared by all signs, so they have to be set again for
        // the sign just opened.
        ShowConstellationSign(*m_shownPlayer, sign);
    }
}

void CPlayerInformationDlg::OnStarClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    // The modulo keeps the stored byte inside the tables, whatever it holds.
    const int32_t sign = m_constellationIndex % CONSTELLATIONS;
    for (int32_t s = 0; s < STAR_COUNTS[sign]; ++s) {
        // Only the open sign's stars are compared, so the loop index of the match is the star to
        // light.
        if (sender == nullptr || sender != C(StarName("Star", sign, s))) {
            continue;
        }
        m_star = static_cast<uint8_t>(s);
        StopStarGlow(sign, s);
        CMsg request(MSG_STAR_LIGHT);
        MsgWriteByte(request, static_cast<uint32_t>(sign));
        MsgWriteByte(request, m_star);
        // The finished request goes to Ask together with the question instead of being sent at
        // once, since lighting a star spends elves. The record stays as it is until the server
        // answers.
        Ask(TrialFormat("你确定要点亮这颗星星吗？需要消耗%d星座精灵。",
                        {STAR_ELVES / STAR_COUNTS[sign]}),
            request);
        return;
    }
}

// Only the next star to light answers the pointer: its background shows and glows.
void CPlayerInformationDlg::OnStarHover(Ctl2D::CCtlEventSink* sender, int32_t leaving) {
    const int32_t sign = m_constellationIndex % CONSTELLATIONS;
    const int32_t next = NextStar(ConstellationRecord(), sign);
    // On a complete sign next equals the star count, so there is no star to compare with and the
    // pointer changes nothing.
    if (next >= STAR_COUNTS[sign] || sender == nullptr ||
        sender != C(StarName("Star", sign, next))) {
        return;
    }
    // Stopping first serves both directions: on leaving it ends the glow, on entering it gives a
    // fresh start.
    StopStarGlow(sign, next);
    if (leaving == 0) {
        StartStarGlow(sign, next);
    }
    // The star is not lit yet, so its background may show only while the pointer is on it.
    Show(StarName("StarBG", sign, next), leaving == 0);
}

// Leaves a grayed accept button and no claim button. It is used when stars are missing, and after
// an accept until the next trial reply sets the buttons by state.
void CPlayerInformationDlg::ShowTrialButtonsRefused() {
    Show("ZoTaskAccept", true);
    Enable("ZoTaskAccept", false);
    Show("ZoTaskOK", false);
    Enable("ZoTaskOK", false);
}

void CPlayerInformationDlg::OnTrialClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    const int32_t sign = m_constellationIndex % CONSTELLATIONS;
    // Unlit stars are answered here without asking the server. Otherwise only a query goes out,
    // and the window opens when OnTrialInfoAck gets the reply.
    if (AllStarsLit(ConstellationRecord(), sign)) {
        CMsg request(MSG_TRIAL_QUERY);
        MsgWriteByte(request, static_cast<uint32_t>(sign));
        Send(request, 1);
        return;
    }
    Box(NOT_ALL_LIT);
    ShowTrialButtonsRefused();
}

// Accepting wipes the progress of a trial already running, so the request goes through a question
// first; claiming loses nothing and is sent directly.
void CPlayerInformationDlg::OnTrialAcceptClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    CMsg request(MSG_TRIAL_ACCEPT);
    MsgWriteByte(request, m_constellationIndex);
    Ask(Gbk("你只能同时进行1个星座考验，接受新的考验将会清空当前考验的进度！是否继续？"), request);
}

// No state is tested here, because OnTrialInfoAck enables this button only in state 2, done but
// not yet claimed.
void CPlayerInformationDlg::OnTrialClaimClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    CMsg request(MSG_TRIAL_CLAIM);
    MsgWriteByte(request, m_constellationIndex);
    Send(request, 1);
}

// Sends a single byte, a sign from 0 to 11 or NOT_SUMMONED. Nothing on the page changes until
// OnSummonAck.
void CPlayerInformationDlg::SendSummon(uint8_t value) {
    CMsg request(MSG_SUMMON);
    MsgWriteByte(request, value);
    Send(request, 1);
}

void CPlayerInformationDlg::OnSummonClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    const int32_t sign = m_constellationIndex % CONSTELLATIONS;
    // The mark is tested locally so that a trial not yet passed is answered at once.
    if (ConstellationRecord().markTablesB[sign] != 1) {
        Box(NOT_PASSED);
        return;
    }
    SendSummon(static_cast<uint8_t>(sign));
}

void CPlayerInformationDlg::OnSummonHideClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // No sign is needed: one mark holds whoever is out, so clearing it covers a guardian and an
    // angel alike.
    SendSummon(NOT_SUMMONED);
}

// The angels go out as 32-bit values, unlike a guardian's or the hiding byte.
void CPlayerInformationDlg::OnAngelSummonClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    const CPlayerInfo* const local = LocalPlayerRecord();
    // With either angel out a click hides it. A guardian being out does not count here, so the
    // click goes on to summon an angel.
    if (local != nullptr &&
        (local->constellationMark == SMALL_ANGEL || local->constellationMark == BIG_ANGEL)) {
        SendSummon(NOT_SUMMONED);
        return;
    }
    const int32_t passed = PassedTrials(ConstellationRecord());
    if (passed < SMALL_ANGEL_AT) {
        Box("你还没有累计通过6个星座的考验，无法召唤星座小天使！");
        return;
    }
    // Between 6 and 11 passed trials give the small angel, value 12; all twelve give the big one,
    // value 13.
    const int32_t angel = passed == CONSTELLATIONS ? BIG_ANGEL : SMALL_ANGEL;
    CMsg          request(MSG_SUMMON);
    // Four bytes are copied from the variable's address, so angel has to stay a 32-bit integer.
    request.WriteData(&angel, 4);
    Send(request, 1);
}

void CPlayerInformationDlg::OnElfHelpClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Box("星座精灵获得方式：在线即可获得、为植物美容及捉虫、完成每日任务、进行多人游戏、种植特殊植物"
        "、许愿。");
}

// Undoes the last step of OnTrialInfoAck: the star window under the trial window takes input
// again.
void CPlayerInformationDlg::OnTrialClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("ZoTask", false);
    Enable("ZoStar", true);
}

void CPlayerInformationDlg::OnConstellationClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    for (int32_t c = 0; c < CONSTELLATIONS; ++c) {
        Show("ZoTabWindow" + std::to_string(c), false);
        Show("Detail" + std::to_string(c), false);
    }
    Show("ZoStar", false);
    const int32_t     sign = m_constellationIndex % CONSTELLATIONS;
    // The mark tells which of the sign's two tabs is the visible one. It is unchecked so that no
    // tab looks pressed once the window has closed.
    const std::string tab =
        (ConstellationRecord().markTablesB[sign] == 1 ? "ZoTabCheck" : "ZoTabGrayCheck") +
        std::to_string(sign);
    if (auto* const box = dynamic_cast<Ctl2D::CCtl3StateButton*>(C(tab))) {
        box->SetChecked(false);
    }
    // The closed sign's stars stop glowing where nobody sees them.
    for (int32_t s = 0; s < STAR_COUNTS[sign]; ++s) {
        StopStarGlow(sign, s);
    }
    // Reset only now, because the tab name and the star loop above still need the sign being
    // closed.
    m_constellationIndex = 0;
    Enable("playerTab", true);
    Enable("WinPlayerInfo", true);
}

// --- replies -------------------------------------------------------------------------------------

// {i32 result; 0: str name, 12 star levels (signs 8..11, 4..7, 0..3), 12 trial marks, u8 summoned,
// i32 elves}: one player's constellation, kept on the panel's record of that player.
void CPlayerInformationDlg::OnConstellationInfoAck(CMsg& msg) {
    // The result comes first, and the rest is read only when it is 0.
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (Short(msg) || result != 0) {
        return;
    }
    std::string name;
    uint8_t     stars[CONSTELLATIONS]  = {};
    uint8_t     trials[CONSTELLATIONS] = {};
    uint8_t     summoned               = 0;
    int32_t     elves                  = 0;
    msg >> name;
    msg.ReadData(stars, sizeof stars);
    msg.ReadData(trials, sizeof trials);
    MsgReadByte(msg, summoned);
    msg.ReadData(&elves, 4);
    // Everything is read into locals and tested here, so a message cut short leaves the stored
    // record untouched.
    if (Short(msg)) {
        return;
    }
    CPlayerInfo* record = nullptr;
    // Requests for both players can be under way together, so the name decides where a reply
    // belongs. An empty couple name is left out because it would match a reply without a name; a
    // reply for anyone else is dropped.
    if (name == m_shownPlayer->nickname) {
        record = m_shownPlayer.get();
    } else if (m_couplePlayer->nickname[0] != '\0' && name == m_couplePlayer->nickname) {
        record = m_couplePlayer.get();
    } else {
        return;
    }
    for (int32_t i = 0; i < CONSTELLATIONS; ++i) {
        // Only the star levels are reordered: stars[0] goes to sign 8, stars[4] to sign 4 and
        // stars[8] to sign 0. The trial marks already come in the order of signs.
        record->markTablesA[WIRE_SIGNS[i]] = stars[i];
        record->markTablesB[i]             = trials[i];
    }
    record->constellationMark = summoned;
    record->elves             = elves;
    // The other player's data is stored but not drawn, so a late reply cannot replace the page in
    // view.
    if (record == &ConstellationRecord()) {
        ShowConstellation(*record);
    }
}

// {i32 result; 0: u8 sign, u8 state, the sign's progress}: the trial window.
void CPlayerInformationDlg::OnTrialInfoAck(CMsg& msg) {
    int32_t result = 0;
    uint8_t sign = 0, state = 0;
    msg.ReadData(&result, 4);
    if (Short(msg) || result != 0) {
        return;
    }
    MsgReadByte(msg, sign);
    MsgReadByte(msg, state);
    int32_t    count       = 0;
    uint8_t    counts[4]   = {};
    // Both forms take four bytes on the wire. Signs 7 and 8 use them as separate counts, the
    // others as one 32-bit number.
    const bool threeCounts = sign == 7 || sign == 8;
    if (threeCounts) {
        msg.ReadData(counts, sizeof counts);
    } else {
        msg.ReadData(&count, 4);
    }
    if (Short(msg)) {
        return;
    }
    if (sign < CONSTELLATIONS) {
        const Trial& trial = TRIALS[sign];
        SetText("taskinfo", trial.goal);
        if (threeCounts) {
            if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(C("taskTotalState"))) {
                // The counts are shown from the last byte backwards and counts[0] is not used. For
                // sign 7 the bytes 0, 1, 2, 2 read as two red, two yellow and one zombie warhead.
                label->SetText(TrialFormat(trial.progress, {counts[3], counts[2], counts[1]}));
            }
        } else if (trial.progress != nullptr) {
            if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(C("taskTotalState"))) {
                label->SetText(TrialFormat(trial.progress, {count}));
            }
        } else {
            SetText("taskTotalState", state == 2 || state == 3 ? "已完成" : "未完成");
        }
    }
    // Indexed by the state byte: 0 not accepted, 1 running, 2 done, 3 passed.
    static const char* const STATES[] = {"未接受", "进行中", "已完成", "已通过"};
    if (state < std::size(STATES)) {
        SetText("taskcurstate", STATES[state]);
        // State 0 offers a live accept button and state 1 a gray one; state 2 offers a live claim
        // button and state 3 a gray one. An unknown state leaves text and buttons as they were.
        Show("ZoTaskAccept", state <= 1);
        Enable("ZoTaskAccept", state == 0);
        Show("ZoTaskOK", state >= 2);
        Enable("ZoTaskOK", state == 2);
    }
    Show("ZoTask", true);
    // The star window stays visible but takes no input until OnTrialClose.
    Enable("ZoStar", false);
}

void CPlayerInformationDlg::OnTrialAcceptAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (Short(msg)) {
        return;
    }
    // Result 0 asks for the trial again so that the window moves on to the running state, and
    // result 2 means unlit stars. Any other result leaves the window unchanged.
    if (result == 0) {
        Box("你接受了考验，赶快去努力完成吧！");
        CMsg request(MSG_TRIAL_QUERY);
        MsgWriteByte(request, m_constellationIndex);
        Send(request, 1);
    } else if (result == 2) {
        Box(NOT_ALL_LIT);
    } else {
        return;
    }
    ShowTrialButtonsRefused();
}

void CPlayerInformationDlg::OnTrialPassAck(CMsg& msg) {
    int32_t result = 0;
    uint8_t passed = 0;
    msg.ReadData(&result, 4);
    if (Short(msg) || result != 0) {
        return;
    }
    MsgReadByte(msg, passed);
    if (Short(msg)) {
        return;
    }
    Box(passed == 6 || passed == 12
            ? "恭喜你通过了本星座的考验！你获得了10个星座精灵，你现在可以召唤本星座的守护神了！你累"
              "计通过了6个星座考验，可以召唤星座小天使！"
            : "恭喜你通过了本星座的考验！你获得了10个星座精灵，你现在可以召唤本星座的守护神了！");
    // Passing changes the trial's state as well as the marks and the elf count, so all of it is
    // fetched again instead of being altered here.
    CMsg request(MSG_TRIAL_QUERY);
    MsgWriteByte(request, m_constellationIndex);
    Send(request, 1);
    SendName(MSG_CONSTELLATION_REQUEST, m_nickname, 1);
    // Without a partner the couple record has an empty name and there is nobody to ask about.
    if (m_couplePlayer->nickname[0] != '\0') {
        SendName(MSG_CONSTELLATION_REQUEST, m_couplePlayer->nickname, 1);
    }
}

void CPlayerInformationDlg::OnStarLightAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (Short(msg)) {
        return;
    }
    if (result != 0) {
        Box("对不起，您剩余星座精灵不足以点亮这颗星星！");
        return;
    }
    // The new level and elf count are not worked out here; the reply to this request carries them,
    // and OnConstellationInfoAck redraws the page.
    SendName(MSG_CONSTELLATION_REQUEST, m_nickname, 1);
}

// {i32 result; 0: u8 summoned}: the player manager keeps the local value; the page follows it.
void CPlayerInformationDlg::OnSummonAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (Short(msg)) {
        return;
    }
    if (result != 0) {
        Box(NOT_PASSED);
        return;
    }
    uint8_t summoned = 0;
    MsgReadByte(msg, summoned);
    if (Short(msg)) {
        return;
    }
    for (const char* name : {"ZoCallAngelD", "ZoCallAngelX", "ZoHideAngelD", "ZoHideAngelX"}) {
        Show(name, false);
    }
    // Values 14 to 254 name nobody. The angel buttons are already hidden at this point and stay
    // so.
    if (summoned > BIG_ANGEL && summoned != NOT_SUMMONED) {
        return;
    }
    const int32_t passed   = PassedTrials(ConstellationRecord());
    const bool    guardian = summoned < CONSTELLATIONS;
    // The call button returns after hiding and also while a guardian is out, because an angel may
    // take the guardian's place.
    if (summoned == NOT_SUMMONED || guardian) {
        Show(passed == CONSTELLATIONS ? "ZoCallAngelD" : "ZoCallAngelX", true);
    } else {
        Show(summoned == SMALL_ANGEL ? "ZoHideAngelX" : "ZoHideAngelD", true);
    }
    // The guardian buttons follow the same value: after an angel or a hiding the page offers to
    // call a guardian again.
    Show("StarCall", !guardian);
    Show("StarHide", guardian);
    if (summoned == NOT_SUMMONED) {
        Box("隐藏成功！");
    } else if (guardian) {
        Box("成功召唤星座守护神！你同时只能召唤1个星座守护神或星座天使。");
    } else if (summoned == SMALL_ANGEL) {
        Box("成功召唤星座小天使！你同时只能召唤1个星座守护神或星座天使。");
    } else {
        // Only 13 gets here, since the range test and the branches above have taken every other
        // value.
        Box("成功召唤星座大天使！你同时只能召唤1个星座守护神或星座天使。");
    }
}
