// The result rows: one player's counts, hit rate, grade and place in one row of controls, and
// for the local player's own row the panels only the local player sees (experience, money,
// degree, pet and hunt figures, the level-up box, the online-time notice, the lucky draw).

#include <iterator>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/statis/StatisticDlg.h"
#include "dialog/statis/StatisticDlg_local.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/social/FriendNameList.h"
#include "platform/Gbk.h"

namespace {

// Lowest hit rate of each grade frame after the first (exactly 100).
constexpr float GRADE_FLOORS[] = {95, 92, 90, 85, 80, 75, 70, 68, 65, 62,
                                  60, 58, 55, 52, 50, 40, 30, 20, 10};

constexpr int32_t CERTIFIED_BOX_KIND = 14;
constexpr int32_t NOTICE_BOX_KIND  = 0;

// Caps at the largest int instead of letting the value turn negative: 0x80000000 becomes
// 0x7FFFFFFF.
int32_t ClampToInt(uint32_t value) {
    return value > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(value);
}

}  // namespace

// --- tables --------------------------------------------------------------------------------------

float CStatisticDlg::HitRateOf(const StatisRow& row) {
    // Summed in 64 bits so that large counts cannot wrap. With 60 perfect, 15 cool, 15 bad and 10
    // miss the rate is 75 / 100 * 100 = 75; a row without any notes counts as 0 and avoids the
    // division.
    const uint64_t hits  = uint64_t{row.perfect} + row.cool;
    const uint64_t total = hits + row.bad + row.miss;
    return total == 0 ? 0.0f : static_cast<float>(hits) / static_cast<float>(total) * 100.0f;
}

int32_t CStatisticDlg::GradeFrameOf(float hitRate) {
    // The exact comparison works because a row without bad or miss divides a number by itself,
    // which gives exactly 1.
    if (hitRate == 100.0f) {
        return 0;
    }
    // The floors fall from high to low and the first one reached wins, so their order must be
    // kept. A rate of 93.5 misses 95 but reaches 92 at index 1 and gets frame 2; below 10 the last
    // frame is used.
    for (size_t i = 0; i < std::size(GRADE_FLOORS); ++i) {
        if (hitRate >= GRADE_FLOORS[i]) {
            return static_cast<int32_t>(i) + 1;
        }
    }
    return GRADE_COUNT - 1;
}

// Piecewise linear with a steeper step in each band. Level 1 needs 30, level 9 needs 30 + 18 * 8 =
// 174, level 10 needs 204, level 20 needs 522 and level 49 needs 720 + 60 * 25 = 2220. Levels
// outside 1 to 49 give 0.
int32_t CStatisticDlg::PetLevelNeed(int32_t level) {
    if (level <= 0 || level > 49) {
        return 0;
    }
    if (level <= 9) {
        return 30 + 18 * (level - 1);
    }
    if (level <= 19) {
        return 204 + 30 * (level - 10);
    }
    if (level <= 23) {
        return 522 + 48 * (level - 20);
    }
    return 720 + 60 * (level - 24);
}

// Works in quarter hours and returns the notice kind, or -1 for none. The caller keeps *last
// between calls; it holds the quarter of the last notice given.
int32_t CStatisticDlg::OnlineNoticeKind(uint32_t minutes, int32_t* last) {
    const int32_t q = ClampToInt(minutes / 15);
    const int32_t l = *last;
    int32_t       kind = -1;
    // From 300 minutes on the last notice is not consulted, so each call gives kind 0.
    if (q >= 20) {
        kind = 0;
    } else if (q > l) {
        // From 210 minutes a notice comes once per half hour: with the last at 14, quarter 15
        // gives 7 > 7 and stays quiet, while quarter 16 gives 8 > 7.
        if (q >= 14) {
            kind = q / 2 > l / 2 ? 1 : -1;
        } else if (q >= 12) {
            // Quarters 12 and 13 share one notice, so 13 stays quiet if 12 was announced but gives
            // kind 2 if 12 was skipped.
            kind = l != 12 ? 2 : -1;
        } else if (q / 4 > l / 4) {
            kind = q >= 8 ? 3 : 4;
        }
    }
    // Stored only when a notice is given, so quiet quarters do not move the point of comparison.
    if (kind >= 0) {
        *last = q;
    }
    return kind;
}

// --- the rows ------------------------------------------------------------------------------------

int32_t CStatisticDlg::GetGradeFrame(int32_t index) const {
    // Holds the frame after the free-mode override, or -1 for an index outside the rows.
    return index >= 0 && index < STATIS_ROWS ? m_gradeShown[index] : -1;
}

