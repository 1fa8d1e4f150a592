// What the song's result screen and the beat-battle result screen both do: the festive gift
// buttons and notices, the online-time notice, the lucky draw, the level task, the banners and
// experience rolls of the reveal, the rows' heads and the own row's boxes.

#include <algorithm>
#include <iterator>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "dialog/IStateHost.h"
#include "dialog/statis/StatisticDlg.h"
#include "dialog/statis/StatisticDlg_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

// Gives the song's result screen and the stage screen one set of free functions for their shared
// controls. They find controls by name through layerctl and keep no state of their own here: the
// gift stock, the lucky seed and the clock times belong to the caller and come in as arguments.
// Per-row functions take a row from 0 and add 1 for the control's name. Timed pieces work by
// return value: the caller passes its start time and the present time each frame and acts on the
// answer. Functions that open a box or draw a head report whether they did, so the caller can
// decide what follows.
constexpr uint32_t ROW_NAME_COLOURS[] = {0xfffffecf, 0xffffa500, 0xff4fe400, 0xff53c8ff};
constexpr uint32_t NOTICE_MS          = 60000;
constexpr uint32_t LUCKY_STEP_MS      = 100;
constexpr int32_t  HEAD_MOTION        = 21;
constexpr float    HEAD_SCALE         = 0.9f;
constexpr const char* HEAD_FALLBACK   = "nohead.an";
constexpr int32_t  LEVEL_BOX_KIND     = 15;
// The range is half open: level 6 opens the box and so does 190, but 191 does not.
constexpr int32_t  LEVEL_BOX_LOWEST   = 6;
constexpr int32_t  LEVEL_BOX_BELOW    = 191;
constexpr int32_t  AWARD_BOX_KIND     = 10;
constexpr uint32_t AWARD_ITEMS[]      = {100905, 100906, 1120001, 1120002};  // by award kind 1..4

// The notice kind is the index into this table, so the order of the texts must stay in step with
// the kinds OnlineNoticeKind returns. Kind 2, for example, is the three-hour text.
constexpr const char* ONLINE_NOTICES[] = {
    "您已进入不健康游戏时间，为了您的健康，请您立即下线休息。如不下线，您的身体将受到损害，"
    "您的收益已降为零，直到您的累计下线时间满5小时后，才能恢复正常。",
    "您已经进入疲劳游戏时间，您的游戏收益将降为正常值的50％，为了您的健康，请尽快下线休息，"
    "做适当身体活动，合理安排学习生活",
    "您累计在线时间已满3小时，请您下线休息，做适当身体活动",
    "您累计在线时间已满2小时",
    "您累计在线时间已满1小时",
};


}  // namespace

// --- festive gifts -------------------------------------------------------------------------------

void StatisShowAndEnable(Ctl2D::CCtlEventSink* control, bool on) {
    layerctl::Show(control, on);
    layerctl::Enable(control, on);
}

// Rows count from 0 and control names from 1, so row 0 with prefix "redbaoS" reaches redbaoS1.
void StatisShowAndEnable(const char* prefix, int32_t row, bool on) {
    StatisShowAndEnable(layerctl::FindNumbered(prefix, row + 1), on);
}

void StatisHideRowButtons(const char* prefix) {
    for (int32_t i = 0; i < STATIS_ROWS; ++i) {
        StatisShowAndEnable(prefix, i, false);
    }
}

// Finds the receiver from the button's name: its last character is the row's digit, 1 to 6, so
// "redbaoB3" gives index 2 and the text of nick3. An index of -1 means the button names no row. An
// empty string alone does not mean that, since a missing or blank nick label returns one with a
// valid index.
std::string StatisReceiverOf(const Ctl2D::CCtlEventSink* sender, int32_t* index) {
    *index = -1;
    if (sender == nullptr || sender->GetName().empty()) {
        return {};
    }
    const char digit = sender->GetName().back();
    if (digit < '1' || digit > '0' + STATIS_ROWS) {
        return {};
    }
    *index = digit - '1';
    const auto* const nick = layerctl::FindNumbered<Ctl2D::CCtlLabel>("nick", *index + 1);
    return nick != nullptr ? nick->GetText() : std::string();
}

