// The profile pages filled from one record: personal data and privacy, progress bars, the star
// rows of charm, luck and fame, play statistics and rates, the couple and character backgrounds
// and the medals. Values the server sends pick rows of fixed tables; a value past its table
// shows nothing, and a bar whose step is 0 stands at 0.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "system/UIPicMgr.h"

namespace {

// The folder keeps its trailing backslash because ShowProgress prints the file name straight after
// it.
constexpr const char* PROFILE_FOLDER = "PlayerInformationDlg\\";
constexpr const char* PROFILE_EMPTY  = "PlayerInformationDlg\\empty.an";
// Caps the picture number only. A level of 57 shows PlayerMvp40.an while the text beside it still
// says 57.
constexpr int32_t     MVP_TOP        = 40;
// Controls Charm1 to Charm96, used as four blocks of 24; ShowStarRows lights one block at a time.
constexpr int32_t     CHARM_STARS    = 96;
constexpr int32_t     LUCK_STARS     = 24;
// Ten slots are enough for each level up to FAME_TOP: the widest case is 79, with 4 suns, 3 moons
// and 3 stars.
constexpr int32_t     FAME_PICTURES  = 10;
constexpr int32_t     FAME_TOP       = 81;
// Item code of medal 0; medal k is looked up as this plus k.
constexpr int32_t     MEDAL_ITEM     = 1000001;
constexpr int32_t     ANGEL_TOP      = 10;
// The angel points at which each angel level starts; level 10 is the last.
constexpr int32_t ANGEL_STARTS[ANGEL_TOP + 1] = {0,    100,  300,  600,  1000, 1500,
                                                 2100, 2800, 3600, 4500, 5500};

// The body bar's scale per gender and its value per shape kind.
struct ShapeScale {
    // The values at which the bar stands at 0 and at 100. A male of kind 2 gives (110 - 95) / (145
    // - 95) = 30, and a female of kind 2 gives (90 - 75) / (125 - 75) = 30 as well.
    int32_t base, top;
    int32_t values[5];
};
constexpr ShapeScale  SHAPE_MALE     = {95, 145, {90, 100, 110, 120, 130}};
constexpr ShapeScale  SHAPE_FEMALE   = {75, 125, {70, 80, 90, 100, 110}};
// Indexed by the same kind as ShapeScale::values, so both lists must keep the same order and
// length.
constexpr const char* SHAPE_NAMES[5] = {"特瘦", "瘦", "标准", "胖", "特胖"};

std::string ProfileDecimal(int64_t value) {
    return std::to_string(value);
}

// (value - start) / (end - start) x 100; 0 where the step is empty or the ends are unknown.
int32_t ProfileStepPercent(int64_t value, int64_t start, int64_t end) {
    // Besides unknown ends this keeps the division below from ever having a zero or negative
    // divisor.
    if (start < 0 || end <= start) {
        return 0;
    }
    // The result is not held to 0..100: a value below start comes out negative and one past end
    // comes out above 100.
    const double percent =
        static_cast<double>(value - start) / static_cast<double>(end - start) * 100.0;
    // The clamp comes before the cast because converting a double that does not fit in int32_t is
    // undefined. The cast drops the fraction, so 66.9 becomes 66.
    return static_cast<int32_t>(std::clamp(percent, -1e9, 1e9));
}

std::string ProfilePercentText(double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", rate);
    return text;
}

// Both ends belong to the range.
bool ProfileInRange(int32_t code, int32_t first, int32_t last) {
    return code >= first && code <= last;
}

}  // namespace

// Returns the name ShowPicture last recorded for the control, or an empty string if it recorded
// none. The lookup uses find, so asking for an unknown control adds no entry.
std::string CPlayerInformationDlg::GetPictureName(const std::string& control) const {
    const auto at = m_pictureNames.find(control);
    return at != m_pictureNames.end() ? at->second : std::string();
}