void CStatisticDlg::SetBestScore(int32_t score) {
    layerctl::SetNumber("bestscore", score);
}

// Needs the rows to be filled first, because FillRow works out both flags. It leaves the rank
// alone when nobody is placed or everybody is first.
void CStatisticDlg::OverrideFirstPlace() {
    if (m_allUnplaced == 0 && m_allFirst == 0 && m_rows[0].rank != nullptr) {
        m_rows[0].rank->SetNumber(7);
    }
}

// FillRow clears m_allFirst at any row whose place is not 1, so the answer is final only after the
// last row.
void CStatisticDlg::HideWinLoseOnTie() {
    if (m_allFirst != 0) {
        layerctl::Show("YouWin", false);
        layerctl::Show("YouLose", false);
    }
}

// Fills one row and gathers what the reveal stages need later. The order matters for the own row:
// FillOwnValues sets the win flag and the gains before StartWinEffects and FillOwnPanels use them.
// The row is not const because FillHitRate stores the rate in it.
void CStatisticDlg::FillRow(StatisRow& row, int32_t index) {
    if (index < 0 || index >= STATIS_ROWS) {
        return;  // six rows of controls
    }
    RowControls&   c    = m_rows[index];
    const uint32_t now  = Now();
    const bool     own  = IsOwnRow(row);
    const bool     match = m_room.channelKind == CHANNEL_KIND_MATCH;
    const uint8_t kind = m_room.gameKind;
    // The values 0 to 2 select Noticeact1 to Noticeact3; from 3 on there is no notice.
    if (m_room.subKind == STATIS_SUB_NONE && (kind == 0 || kind == 2 || kind == 11) &&
        m_activityNotice < 3) {
        layerctl::Show("NoticeJar", true);
        layerctl::Show(layerctl::FindNumbered("Noticeact", m_activityNotice + 1), true);
    }
    FillRowExtras(row, index);
    if (own) {
        SendKeyPressCount();
        // Kept before FillOwnPanels runs, which may show the emblem from these members.
        m_emblemPicture = row.emblemPicture;
        m_emblemCount   = row.emblemCount;
    }
    // Only the first row starts the clocks. If later rows did so too, each arrival would push back
    // the reveal and the partner channel's end.
    if (m_rowsStarted == 0) {
        m_autoStart = now;
        m_autoArmed = true;
        m_stageTime = now;
    }
    m_rowsStarted = 1;
    if (m_room.channelKind < CHANNEL_KIND_MATCH && m_room.giftPhase == 0) {
        layerctl::Enable(m_ok, true);
    }
    layerctl::Show(c.frame, true);
    if (m_room.channelKind == 0) {
        for (size_t f = 0; f < m_room.friendNames.size(); ++f) {
            // Empty entries are skipped so that they cannot match a row without a nickname. Names
            // and levels share one index.
            if (m_room.friendNames[f].empty() || m_room.friendNames[f] != row.nickname) {
                continue;
            }
            const uint8_t level = m_room.friendLevels[f];
            // 255 has to be tested first because it would also pass the test for 3 or more. Level
            // 1 gives mark 0, level 2 mark 1, level 3 and up mark 2, and level 0 no mark at all.
            const int32_t mark  = level == 255 ? 3 : level >= 3 ? 2 : level == 2 ? 1 : level != 0 ? 0 : -1;
            if (mark >= 0) {
                layerctl::Show(c.friends[mark], true);
            }
        }
    }
    // A row without a place shows rank 0. The flags below test row.place itself, so such a row
    // still clears m_allFirst but leaves m_allUnplaced alone.
    const uint8_t place = row.place == STATIS_NO_PLACE ? 0 : row.place;
    if (c.rank != nullptr) {
        // Both sides of a partner draw carry place 3 and are shown as first.
        c.rank->SetNumber(m_partnerChannel != 0 && place == 3 ? 1 : place);
    }
    if (match && place == 1) {
        layerctl::Show(layerctl::FindNumbered("Star", index + 1), true);
    }
    if (row.place != 1) {
        m_allFirst = 0;
    }
    if (row.place != STATIS_NO_PLACE) {
        m_allUnplaced = 0;
    }
    // The level-up sign takes the rank number's spot, so exactly one of the two is shown. In the
    // match channel neither is touched here.
    if (!match) {
        const bool up = (m_room.gameKind == STATIS_KIND_PET ? row.petLevelUp : row.levelUp) != 0;
        layerctl::Show(c.rank, !up);
        layerctl::Show(c.levelUp, up);
        if (up) {
            PlaySound(SOUND_LEVEL_UP);
        }
    }
    layerctl::Show(c.pad, row.input == 0);
    if (own) {
        FillOwnValues(row);
        // Reads m_win, which FillOwnValues has just set.
        if (match && m_win != 0) {
            StartWinEffects();
        }
    }
    if (c.nick != nullptr) {
        c.nick->SetText(row.nickname);
        c.nick->SetTextColour(StatisNameColour(row.colour));
    }
    layerctl::SetNumber(c.perfect, ClampToInt(row.perfect));
    layerctl::SetNumber(c.cool, ClampToInt(row.cool));
    layerctl::SetNumber(c.bad, ClampToInt(row.bad));
    layerctl::SetNumber(c.miss, ClampToInt(row.miss));
    layerctl::SetNumber(c.combo, ClampToInt(row.combo));
    if (m_room.keyMode == 3) {
        layerctl::SetNumber(c.good, ClampToInt(row.good));
    }
    // Show time comes first: if it is on in an item battle, the show bonus is the one displayed.
    if (m_room.showTime == 1 || m_gameKind == STATIS_KIND_ITEM_BATTLE) {
        layerctl::Show(c.bonus, true);
        layerctl::SetNumber(c.bonus, m_room.showTime == 1 ? row.showBonus : row.itemBonus);
    }
    if (own) {
        FillOwnPanels(row);
    }
    FillHitRate(row, c, index);
    layerctl::SetNumber(c.score, ClampToInt(row.score));
    m_freeModeResult.HideForRow(m_room, row.seat, m_room.keyMode != 3);
    if (m_room.gameKind == STATIS_KIND_PET && m_spectator != 0) {
        for (const char* name : {"exp", "expadd", "expall"}) {
            layerctl::Show(name, false);
        }
    }
}