void StatisGiveEnvelope(Ctl2D::CCtlEventSink* sender, StatisGiftStock& stock) {
    int32_t           index    = -1;
    const std::string receiver = StatisReceiverOf(sender, &index);
    // A null sender already gave index -1, so the name is read only for a real control. The size
    // test is for the look at the last character but one below.
    if (index < 0 || sender->GetName().size() < 2) {
        return;
    }
    const std::string& name = sender->GetName();
    // The letter before the row digit tells the kinds apart: "redbaoB3" has B and is fat,
    // "redbaoS3" is small. Renaming these controls in the layout changes what is sent.
    const bool         fat  = name[name.size() - 2] == 'B';
    StatisShowAndEnable(sender, false);
    CMsg msg(MSG_GIFT_ENVELOPE);
    StatisWriteDword(msg, fat ? STATIS_ENVELOPE_FAT : STATIS_ENVELOPE_SMALL);
    msg << receiver;
    GameSend(msg, 0);
    if (fat) {
        // The stock is lowered before it is shown, so the label reads what is left: with 3 in
        // stock it shows 2.
        layerctl::SetNumber("FatRedBagNum", --stock.fatEnvelopes);
    } else {
        layerctl::SetNumber("RedBagNum", --stock.smallEnvelopes);
    }
}

// Returns the index of the counter that was opened, or -1 when none was. Envelopes and chocolates
// use the last counter. Roses leave the timer showing without a counter, and other kinds hide the
// timer as well.
int32_t StatisOpenGiftCounters(uint8_t festiveKind, const StatisGiftStock& stock) {
    StatisShowFestiveNotices(festiveKind, stock);
    layerctl::Show("timer", true);
    layerctl::Show("timerWord", false);
    for (int32_t k = 0; k < STATIS_COUNTERS; ++k) {
        layerctl::Show(layerctl::FindNumbered("counter", k), false);
    }
    if (festiveKind == STATIS_FESTIVE_ENVELOPES || festiveKind == STATIS_FESTIVE_CHOCOLATES) {
        layerctl::Show(layerctl::FindNumbered("counter", STATIS_COUNTERS - 1), true);
        return STATIS_COUNTERS - 1;
    }
    if (festiveKind != STATIS_FESTIVE_ROSES) {
        layerctl::Show("timer", false);
    }
    return -1;
}

// Takes the buttons off all six rows once a kind has run out. The two envelope stocks are tested
// apart, so using up the small ones leaves the fat buttons alone, while the rose and chocolate
// buttons share the single gifts count.
void StatisHideSpentGiftButtons(uint8_t festiveKind, const StatisGiftStock& stock) {
    if (festiveKind == STATIS_FESTIVE_ENVELOPES) {
        if (stock.smallEnvelopes <= 0) {
            StatisHideRowButtons("redbaoS");
        }
        if (stock.fatEnvelopes <= 0) {
            StatisHideRowButtons("redbaoB");
        }
    } else if (festiveKind == STATIS_FESTIVE_CHOCOLATES && stock.gifts <= 0) {
        StatisHideRowButtons("GiftRose");
        StatisHideRowButtons("GiftChocolate");
    }
}

// Everything is hidden first and then only the notices that fit are shown, so a second call with
// another kind or stock leaves nothing behind from the first. EquippedRedBag is disabled here as
// well, and the branches below only show it again.
void StatisShowFestiveNotices(uint8_t festiveKind, const StatisGiftStock& stock) {
    StatisShowAndEnable(layerctl::Find("EquippedRedBag"), false);
    for (const char* name : {"HadRedBagNotice", "RedBagNum", "FatRedBagNum", "HadFatRedBagNotice",
                             "NotHadRedBagNotice", "ValentineNoticeNoGift", "ValentineNoticeHadGift"}) {
        layerctl::Show(name, false);
    }
    if (festiveKind == STATIS_FESTIVE_ENVELOPES) {
        if (stock.equippedEnvelope == STATIS_ENVELOPE_SMALL) {
            layerctl::Show("EquippedRedBag", true);
            layerctl::Show("HadRedBagNotice", true);
            layerctl::Show("RedBagNum", true);
            layerctl::SetNumber("RedBagNum", stock.smallEnvelopes);
        } else if (stock.equippedEnvelope == STATIS_ENVELOPE_FAT) {
            layerctl::Show("EquippedRedBag", true);
            layerctl::Show("HadFatRedBagNotice", true);
            layerctl::Show("FatRedBagNum", true);
            layerctl::SetNumber("FatRedBagNum", stock.fatEnvelopes);
        } else {
            layerctl::Show("NotHadRedBagNotice", true);
        }
    } else if (festiveKind == STATIS_FESTIVE_CHOCOLATES) {
        layerctl::Show(stock.gifts == 0 ? "ValentineNoticeNoGift" : "ValentineNoticeHadGift", true);
    }
}