// Puts a picture on a static control and remembers its name for GetPictureName. A control that is
// missing or is not a CCtlStatic is left out before the name is recorded, so the map only names
// controls that were really given a picture.
void CPlayerInformationDlg::ShowPicture(const std::string& control, const std::string& picture) {
    auto* const target = dynamic_cast<Ctl2D::CCtlStatic*>(C(control));
    if (target == nullptr) {
        return;
    }
    m_pictureNames[control] = picture;
    // An empty name or a missing picture manager yields a default frame, which is still passed on
    // below, so the control does not keep its earlier picture.
    const TexFrame frame =
        g_pUIPicMgr != nullptr && !picture.empty() ? g_pUIPicMgr->GetAnim(picture) : TexFrame{};
    const DevRect rect{frame.left, frame.top, frame.right, frame.bottom};
    target->SetPicture(frame.texture, &rect, frame.flag != 0);
}

// This and the three setters below look the control up by name and check its type with
// dynamic_cast. A missing control or one of another type is skipped silently, so a misspelt name
// shows up only as a value that never changes.
void CPlayerInformationDlg::SetBar(const std::string& name, int32_t position) {
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(C(name))) {
        bar->SetPos(position);
    }
}

void CPlayerInformationDlg::SetBarText(const std::string& name, const std::string& gbk) {
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(C(name))) {
        bar->SetText(gbk);
    }
}

void CPlayerInformationDlg::SetEditText(const std::string& name, const std::string& gbk) {
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(C(name))) {
        edit->GetTextEngine()->SetText(gbk.c_str());
    }
}

void CPlayerInformationDlg::SetChecked(const std::string& name, bool on) {
    if (auto* const box = dynamic_cast<Ctl2D::CCtl3StateButton*>(C(name))) {
        box->SetChecked(on);
    }
}

// Fills the pages from the given record, which may be the shown player's or the couple partner's.
// Whether it is the local player's own is decided by nickname, not by address, since the same
// player can be held in more than one record. The emblem request at the end always names
// m_shownPlayer, whichever record was passed, so that player must be set before the call.
void CPlayerInformationDlg::ShowPlayerProfile(const CPlayerInfo* record) {
    if (record == nullptr) {
        return;
    }
    ShowConstellation(*record);
    Enable("Confirm", true);
    const CPlayerInfo* const local = LocalPlayerRecord();
    const bool own = local != nullptr && TextOf(record->nickname) == TextOf(local->nickname);
    ShowProfileValues(*record, own);
    ShowProgress(*record);
    ShowStarRows(*record);
    ShowRates(*record);
    ShowBackgrounds(*record);
    ShowMedals(*record);
    ShowPuzzles(*record);
    SendName(MSG_EMBLEM_LIST_REQUEST, m_shownPlayer->nickname, 1);
}

