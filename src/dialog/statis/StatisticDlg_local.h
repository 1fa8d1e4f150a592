#pragma once

// What the result dialog's files share. Its controls are found, shown and filled by name with
// the dialog layer's helpers; a control the layout lacks is simply not there, and they do nothing.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/CtlEventSink.h"
#include "2DControl/FormatText.h"
#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "dialog/statis/StatisticResult.h"
#include "system/TextureMgr.h"

class CMsg;
namespace Ctl2D {
class ICtlEffect;
}

// A little-endian 32-bit field.
void StatisWriteDword(CMsg& msg, uint32_t value);
// Starts an effect of the layout's effect lists from its beginning.
void StatisRestartEffect(Ctl2D::ICtlEffect* effect);

// --- what both result screens share (StatisticShared.cpp) ----------------------------------------

struct StatisGiftStock;
class CPlayerInfo;

// Pauses between the reveal stages.
constexpr uint32_t STATIS_EXP_WAIT_MS      = 1500;
constexpr uint32_t STATIS_EXP_ROLL_WAIT_MS = 500;
constexpr uint32_t STATIS_BANNER_WAIT_MS   = 500;
constexpr uint32_t STATIS_LUCKY_WAIT_MS    = 300;
constexpr uint32_t STATIS_TASK_WAIT_MS     = 500;
constexpr int32_t  STATIS_COUNTERS         = 8;  // the gift phase's counter pictures
constexpr uint32_t STATIS_ENVELOPE_SMALL   = 100965;
constexpr uint32_t STATIS_ENVELOPE_FAT     = 100966;
// The match's ShowTime screen: the own shows by level, in three labels.
constexpr int32_t  STATIS_SHOW_LEVELS       = 3;
constexpr uint8_t  STATIS_NO_SHOW_MARK      = 255;
constexpr uint32_t STATIS_SHOW_LEVEL_COLOUR = 0xFF252525;

enum StatisFestive : uint8_t {
    STATIS_FESTIVE_ENVELOPES  = 1,
    STATIS_FESTIVE_CHOCOLATES = 2,
    STATIS_FESTIVE_ROSES      = 3,
};

void StatisShowAndEnable(Ctl2D::CCtlEventSink* control, bool on);
// The gift button of a row: the prefix and the row's digit (row index 0..5).
void StatisShowAndEnable(const char* prefix, int32_t row, bool on);
void StatisHideRowButtons(const char* prefix);
// The row of a gift button, from the digit 1..6 that ends its name (-1 for any other), and the
// receiver: the text of that row's name label.
std::string StatisReceiverOf(const Ctl2D::CCtlEventSink* sender, int32_t* index);
// A red envelope to the row of the clicked button (2106), off the local stock.
void StatisGiveEnvelope(Ctl2D::CCtlEventSink* sender, StatisGiftStock& stock);
// The festive notices below the rows for envelopes and chocolates.
void StatisShowFestiveNotices(uint8_t festiveKind, const StatisGiftStock& stock);
// The gift phase's notices, timer and counters as it opens: envelopes and chocolates count down
// from the last counter, whose index it returns; any other kind gives -1 (roses keep the timer,
// no festive kind hides it).
int32_t StatisOpenGiftCounters(uint8_t festiveKind, const StatisGiftStock& stock);
// The envelope or chocolate and rose buttons of every row, hidden once their stock has run out.
void StatisHideSpentGiftButtons(uint8_t festiveKind, const StatisGiftStock& stock);
// The red-envelope buttons of a row another placed player holds: the equipped kind's only.
void StatisShowEnvelopeButtons(int32_t row, const StatisGiftStock& stock);
// The seated player of a name, null when no seat holds it.
const CPlayerInfo* StatisSeatedPlayer(const std::array<const CPlayerInfo*, STATIS_ROWS>& seats,
                                      const std::string& name);

uint32_t StatisNameColour(uint8_t colour);
// The online-time notice the minutes open, -1 none, against the whole run's last notice.
int32_t StatisOnlineNotice(uint32_t minutes);
// The notice's countdown text; false once its minute is over and the box closed.
bool StatisStepNotice(int32_t kind, uint32_t start, uint32_t now);
// The lucky draw's rolling digits, only a show of chance.
void StatisRollLucky(uint32_t* seed, uint32_t now);
// True when the rolling digits are due to change again.
bool StatisLuckyRollDue(uint32_t last, uint32_t now);
// The lucky draw stops on the server's number.
void StatisRevealLucky(uint32_t number);
void StatisShowLevelTask(int32_t level);
// Starts the banner's effect and shows it; false when the layout has no such effect.
bool StatisShowBanner(const char* control, const char* effect);
// Rolls the experience labels up to the gains; `all` off leaves the total's label alone.
void StatisRollExperience(uint32_t base, uint32_t bonus, bool all);
// The pet's experience as a share of its level's need, at most 100; 0 where the table has no
// need (a level of 0 or past the table).
int32_t StatisPetPercent(uint32_t total, int32_t level);
// The figure of a seated player's avatar in a row's head control: -1 no head, 0 the face
// plate of `folder` standing in, 1 the figure.
int32_t StatisFillHead(const std::array<const CPlayerInfo*, STATIS_ROWS>& seats, const StatisRow& row,
                       int32_t index, const std::string& folder);
// The level-up box of a level past the first few; true when it opened.
bool StatisOpenLevelBox(int32_t level);
// The award box of award kinds 1..4; true when it opened.
bool StatisOpenAwardBox(uint8_t awardKind);
// The family emblem won: its big picture and count in the emblem panel.
void StatisShowEmblem(uint16_t picture, uint16_t count);
// The layout and its folder's pictures; false, logged, when the data lacks it.
bool StatisLoadLayout(CDialogBase& dialog, const std::string& layout, std::string* folder);
// Escape presses OK as a click would, while OK takes clicks.
void StatisPressOk(const CDialogBase& dialog, Ctl2D::CCtlEventSink* ok);
// The grade pictures beside a layout; logged when fewer than the grades.
void StatisLoadGradeFrames(const std::string& folder, std::vector<TexFrame>* frames);