// Shows either a plain hit count, in key mode 3, or a percentage with a grade picture.
void CStatisticDlg::FillHitRate(StatisRow& row, RowControls& c, int32_t index) {
    const auto showRate = [&c](bool show) {
        for (Ctl2D::CCtlEventSink* const control :
             {static_cast<Ctl2D::CCtlEventSink*>(c.hitInt), static_cast<Ctl2D::CCtlEventSink*>(c.hitDeci),
              static_cast<Ctl2D::CCtlEventSink*>(c.percent), static_cast<Ctl2D::CCtlEventSink*>(c.dot)}) {
            layerctl::Show(control, show);
        }
    };
    // This mode has no grade, so it returns before row.hitRate and m_gradeShown are set.
    if (m_room.keyMode == 3) {
        layerctl::SetNumber(c.hit, ClampToInt(row.moveHitsA + row.moveHitsB));
        layerctl::Show(c.grade, false);
        // An unplaced row is not counted as complete even if its bad and miss counts are 0.
        const bool all = row.bad == 0 && row.miss == 0 && row.moveExtrasA == 0 &&
                         row.moveExtrasB == 0 && row.place != STATIS_NO_PLACE;
        layerctl::Show(c.allCombo, all);
        layerctl::Show(c.hit, !all);
        return;
    }
    row.hitRate = HitRateOf(row);
    // The bonus control replaces both the rate and the all-combo sign here, but the rate is still
    // worked out because the grade below depends on it.
    if (m_gameKind == STATIS_KIND_ITEM_BATTLE && c.bonus != nullptr) {
        layerctl::Show(c.allCombo, false);
        showRate(false);
    } else if (row.hitRate == 100.0f) {
        layerctl::Show(c.allCombo, true);
        showRate(false);
    } else {
        // Both parts are cut off, not rounded: 87.5 gives 87 and 8750 % 100 = 50.
        layerctl::SetNumber(c.hitInt, static_cast<int32_t>(row.hitRate));
        layerctl::SetNumber(c.hitDeci, static_cast<int32_t>(row.hitRate * 100.0f) % 100);
        showRate(true);
        layerctl::Show(c.allCombo, false);
    }
    const int32_t frame = m_freeModeResult.OverrideGrade(m_room, GradeFrameOf(row.hitRate));
    m_gradeShown[index] = frame;
    // The cast turns a negative frame into a huge number, so this single comparison rejects both
    // ends of the range.
    if (c.grade != nullptr && static_cast<size_t>(frame) < m_gradeFrames.size()) {
        if (Ctl2D::CEftAnimation* const picture = c.grade->GetBackground()) {
            picture->SetFrame(m_gradeFrames[frame]);
        }
        c.grade->Show(true);
    }
}