// Fills the privacy boxes and texts in one of three ways. The local player's own shown record
// takes the dialog's members and can be edited; the local player's record seen as another one
// takes the record's values and is locked; anyone else's is locked too, and gets the buttons for
// dealing with another player.
void CPlayerInformationDlg::ShowProfileValues(const CPlayerInfo& record, bool own) {
    // Both lists are static so that enableAll can use them while capturing only this.
    static const char* const BOXES[] = {"OpenBill", "OpenInvite", "OpenInfo"};
    static const char* const EDITS[] = {"age_edit", "city_edit", "IM_edit", "constellation_edit"};
    // Compared by address: these tell which of the dialog's two record objects was passed, while
    // own tells whose it is.
    const bool               shown   = &record == m_shownPlayer.get();
    const bool               partner = &record == m_couplePlayer.get();
    // Bills and invitations are ticked at 0, the information at 1.
    const auto fill = [this](uint8_t bills, uint8_t invites, uint8_t info, uint8_t age,
                             const std::string& city, const std::string& im,
                             const std::string& constellation) {
        SetChecked("OpenBill", bills == 0);
        SetChecked("OpenInvite", invites == 0);
        SetChecked("OpenInfo", info == 1);
        // Age 0 counts as not given and leaves the field blank.
        SetEditText("age_edit", age != 0 ? ProfileDecimal(age) : std::string());
        SetEditText("city_edit", city);
        SetEditText("IM_edit", im);
        SetEditText("constellation_edit", constellation);
    };
    const auto fillRecord = [&] {
        fill(record.acceptBills, record.acceptInvites, record.showInfo, record.profileAge,
             std::string(TextOf(record.profileCity)), std::string(TextOf(record.profileIm)),
             std::string(TextOf(record.profileConstellation)));
    };
    const auto enableAll = [this](bool on) {
        for (const char* name : BOXES) {
            Enable(name, on);
        }
        for (const char* name : EDITS) {
            Enable(name, on);
        }
    };
    if (own) {
        enableAll(true);
        for (const char* name : {"Radar", "SendMail"}) {
            Enable(name, false);
            Show(name, false);
        }
        // The members hold switches and texts not yet sent by OnConfirmClick, so filling from them
        // keeps pending changes when the page is drawn again.
        if (shown) {
            const int32_t age = std::atoi(m_age.c_str());
            fill(m_acceptBills, m_acceptInvites, m_showInfo,
                 static_cast<uint8_t>(std::clamp(age, 0, 255)), m_city, m_im, m_constellation);
            // Replaces the number fill has just written with the member's own text. A text of 300
            // would otherwise turn into 255 and a text of 0 into a blank field.
            SetEditText("age_edit", m_age);
            const CPlayerInfo* const local = g_pPlayerInfoMgr->GetLocalPlayer();
            // Integer division gives whole hours: 150 minutes show as 2.
            SetText("zaixiantime", local->onlineTimeHidden != 0
                                       ? std::string("N/A")
                                       : ProfileDecimal(local->onlineMinutes / 60) + "小时");
            SetText("SendNum", ProfileDecimal(m_shownPlayer->sendCount));
            Enable("btn_ec", true);
        } else {
            fillRecord();
            // Takes back the enabling done at the top of this branch, as these values are only for
            // reading here.
            enableAll(false);
        }
    } else {
        enableAll(false);
        for (const char* name : {"Radar", "SendMail", "BuyOtherEquipedButton"}) {
            Show(name, true);
            Enable(name, true);
        }
        // Must follow the loop above, which has just shown the buy button for every other player;
        // the partner's page goes without it.
        if (partner) {
            SetText("SendNum", ProfileDecimal(record.sendCount));
            Enable("BuyOtherEquipedButton", false);
            Show("BuyOtherEquipedButton", false);
        }
        fillRecord();
        Enable("btn_ec", false);
    }
    SetText("emblem",
            ProfileDecimal(record.danceWins) + "胜" + ProfileDecimal(record.danceLosses) + "负");
    SetText("exp", ProfileDecimal(record.experience));
    SetText("explabel", "经验值:" + ProfileDecimal(record.experience));
}