void StatisShowEnvelopeButtons(int32_t row, const StatisGiftStock& stock) {
    StatisShowAndEnable("redbaoS", row, stock.equippedEnvelope == STATIS_ENVELOPE_SMALL);
    StatisShowAndEnable("redbaoB", row, stock.equippedEnvelope == STATIS_ENVELOPE_FAT);
}

// Compares the whole nickname and skips empty seats. The first match wins, and a name that nobody
// seated carries gives null.
const CPlayerInfo* StatisSeatedPlayer(const std::array<const CPlayerInfo*, STATIS_ROWS>& seats,
                                      const std::string& name) {
    for (const CPlayerInfo* const player : seats) {
        if (player != nullptr && TextOf(player->nickname) == name) {
            return player;
        }
    }
    return nullptr;
}

// --- notices, the lucky draw, the level task -----------------------------------------------------

uint32_t StatisNameColour(uint8_t colour) {
    // An index past the table falls back to the first colour instead of reading beyond the array.
    return ROW_NAME_COLOURS[colour < std::size(ROW_NAME_COLOURS) ? colour : 0];
}

int32_t StatisOnlineNotice(uint32_t minutes) {
    // The last quarter-hour count told, for the whole run: the login's reminder restarts it.
    return CStatisticDlg::OnlineNoticeKind(minutes, &IStateHost::PlayTimeStage());
}

// True means the notice stays up, false that its minute is over and the box has been closed. The
// caller must stop calling after false, or the next call would close whatever box is open by then.
// Without a UI() it stays true and nothing is counted as finished.
bool StatisStepNotice(int32_t kind, uint32_t start, uint32_t now) {
    if (CDialogBase::UI() == nullptr) {
        return true;
    }
    const uint32_t spent = ClockElapsed(start, now);
    if (spent > NOTICE_MS) {
        CDialogBase::UI()->CloseMessageBox();
        return false;
    }
    if (kind >= 0 && kind < static_cast<int32_t>(std::size(ONLINE_NOTICES))) {
        // Adding 1 keeps the countdown from showing 0: at 500 ms, 59500 / 1000 + 1 reads 60, and
        // at exactly 60000 ms it reads 1.
        const int32_t seconds = static_cast<int32_t>((NOTICE_MS - spent) / 1000 + 1);
        CDialogBase::UI()->SetMessageString(
            FormatText("%s (%ds)", Gbk(ONLINE_NOTICES[kind]).c_str(), seconds));
    }
    return true;
}

// One step of a linear congruential generator with the time mixed in; the unsigned arithmetic
// wraps by design. The digits come from the upper 16 bits because the low bits of such a generator
// repeat quickly, and % 1000 keeps them within 0 to 999. This is only the rolling display: the
// number that counts is handed to StatisRevealLucky.
void StatisRollLucky(uint32_t* seed, uint32_t now) {
    *seed = *seed * 214013u + 2531011u + now;
    layerctl::SetNumber("bai", static_cast<int32_t>((*seed >> 16) % 1000));
}

bool StatisLuckyRollDue(uint32_t last, uint32_t now) {
    return ClockElapsed(last, now) >= LUCKY_STEP_MS;
}