// The own row's figures the later reveal stages show.
void CStatisticDlg::FillOwnValues(const StatisRow& row) {
    // Team games measure the place against the number of teams, others against the number of
    // players, with a negative count taken as 0.
    const uint32_t players = m_gameKind == 1 || m_gameKind == 7 || m_room.teamPlay != 0
                                 ? m_room.teamCount
                                 : static_cast<uint32_t>(m_room.playerCount > 0 ? m_room.playerCount : 0);
    const bool byPlayers = !(m_gameKind == 1 || m_gameKind == 7 || m_room.teamPlay != 0);
    // The upper half wins: with 6 players places 1 to 3, with 5 players only 1 and 2. A lone
    // player would fail at 1 / 2 = 0 and is therefore let through separately.
    m_win = row.place <= players / 2 || (byPlayers && players <= 1) ? 1 : 0;
    // Has to follow the win test, because a lone player passes it even without a place.
    if (row.place == STATIS_NO_PLACE) {
        m_win      = 0;
        m_noResult = 1;
    }
    if (m_partnerChannel != 0 && row.place == 3) {
        m_win = 0;
    }
    // bonusB moves from the base to the bonus part and the sum stays whole: a total of 120 with
    // bonusB 20, bonusA 5 and bonusC 0 gives 100 and 25.
    m_baseGain    = row.expTotal - row.bonusB;
    m_bonusGain   = static_cast<uint32_t>(static_cast<int32_t>(row.bonusA)) + row.bonusC + row.bonusB;
    m_petExpGain  = row.petExpGain;
    m_petLevel    = row.petLevel;
    m_petExpTotal = row.petExpTotal;
    m_petLevelUp  = row.petLevelUp;
    m_levelPassed = row.levelUp;
    m_showTask    = row.showTask;
    const CPlayerInfo* const local = LocalPlayerRecord();
    // Without a record m_localLevel keeps its former value, which the level box below then uses.
    if (local != nullptr) {
        m_localLevel = local->level;
    }
    if (row.levelUp != 0 && StatisOpenLevelBox(m_localLevel)) {
        PlaySound(SOUND_LEVEL_BOX);
    }
}