void CPlayerInformationDlg::ShowProgress(const CPlayerInfo& record) {
    // The cast makes the test hold whether the field stores the mark as 65535 or as a signed -1.
    if (static_cast<uint16_t>(record.level) == 0xFFFF) {
        SetBarText("pro_exp", "???");
    } else {
        // Past the top level the next level starts where this one does: the bar stands at 0.
        SetBar("pro_exp", ProfileStepPercent(record.experience, ExperienceOfLevel(record.level),
                                             ExperienceOfLevel(record.level + 1)));
    }

    const int32_t angel  = record.angelLevel;
    int32_t       next   = 0;
    int32_t       filled = 0;
    if (angel >= 0 && angel <= ANGEL_TOP) {
        // The index stops at ANGEL_TOP, so level 10 reads its own start, 5500, and not past the
        // table.
        next                 = ANGEL_STARTS[std::min(angel + 1, ANGEL_TOP)];
        const int64_t points = record.angelPoints;
        // Level 3 with 800 points gives (800 - 600) / (1000 - 600) = 50. Points that already reach
        // the next start show a full bar even though the level has not risen yet. A level outside
        // the table keeps both next and filled at 0.
        filled               = angel == ANGEL_TOP || points >= next
                                   ? 100
                                   : ProfileStepPercent(points, ANGEL_STARTS[angel], next);
    }
    SetBar("pro_angel", filled);
    char angelText[48];
    std::snprintf(angelText, sizeof angelText, " %u/%d", record.angelPoints, next);
    SetBarText("pro_angel", angelText);

    SetText("costenergy_key", ProfileDecimal(record.energyKey));
    SetText("costenergy_twt", ProfileDecimal(record.energyTwt));

    // Kinds above 4 are treated as 4, which keeps the index inside both the value table and the
    // name table.
    const uint8_t     kind  = std::min<uint8_t>(record.shapeKind, 4);
    const ShapeScale& scale = record.gender != 0 ? SHAPE_MALE : SHAPE_FEMALE;
    SetBar("pro_weight", ProfileStepPercent(scale.values[kind], scale.base, scale.top));
    SetBarText("pro_weight", Gbk(SHAPE_NAMES[kind]));

    ShowPicture("mvp", PROFILE_EMPTY);
    char mvp[64];
    std::snprintf(mvp, sizeof mvp, "%sPlayerMvp%d.an", PROFILE_FOLDER,
                  std::min<int32_t>(record.mvpLevel, MVP_TOP));
    ShowPicture("mvp", mvp);
    // The buffer can be reused because ShowPicture has already stored its own copy of the picture
    // name.
    std::snprintf(mvp, sizeof mvp, "MVP LV : %d (%d)", record.mvpLevel, record.mvpValue);
    SetText("mvp", mvp);
}

void CPlayerInformationDlg::ShowStarRows(const CPlayerInfo& record) {
    // Control names count from 1 while the loops count from 0, so index 0 is Charm1 or lucky1.
    const auto star = [](const char* row, int32_t index) {
        return std::string(row) + std::to_string(index + 1);
    };
    // All are hidden first because the record drawn before may have lit more stars, or stars in
    // another block.
    for (int32_t i = 0; i < CHARM_STARS; ++i) {
        Show(star("Charm", i), false);
    }
    const int32_t charm = record.charmLevel;
    // In the first block every step has its own star and all stay visible: charm 5 shows Charm1 to
    // Charm5.
    if (charm <= 24) {
        for (int32_t j = 0; j < charm; ++j) {
            Show(star("Charm", j), true);
        }
    } else if (charm <= CHARM_STARS) {
        // Each pair of controls is a half and a whole step: the whole one hides the half.
        const int32_t first = (charm - 1) / 24 * 24;
        for (int32_t j = first; j < std::min(charm, CHARM_STARS); ++j) {
            Show(star("Charm", j), true);
            if (j % 2 == 1) {
                Show(star("Charm", j - 1), false);
            }
        }
    }
    if (charm <= CHARM_STARS) {
        ShowPicture("charmlabel", charm <= 48 ? "PlayerInformationDlg\\PlayerInformationDlg42.an"
                                              : "PlayerInformationDlg\\CharmLevel3_4BK.an");
    }
    SetText("charmlabel",
            "魅力值 LV：" + ProfileDecimal(charm) + "(" + ProfileDecimal(record.charmValue) + ")");

    for (int32_t i = 0; i < LUCK_STARS; ++i) {
        Show(star("lucky", i), false);
    }
    if (record.luck > 0) {
        constexpr float LUCK_STEP = 0.0010020040208473802f;
        // The product is cut to a whole number of stars: luck 500 gives about 12.02, so 12 are
        // lit. Large luck can give more than the row holds, for example 2000 gives 48, hence the
        // min in the loop.
        const int32_t   n =
            static_cast<int32_t>(static_cast<float>(record.luck) * LUCK_STEP * LUCK_STARS);
        for (int32_t i = 0; i < std::min(n, LUCK_STARS); ++i) {
            Show(star("lucky", i), true);
        }
    }
    SetText("luckylabel", "幸运值: " + ProfileDecimal(record.luck));

    const int32_t fame = record.level80;
    std::string   tip =
        Gbk("等级:") + ProfileDecimal(fame) + "(" + ProfileDecimal(record.level80Points) + ")";
    const int32_t next = FameToLeaveLevel80(fame);
    // The remaining points are added only below the top level and when the table knows a next
    // threshold. With a threshold of 500 and 320 points the tip says 180.
    if (fame != FAME_TOP && next >= 0) {
        tip += Gbk("，升级需:") + ProfileDecimal(int64_t{next} - record.level80Points);
    }
    if (Ctl2D::CCtlEventSink* const label = C("zhimingdulabel")) {
        label->SetTipText(tip);
    }
    SetTip(C("zmdlabel"),
           " 玛利沃世界身份的象征，通过刷喇叭、花费M币、在线时间累积，"
           "高知名度能开启各种特色功能，使你成为知名人士");
    // Every slot is emptied first, since a lower level fills fewer slots than the one drawn
    // before.
    for (int32_t i = 1; i <= FAME_PICTURES; ++i) {
        ShowPicture("zhimingdu" + std::to_string(i), PROFILE_EMPTY);
    }
    if (fame >= 0 && fame <= FAME_TOP) {
        // A star is worth 1, a moon 4 and a sun 16. Level 27 gives 27 / 16 = 1 sun, 11 / 4 = 2
        // moons and 3 stars.
        const int32_t counts[3]   = {fame / 16, fame % 16 / 4, fame % 4};
        const char*   pictures[3] = {"PlayerInformationDlg\\Playersun.an",
                                     "PlayerInformationDlg\\Playermoon.an",
                                     "PlayerInformationDlg\\Playerstar.an"};
        // Runs on across the three kinds, so the pictures stand side by side with suns first and
        // no gaps between kinds.
        int32_t       at          = 1;
        for (int32_t kind = 0; kind < 3; ++kind) {
            for (int32_t n = 0; n < counts[kind] && at <= FAME_PICTURES; ++n) {
                ShowPicture("zhimingdu" + std::to_string(at++), pictures[kind]);
            }
        }
    }

    SetText("minidancertime", ProfileDecimal(record.miniDancerHours) + " 小时");
    if (record.hasFamily != 0) {
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(C("familyname"))) {
            label->SetText(TextOf(record.familyName));
        }
    }
    SetText("offer", ProfileDecimal(record.offer));
    SetText("intimate", ProfileDecimal(record.intimacy));
    SetText("luckvalue", ProfileDecimal(record.luckValue));
    SetText("familyoffer", ProfileDecimal(record.familyOffer));
    SetText("privity", ProfileDecimal(record.privity));
}