void StatisRevealLucky(uint32_t number) {
    layerctl::SetNumber("bai", static_cast<int32_t>(number));
    layerctl::Enable("close", true);
    layerctl::Show("hua", false);
    layerctl::SetLabelText("hqian", FormatText("%u", number));
    layerctl::Show("hqian", true);
}

void StatisShowLevelTask(int32_t level) {
    layerctl::SetLabelText("Notice0", Gbk("注意：在任务没有完成之前进行的"));
    layerctl::SetLabelText("Notice1", Gbk("游戏将不再获得经验值。"));
    for (int32_t line = 0; line < 2; ++line) {
        // A level without a mission line leaves the label with the text it had.
        if (const char* const text = CStatisticDlg::MissionLine(level, line)) {
            layerctl::SetLabelText(line == 0 ? "Mission0" : "Mission1", Gbk(text));
        }
    }
}

// --- the reveal ----------------------------------------------------------------------------------

bool StatisShowBanner(const char* control, const char* effect) {
    Ctl2D::ICtlEffect* const scale =
        CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindEffect(effect) : nullptr;
    // Without the effect the banner is not shown at all, and false tells the caller so.
    if (scale == nullptr) {
        return false;
    }
    layerctl::Show(control, true);
    StatisRestartEffect(scale);
    return true;
}

void StatisRollExperience(uint32_t base, uint32_t bonus, bool all) {
    // Only the base is capped. The total below adds the bonus to the capped value, so the three
    // numbers on screen still add up.
    const uint32_t shown = base > CStatisticDlg::EXP_ROLL_CAP ? CStatisticDlg::EXP_ROLL_CAP : base;
    for (const auto& [name, value] : {std::pair{"exp", shown}, std::pair{"expadd", bonus},
                                      std::pair{"expall", shown + bonus}}) {
        // name is a plain char pointer here, so the string_view is what makes this compare the
        // text and not the addresses.
        if (!all && std::string_view(name) == "expall") {
            continue;
        }
        if (auto* const number = layerctl::Find<Ctl2D::CCtlNumLabel>(name)) {
            number->SetAnimating(true);
            number->RollTo(static_cast<int32_t>(value));
        } else {
            layerctl::SetNumber(name, static_cast<int32_t>(value));
        }
    }
}

int32_t StatisPetPercent(uint32_t total, int32_t level) {
    // A need of 0 or less would break the division, so it counts as an empty bar. Otherwise a
    // total of 30 against a need of 40 gives 75. The product is taken in 64 bits because a total
    // of 50,000,000 times 100 no longer fits in 32.
    const int32_t need = CStatisticDlg::PetLevelNeed(level);
    if (need <= 0) {
        return 0;
    }
    // The bar ends at 100; a total far past the need must not wrap round to a small share.
    return static_cast<int32_t>(std::min<uint64_t>(uint64_t{total} * 100 / static_cast<uint32_t>(need), 100));
}

// --- rows and the own row ------------------------------------------------------------------------

int32_t StatisFillHead(const std::array<const CPlayerInfo*, STATIS_ROWS>& seats, const StatisRow& row,
                       int32_t index, const std::string& folder) {
    // The result tells three cases apart: -1 when there is no control or no seated player, 0 when
    // the face plate is used, 1 when the figure is drawn.
    auto* const head = layerctl::FindNumbered<Ctl2D::CCtlAvtShow>("PlayerHead", index + 1);
    if (head == nullptr) {
        return -1;
    }
    const CPlayerInfo* const player = StatisSeatedPlayer(seats, row.nickname);
    if (player == nullptr) {
        return -1;  // no seat of that name: no head
    }
    head->SetViewMode(0);
    CAvatarModel* model = nullptr;
    try {
        SetCurrentPack("Datas\\Avatar.bin");
        model = CreatePlayerAvatar(*player, false, true, false);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("no head for %s: %s", row.nickname.c_str(), e.what());
        model = nullptr;
    }
    // Placed after the catch so that both paths run it; a failed build would otherwise leave the
    // avatar pack current for the pictures loaded next.
    SetCurrentPack("Datas\\UI.bin");
    if (model == nullptr) {
        // The figure cannot be built: a plain face plate stands in for it.
        const CPicFolderScope scope(folder);
        head->SetItemImage(HEAD_FALLBACK);
        head->Show(true);
        return 0;
    }
    // The head close-up's frame is the figure's own scale: at 0.9 the face sits in the middle.
    model->SetScale(HEAD_SCALE, HEAD_SCALE, HEAD_SCALE);
    head->SetModel(model, player->gender == 1 ? 1 : 0);
    head->SetMotion(HEAD_MOTION, 1);
    head->Show(true);
    return 1;
}