void CStatisticDlg::FillOwnPanels(const StatisRow& row) {
    if (m_room.subKind == STATIS_SUB_HUNT) {
        StartEffect(m_ownEffect, row.huntSuccess != 0 ? EFFECT_HUNT_WON : EFFECT_HUNT_LOST, {0, 0, 0}, 1,
                    false);
        if (row.huntSuccess != 0) {
            PlaySound(SOUND_HUNT_WON);
        }
        if (auto* const bar = layerctl::Find<Ctl2D::CCtlProgressBar>("Monster_exp")) {
            bar->SetStaticText(FormatText("+%d", row.huntExp));
            PlayBarEffect(*bar, EFFECT_HUNT_BAR);
        }
    }
    if (m_room.gameKind == STATIS_KIND_PET) {
        layerctl::SetNumber("CookyNum", ClampToInt(row.petFood));
        layerctl::SetNumber("PetMood", ClampToInt(row.petMood));
        layerctl::Show("CookyNum", true);
        layerctl::Show("PetMood", true);
    }
    // Here moneyA already includes moneyB: 150 and 50 show as 100, 50 and 150. In the other games
    // the two are added, and the same figures show as 150, 50 and 200.
    if (m_room.gameKind == STATIS_KIND_ITEM_REWARD) {
        layerctl::SetNumber("G1", static_cast<int32_t>(row.moneyA - row.moneyB));
        layerctl::SetNumber("G2", ClampToInt(row.moneyB));
        layerctl::SetNumber("G", ClampToInt(row.moneyA));
    } else {
        layerctl::SetNumber("G1", ClampToInt(row.moneyA));
        layerctl::SetNumber("G2", ClampToInt(row.moneyB));
        layerctl::SetNumber("G", ClampToInt(row.moneyA + row.moneyB));
    }
    if (m_room.channelKind == CHANNEL_KIND_MATCH && m_room.showTime == 1) {
        // Counts only the marks that are used, so the labels fill without gaps: a 3, an empty mark
        // and a 5 become X3 in Explo0 and X5 in Explo1.
        int32_t label = 0;
        for (const uint8_t mark : row.showMarks) {
            if (mark == STATIS_NO_SHOW_MARK || label >= STATIS_SHOW_LEVELS) {
                continue;
            }
            layerctl::SetLabelText("Explo" + std::to_string(label++),
                                   FormatText("X%d", int32_t(mark)));
        }
    }
    if (row.nickname == m_room.localName && UI() != nullptr) {
        if (m_room.gameKind == STATIS_KIND_FAMILY && m_ownFamily != 0 && m_emblemCount != 0) {
            StatisShowEmblem(m_emblemPicture, m_emblemCount);
        }
        FillOwnAwards();
        // The award box is held back in the partner channel, after any later-item result and on a
        // passed certification, which have messages of their own.
        if (row.awardKind >= 1 && row.awardKind <= 4 && m_partnerChannel == 0 &&
            m_room.laterItemResult == 0 && row.certificationPassed == 0) {
            PlaySound(SOUND_AWARD);
            StatisOpenAwardBox(row.awardKind);
        }
        if (m_room.subKind == STATIS_SUB_BADGE && row.certificationPassed != 0) {
            // Shown once even if the own row is filled again. The time taken here starts the wait
            // for the second effect in StepCertifiedEffect.
            if (m_certifiedShown == 0) {
                m_certifiedShown = 1;
                PlaySound(SOUND_CERTIFIED);
                StartEffect(m_certifiedEmitter, EFFECT_CERTIFIED, {0, 0, 0}, 1, true);
                m_certifiedEffect = 1;
                m_certifiedTime   = Now();
                UI()->OpenMessageBoxEx(CERTIFIED_BOX_KIND, row.degreeLevel, 0, 0, 0);
            }
        } else if (m_room.subKind == STATIS_SUB_BADGE) {
            UI()->OpenMessageBox(NOTICE_BOX_KIND, 0, 0, 0);
            UI()->SetMessageString(Gbk("很遗憾，您的认证未通过，继续加油哦！"));
        }
        FillPartnerOutcome(row);
        // A kind of -1 means no notice is due. Otherwise the flag of 0 starts the countdown that
        // StepNotice runs on each frame.
        if (m_partnerChannel == 0 && row.noticeOff == 0) {
            const int32_t kind = StatisOnlineNotice(row.onlineMinutes);
            if (kind >= 0) {
                m_noticeKind  = kind;
                m_noticeFlag  = 0;
                m_noticeStart = Now();
                UI()->OpenMessageBox(NOTICE_BOX_KIND, 0, 0, 0);
            }
        }
    }
    if (m_room.subKind == STATIS_SUB_DEGREE) {
        StartEffect(m_ownEffect, EFFECT_DEGREE, {0, 0, 0}, 1, true);
        const CPlayerInfo* const local = LocalPlayerRecord();
        const int32_t level = local != nullptr ? local->degreeLevel : 0;
        const int32_t total = local != nullptr ? local->degreePoints : 0;
        const int32_t from  = StatisDegreeThreshold(level);
        const int32_t to    = StatisDegreeThreshold(level + 1);
        int32_t       bar   = 100;
        // The bar shows progress between two degree thresholds: from 1000 to 2000, a total of 1250
        // gives 250 * 100 / 1000 = 25. It stays full from level 10 on, at or past the next
        // threshold, and when the thresholds do not rise, which also rules out a division by zero.
        if (level < 10 && total < to && to > from) {
            bar = total <= from ? 0 : (total - from) * 100 / (to - from);
        }
        if (auto* const progress = layerctl::Find<Ctl2D::CCtlProgressBar>("pro_Tp")) {
            progress->SetPos(bar);
            PlayBarEffect(*progress, EFFECT_DEGREE_BAR);
        }
        layerctl::SetNumber("NumLBG_Degree", ClampToInt(row.moneyA + row.moneyB));
        // Uses the gains that FillOwnValues stored earlier for this row.
        layerctl::SetNumber("NumLBExp_Degree", ClampToInt(m_baseGain + m_bonusGain));
        layerctl::SetNumber("NumLAllTp_Degree", total > 0 ? total : 0);
        if (total > 0) {
            PlaySound(SOUND_DEGREE);
        }
        // A negative number brings its own sign, so the plus is added only from 0 upwards: 5
        // becomes +5 and -3 stays -3.
        layerctl::SetLabelText("LBAddedTp",
                               FormatText(row.degreePoints >= 0 ? "+%d" : "%d", row.degreePoints));
    }
    // Zero means no draw. Otherwise the number is only stored, and StepLuckyRoll keeps rolling
    // until StepLucky reveals it.
    if (row.luckyNumber != 0) {
        m_luckyNumber  = row.luckyNumber;
        m_luckyRolling = 1;
        m_luckyTime    = Now();
        layerctl::Show("win_lingqu", true);
        layerctl::Enable("close", false);
    }
}
