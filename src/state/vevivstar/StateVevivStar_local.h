#pragma once

// Shared by the agency state's topic files: its numbers, sending, and the records its replies
// are read into. A reader takes the whole reply into its record and answers false, logged, when
// the reply is short or a count runs past its body; the state applies a record only after that.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dialog/agency/CustomerKinds.h"
#include "net/Msg.h"

namespace Ctl2D {
class CCtlEventSink;
}

namespace agency {

constexpr int32_t  TO_MALL        = 14;
constexpr int32_t  TO_HALL        = 16;
constexpr int32_t  TO_AGENCY      = 27;
constexpr int32_t  HALL_CODE      = 15;  // the hall's entry code for a way back from the agency
constexpr uint32_t FADE_MS        = 1000;
constexpr int32_t  MUSIC_KIND     = 14;
constexpr int32_t  SOUND_UPGRADE  = 347;
constexpr int32_t  SOUND_SERVED   = 344;
// The figures' motions, each from a pack of its own.
constexpr const char* STAR_MOTION_PACK     = "Datas\\VevivStarMotion.bin";
constexpr const char* STAR_WAIT_MOTION     = "mingxing01_m_wait.mot";
constexpr const char* CUSTOMER_MOTION_PACK = "Datas\\CustomerMotion.bin";
constexpr const char* CUSTOMER_WALK_MOTION = "04000001_walk.mot";
constexpr int32_t  LEVEL_MAX      = 50;  // above it no scene and no figures
constexpr int32_t  NAME_BYTES     = 20;
constexpr int32_t  WORN_EMPTY     = 0x7FFFFFFF;
constexpr int32_t  MALE_BODY      = 900001;
constexpr int32_t  MALE_FACE      = 900005;
constexpr int32_t  FEMALE_BODY    = 900011;
constexpr int32_t  MALE_FIGURE    = 110;
constexpr int32_t  FEMALE_FIGURE  = 90;
constexpr int32_t  GROUP_SCOUTS   = 3;
constexpr int32_t  GROUP_STUDY    = 4;
constexpr int32_t  GROUP_PRODUCE  = 5;
constexpr int32_t  GROUP_RESEARCH = 6;
constexpr int32_t  GROUP_STATUS   = 7;

// Local notices handed to the open dialog only; never sent, never routed.
constexpr uint16_t NOTICE_FACILITY = 63201;
constexpr uint16_t NOTICE_STUDY    = 63202;
constexpr uint16_t NOTICE_RESEARCH = 63203;

// printf-style into a string; our own literals only, never outside text.
std::string FormatNewString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The scene (and figure kind) of a company level; 0 above the last level.
int32_t SceneOfLevel(int32_t level);

void Send(const CMsg& msg, int32_t flag);
void SendEmpty(uint16_t id, int32_t flag);
void SendInt(uint16_t id, int32_t value, int32_t flag);
// A picture of the agency's folder ("StateVevivStar\\") in a control.
void ShowPicture(Ctl2D::CCtlEventSink* control, const char* picture);
void Box(const char* utf8);                                             // kind 1
void BoxFormatted(const char* utf8Format, const std::string& gbkName);  // one "%s" argument

// --- reply records --------------------------------------------------------------------------

using StockRow = std::array<int32_t, 4>;  // row, star id, product kind, stock

struct FriendListReply {
    int32_t                  result = 0;
    std::vector<std::string> names;
};
struct OwnCompanyReply {
    int32_t result = 0;
    int32_t coins = 0, level = 0, exp = 0, satisfaction = 0, evaluation = 0;
};
struct AcademyEntry {
    std::string name;
    int32_t     hours = 0, seconds = 0, kind = 0;
};
struct AcademyListReply {
    int32_t                   result = 0;
    int32_t                   level  = 0;
    std::vector<AcademyEntry> entries;
};
struct HelpStudyReply {
    int32_t     result   = 0;
    uint8_t     finished = 0;
    std::string name;
};
struct StudyPushReply {
    int32_t     result = 0;
    std::string name;
    int32_t     exp = 0;
};
struct ResearchListReply {
    int32_t              result = 0;
    int32_t              level  = 0;
    std::vector<int32_t> counts;  // one a group of the client's table
    int32_t              research = 0, seconds = 0;
};
struct ResearchSpeedUpReply {
    int32_t result = 0;
    int32_t money = 0, seconds = 0;
};
struct StockListReply {
    int32_t               result = 0;
    std::vector<StockRow> rows;
};
struct ProductionEntry {
    int32_t starId = 0, kind = 0, quantity = 0, minutes = 0, seconds = 0;
};
struct ProductionListReply {
    int32_t                      result = 0;
    std::vector<ProductionEntry> entries;
};
struct StudyFinishedReply {
    int32_t     result = 0;
    std::string name;
    int32_t     seconds = 0, exp = 0;
};
struct ProductionFinishedReply {
    int32_t     result = 0;
    std::string owner;
    int32_t     starId = 0, seconds = 0;
};
struct HarvestReply {
    int32_t     result = 0;
    std::string owner;
    int32_t     starId = 0, amount = 0;
};
struct ForcedHarvestReply {
    int32_t result = 0;
    int32_t starId = 0;
};
struct ProductionStartedPush {
    std::string owner;
    int32_t     starId = 0, kind = 0, quantity = 0, seconds = 0;
};
struct NewCustomerPush {
    int32_t result = 0;
    int32_t slot = 0, value1 = 0, value2 = 0;
    uint8_t opened = 0;
};
struct ShopStatusReply {
    int32_t               result     = 0;
    uint8_t               upgraded   = 0;
    int32_t               popularity = 0, coins = 0, exp = 0;
    std::vector<StockRow> rows;
};
struct FacilityLevelsReply {
    int32_t                               result = 0;
    std::array<std::array<int32_t, 2>, 3> levels{};  // level, seconds
};
struct SecondsReply {  // 63065
    int32_t result = 0, seconds = 0;
};
struct FriendCompanyEntry {
    std::string            owner;
    int32_t                level = 0, kinds = 0, valueA = 0, valueB = 0;
    uint8_t                flag1 = 0, flag2 = 0;
    std::array<int32_t, 5> worn{};  // slots 1, 2, 3, 5, 0
    std::vector<int32_t>   items;
};
struct FriendCompaniesReply {
    int32_t                         result = 0;
    std::vector<FriendCompanyEntry> entries;
};
struct FacilityCheckReply {
    int32_t result = 0, kind = 0, seconds = 0;
};
struct CompanyStarEntry {
    int32_t                             id = 0;
    std::string                         name;
    int32_t                             level = 0, gender = 0, state = 0;
    int32_t                             kind = 0, quantity = 0, seconds = 0;
    std::array<int32_t, 5>              worn{};  // slots 1, 2, 3, 5, 0
    std::vector<std::array<int32_t, 2>> items;   // kind, code
};
struct CompanyStarsReply {
    int32_t                       result = 0;
    std::vector<CompanyStarEntry> entries;
};
struct StreetReply {
    int32_t     result = 0;
    std::string name;
    int32_t     state = 0;
};
struct ProductionSpeedUpReply {
    int32_t result = 0, starId = 0, seconds = 0, money = 0;
};
struct SatisfactionBoughtReply {
    int32_t result = 0, money = 0, satisfaction = 0;
};

bool ReadFriendList(CMsg& msg, FriendListReply& out);                     // 2032
bool ReadOwnCompany(CMsg& msg, OwnCompanyReply& out);                     // 63002
bool ReadAcademyList(CMsg& msg, AcademyListReply& out);                   // 63022
bool ReadHelpStudy(CMsg& msg, HelpStudyReply& out);                       // 63026
bool ReadStudyPush(CMsg& msg, StudyPushReply& out);                       // 63028
bool ReadResearchList(CMsg& msg, size_t groups, ResearchListReply& out);  // 63030
bool ReadResearchSpeedUp(CMsg& msg, ResearchSpeedUpReply& out);           // 63034
bool ReadStockList(CMsg& msg, StockListReply& out);                       // 63036
bool ReadProductionList(CMsg& msg, ProductionListReply& out);             // 63038
bool ReadStudyFinished(CMsg& msg, StudyFinishedReply& out);               // 63044
bool ReadProductionFinished(CMsg& msg, ProductionFinishedReply& out);     // 63046
bool ReadHarvest(CMsg& msg, HarvestReply& out);                           // 63048
bool ReadForcedHarvest(CMsg& msg, ForcedHarvestReply& out);               // 63050
bool ReadProductionStarted(CMsg& msg, ProductionStartedPush& out);        // 63053
bool ReadNewCustomer(CMsg& msg, NewCustomerPush& out);                    // 63057
bool ReadShopStatus(CMsg& msg, ShopStatusReply& out);                     // 63059
bool ReadFacilityLevels(CMsg& msg, FacilityLevelsReply& out);             // 63061
bool ReadResultOnly(CMsg& msg, int32_t& result);                          // 63063
bool ReadResearchFinished(CMsg& msg, SecondsReply& out);                  // 63065
bool ReadFriendCompanies(CMsg& msg, FriendCompaniesReply& out);           // 63067
bool ReadFacilityCheck(CMsg& msg, FacilityCheckReply& out);               // 63071
bool ReadCompanyStars(CMsg& msg, CompanyStarsReply& out);                 // 63073
bool ReadStreet(CMsg& msg, StreetReply& out);                             // 63077
bool ReadProductionSpeedUp(CMsg& msg, ProductionSpeedUpReply& out);       // 63089
bool ReadSatisfaction(CMsg& msg, int32_t& value);                         // 63090
bool ReadSatisfactionBought(CMsg& msg, SatisfactionBoughtReply& out);     // 63093

}  // namespace agency