// Fills the win and loss texts, the rates with their bars, and the segment level. The nickname
// test is repeated here so that players who hide their results still see their own.
void CPlayerInformationDlg::ShowRates(const CPlayerInfo& record) {
    const CPlayerInfo* const local = LocalPlayerRecord();
    const bool own = local != nullptr && TextOf(record.nickname) == TextOf(local->nickname);
    if (record.resultsHidden != 0 && !own) {
        SetText("performance", "???");
        SetText("performanceau", "???");
    } else {
        SetText("performance", ProfileDecimal(record.danceWins) + "胜" +
                                   ProfileDecimal(record.danceLosses) + "负");
        SetText("performanceau", ProfileDecimal(record.battleWins) + "胜" +
                                     ProfileDecimal(record.battleLosses) + "负");
    }
    SetText("rank", "");

    // A rate with an empty divisor is 0 in label and bar.
    const auto rate = [this](const char* label, const char* bar, int64_t part, int64_t whole) {
        // The label keeps two decimals and the bar takes the whole part: 40 of 60 gives 66.67% and
        // a bar at 66.
        const double value =
            whole != 0 ? static_cast<double>(part) / static_cast<double>(whole) * 100.0 : 0.0;
        SetText(label, ProfilePercentText(value));
        SetBar(bar, static_cast<int32_t>(std::clamp(value, -1e9, 1e9)));
    };
    // The first term is widened so that the whole sum is computed in 64 bits.
    const int64_t games = int64_t{record.danceWins} + record.danceLosses + record.danceDraws +
                          record.battleWins + record.battleLosses;
    // gameTotal only decides whether there is a rate at all; the divisor is the sum above, draws
    // included. With 30 dance wins, 15 losses, 5 draws and 10 battle wins the rate is 40 / 60.
    rate("winrate", "pro_winrate", int64_t{record.danceWins} + record.battleWins,
         record.gameTotal != 0 ? games : 0);
    const int64_t perfect = record.judgeCounts[0], good = record.judgeCounts[1],
                  bad = record.judgeCounts[2], miss = record.judgeCounts[3];
    // All five rates below share this divisor. Counts of 50, 30, 15 and 5 give a hit rate of 80%
    // and single rates of 50, 30, 15 and 5%.
    const int64_t judged = perfect + good + bad + miss;
    rate("hitrate", "pro_hitrate", perfect + good, judged);
    rate("perfectrate", "pro_perfectrate", perfect, judged);
    rate("goodrate", "pro_goodrate", good, judged);
    rate("badrate", "pro_badrate", bad, judged);
    rate("missrate", "pro_missrate", miss, judged);

    SetText("duanweidian", ProfileDecimal(record.segmentPoints));
    SetText("duanwei", ProfileDecimal(record.segmentLevel));
    // The bar shows the way from this level's points to the next level's; where the lookup gives
    // no higher value for the next level it stands at 0.
    SetBar("pro_duanwei",
           ProfileStepPercent(record.segmentPoints, PointsOfLevel100(record.segmentLevel),
                              PointsOfLevel100(record.segmentLevel + 1)));
    SetText("weeklyscore", ProfileDecimal(record.weeklyScore));
    SetText("duanweitip", "LV: " + ProfileDecimal(record.segmentLevel));
}