bool StatisOpenLevelBox(int32_t level) {
    if (level < LEVEL_BOX_LOWEST || level >= LEVEL_BOX_BELOW || CDialogBase::UI() == nullptr) {
        return false;
    }
    CDialogBase::UI()->OpenMessageBoxEx(LEVEL_BOX_KIND, level, 0, 0, 0);
    // The mall's offer for the level reached is the box's whole text.
    CDialogBase::UI()->ShowMessageDiscount(static_cast<uint16_t>(level));
    return true;
}

bool StatisOpenAwardBox(uint8_t awardKind) {
    // Award kinds count from 1 and the table from 0, so kind 3 takes AWARD_ITEMS[2], which is
    // 1120001. This check is what keeps the index inside the table.
    if (awardKind < 1 || awardKind > 4 || CDialogBase::UI() == nullptr) {
        return false;
    }
    CDialogBase::UI()->OpenMessageBox(AWARD_BOX_KIND, 0, 0, 0);
    CDialogBase::UI()->ShowMessageItemCode(AWARD_ITEMS[awardKind - 1]);
    return true;
}

void StatisShowEmblem(uint16_t picture, uint16_t count) {
    // A missing picture control skips only the picture; the panel and the count below still
    // appear. Picture 7 loads big7.an from the Emblem folder.
    if (auto* const emblem = layerctl::Find<Ctl2D::CCtlStatic>("emblemshow");
        emblem != nullptr && emblem->GetBackground() != nullptr) {
        const CPicFolderScope folder("Emblem\\");
        emblem->GetBackground()->SetAnimation(FormatText("big%d.an", picture));
    }
    layerctl::Show("GetEmblem", true);
    layerctl::SetLabelText("emblemnum", FormatText("X%d", count));
}

// --- the layout ----------------------------------------------------------------------------------

bool StatisLoadLayout(CDialogBase& dialog, const std::string& layout, std::string* folder) {
    *folder = layout.substr(0, layout.find_last_of('\\') + 1);
    // The folder is already filled in at this point, so the caller has it even when loading fails.
    // A layout without a backslash gives an empty folder, because npos + 1 is 0.
    try {
        if (g_pUIPicMgr != nullptr) {
            g_pUIPicMgr->LoadPics(*folder);  // once; later loads find it loaded
        }
        SetCurrentPack("Datas\\UI.bin");
        // UI() has to exist before this function is called, as CStatisticStageDlg::Create checks
        // first.
        CDialogBase::UI()->LoadOwnDialogLayout(dialog, layout.c_str(), true);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the result screen has no layout %s: %s", layout.c_str(), e.what());
        return false;
    }
    return true;
}

void StatisPressOk(const CDialogBase& dialog, Ctl2D::CCtlEventSink* ok) {
    // Runs the button's own handlers as a click would, but only while the button takes input and
    // the dialog's layout has not been taken.
    if (ok != nullptr && ok->CanTakeInput() && !dialog.IsLayoutTaken()) {
        ok->m_onCommand.Invoke(0, ok, 0);
    }
}

void StatisLoadGradeFrames(const std::string& folder, std::vector<TexFrame>* frames) {
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetAnimList(folder + CStatisticDlg::GRADE_FRAMES, frames);
    }
    // A short list is only logged, so code that indexes these frames by grade has to check the
    // size itself.
    if (frames->size() < static_cast<size_t>(CStatisticDlg::GRADE_COUNT)) {
        MRV_LOG_WARNING("%s%s holds %zu grade pictures of %d", folder.c_str(),
                        CStatisticDlg::GRADE_FRAMES, frames->size(), CStatisticDlg::GRADE_COUNT);
    }
}