// Chooses the couple background by couple level, then the character background by the worn item.
// The order matters: at couple levels 8 and 9 the first part uses CharBack itself, and the second
// part has to leave it alone.
void CPlayerInformationDlg::ShowBackgrounds(const CPlayerInfo& record) {
    const auto    item = [](const std::string& name) { return "Datas\\Item2D\\" + name; };
    std::string   prefix;
    const int32_t couple = record.coupleLevel;
    if (couple >= 1 && couple <= 10) {
        char text[32];
        // Level 3 gives "202003_CoupleBack3_", to which B.an, F.an and the like are added. Levels
        // outside 1 to 10 leave the prefix empty, and then no couple picture is chosen.
        std::snprintf(text, sizeof text, "%d_CoupleBack%d_", 202000 + couple, couple);
        prefix = text;
    }
    static const char* const BACKS[] = {"CoupleBack", "CoupleBack1", "CoupleBack2", "CoupleBack3"};
    // Once a couple background is placed, later calls skip this whole block. Nothing in this
    // method clears the flag again, so a new choice needs it reset beforehand.
    if (m_coupleBackPlaced == 0) {
        if (record.loverName[0] == '\0') {
            for (const char* name : BACKS) {
                Show(name, false);
            }
            Show("CoupleFore", false);
            m_coupleBackPlaced = 0;
        } else if (!prefix.empty()) {
            if (couple <= 6) {
                ShowPicture("CoupleBack", item(prefix + "B.an"));
                ShowPicture("CoupleFore", item(prefix + "F.an"));
                Show("CoupleBack", true);
                Show("CoupleFore", true);
                for (const char* name : {"CoupleBack1", "CoupleBack2", "CoupleBack3"}) {
                    Show(name, false);
                }
                m_coupleBackPlaced = 1;
            } else if (couple == 7) {
                // Matched by index with BACKS, so the two lists must keep the same order.
                const char* const suffixes[] = {"B.an", "B1.an", "B2.an", "B3.an"};
                for (size_t i = 0; i < 4; ++i) {
                    ShowPicture(BACKS[i], item(prefix + suffixes[i]));
                    Show(BACKS[i], true);
                }
                ShowPicture("CoupleFore", item(prefix + "F.an"));
                Show("CoupleFore", true);
                m_coupleBackPlaced = 1;
            } else if (couple <= 9) {
                // At levels 8 and 9 the couple picture takes the place of the character background
                // and the couple controls are hidden. The placed flag stays 0 here, so this branch
                // runs again on the next call.
                ShowPicture("CharBack", item(prefix + "B.an"));
                ShowPicture("CoupleFore", item(prefix + "F.an"));
                for (const char* name : BACKS) {
                    Show(name, false);
                }
                Show("CoupleFore", false);
                Show("CharBack", true);
                m_coupleBackPlaced = 0;
                m_charBackShown    = 1;
            } else {
                const char* const suffixes[] = {"B.an", "B1.an", "B2.an", "B3.an"};
                // Level 10 has its own set of controls, with BF in their names, instead of those
                // in BACKS.
                for (int32_t i = 0; i < 4; ++i) {
                    const std::string name = "CoupleBackBF" + std::to_string(i + 1);
                    ShowPicture(name, item(prefix + suffixes[i]));
                    Show(name, true);
                }
                ShowPicture("CoupleForeBF", item(prefix + "F.an"));
                Show("CoupleForeBF", true);
                for (int32_t i = 0; i < 6; ++i) {
                    const std::string name = "CoupleBackBFStar" + std::to_string(i + 1);
                    // Two neighbouring controls share a picture: i / 2 + 1 runs 1, 1, 2, 2, 3, 3.
                    ShowPicture(name, item(prefix + "Star" + std::to_string(i / 2 + 1) + ".an"));
                    Show(name, true);
                }
                m_coupleBackPlaced = 1;
            }
        }
    }
    const auto dressPicture = [&item](int32_t code) {
        return item(FindDressInfo(code).pictureName);
    };
    const int32_t worn = record.charBackCode;
    // Only the shown player's record may change CharBack here, so drawing the partner's record
    // does not hide it. Levels 8 to 10 are left out because their couple background would be
    // covered or removed.
    if (&record == m_shownPlayer.get() && (couple < 8 || couple > 10)) {
        if (ProfileInRange(worn, 200000, 200999) || ProfileInRange(worn, 101262, 101269) ||
            worn == 101290) {
            ShowPicture("CharBack", dressPicture(worn));
            Show("CharBack", true);
            m_charBackShown = 1;
        } else {
            Show("CharBack", false);
            m_charBackShown = 0;
        }
    }
    // These codes lie outside the ranges tested above, where the shown record's CharBack may just
    // have been hidden, so this test has to come after that one. It does not look at the couple
    // level, so such an item also replaces the background of levels 8 and 9.
    if (ProfileInRange(worn, 101283, 101287) || ProfileInRange(worn, 101308, 101310)) {
        ShowPicture("CharBack", dressPicture(m_shownPlayer->charBackCode));
        Show("CharBack", true);
        m_charBackShown = 1;
    }
}

// Bit k of the mask stands for medal k, its picture AvtXunzhang and its button BtnXunzhang with
// the same number. A mask of 5 sets medals 0 and 2, with items 1000001 and 1000003.
void CPlayerInformationDlg::ShowMedals(const CPlayerInfo& record) {
    m_medalMask = record.medalMask;
    for (int32_t k = 0; k < MEDALS; ++k) {
        if ((m_medalMask & (1u << k)) == 0) {
            continue;
        }
        ShowPicture("AvtXunzhang" + std::to_string(k),
                    "MatchItems\\" + FindDressInfo(MEDAL_ITEM + k).pictureName);
        Enable("BtnXunzhang" + std::to_string(k), true);
    }
    // The second page counts only when its box alone is checked; with both or neither checked the
    // first page is shown.
    const bool second = IsChecked("xunzhang1") && !IsChecked("xunzhang0");
    for (int32_t k = 0; k < MEDALS; ++k) {
        const bool firstRow = k < 12;
        // True for medals 0 to 11 on the first page and for the rest on the second, so the two
        // groups are never visible together.
        Show("AvtXunzhang" + std::to_string(k), firstRow != second);
        // The loop above enabled the button of every owned medal, including those of the second
        // page, so they are switched off again while the first page is showing.
        if (!second && !firstRow) {
            Enable("BtnXunzhang" + std::to_string(k), false);
        }
    }
}
