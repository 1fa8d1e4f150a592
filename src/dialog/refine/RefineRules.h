#pragma once

// Alchemy's fixed data and the rules the client applies, free of any control: the 27 material
// kinds, the 49 recipes, the five stones, the stone slots' cycles, the protection stone, the
// three ways the success rate is computed, the checks before a synthesis request and the local
// bookkeeping after its result. The server owns every count and every outcome; these rules only
// keep the screen in step with it. Texts are UTF-8 here; the dialog converts them to GBK.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CMsg;

namespace refine {

constexpr int32_t KIND_COUNT       = 27;
constexpr int32_t RECIPE_COUNT     = 49;
constexpr int32_t STONE_COUNT      = 5;
constexpr int32_t SLOT_COUNT       = 5;
constexpr uint8_t KIND_SKIP        = 255;  // a 2140 entry without a kind
constexpr uint8_t FIRST_STONE_KIND = 20;
constexpr uint8_t GRADE_NONE       = 255;
constexpr uint8_t PROGRESS_KEEP    = 255;  // a 2137 progress that leaves the bar

enum StoneIndex : int32_t { STONE_LOW, STONE_MIDDLE, STONE_HIGH, STONE_PERFECT, STONE_KEEP };
enum Page : int32_t { PAGE_SHICAI, PAGE_PEIJIAN, PAGE_TESHU, PAGE_STONE };
enum Protection : uint8_t { PROTECT_NONE, PROTECT_PERFECT, PROTECT_KEEP };
enum Arrow : int32_t { ARROW_LEFT, ARROW_RIGHT };

// The synthesis results the dialog acts on.
constexpr int32_t RESULT_SUCCESS        = 0;
constexpr int32_t RESULT_FAILURE        = 5;
constexpr int32_t RESULT_NO_MATERIALS   = 6;
constexpr int32_t RESULT_NO_STONES      = 10;
constexpr int32_t RESULT_NO_MAGIC_STONE = 11;

// Items that add 5 to every rate when worn in equipment slot 4.
constexpr int32_t BONUS_ITEMS[] = {17717, 17376};
constexpr int32_t RATE_BONUS    = 5;
constexpr int32_t RATE_SHOWN    = 99;  // every display caps the rate here

const char* MaterialName(uint8_t kind);   // UTF-8; "" past the kinds
uint8_t     MaterialGrade(uint8_t kind);  // GRADE_NONE for the stones past the low one
Page        MaterialPage(uint8_t kind);

struct RecipeNeed {
    uint8_t kind  = 0;
    uint8_t count = 0;
};
struct RecipeRow {
    const char*             name;  // UTF-8
    uint32_t                male;
    uint32_t                female;
    float                   rate;  // the base rate
    std::vector<RecipeNeed> needs;
};
const RecipeRow& RecipeRowOf(int32_t index);  // 0..48
// Recipes that make pieces (5 or 10) instead of a duration (7 or 30 days).
bool IsCountedRecipe(int32_t index);

struct StoneRow {
    const char* name;  // UTF-8
    uint32_t    shopItem;
    int32_t     price;        // shown as "%dM"
    const char* description;  // a format: "%%" shows as "%"
};
const StoneRow& StoneRowOf(int32_t stone);       // 0..4
int32_t         StoneOfShopItem(uint32_t item);  // -1: none of the five
// The description as its formatted label shows it.
std::string StoneDescriptionShown(int32_t stone);

}  // namespace refine

// One material: held units in the held list, required units in a recipe.
struct CRefineMaterial {
    explicit CRefineMaterial(uint8_t kind);

    uint8_t     count = 0;
    uint8_t     kind  = 0;
    std::string name;  // GBK
    uint8_t     grade = refine::GRADE_NONE;
};

// The held list: one record per kind, the record of kind k at index k.
using RefineHeld = std::vector<CRefineMaterial>;
RefineHeld MakeRefineHeld();  // 27 records, count 0

struct CRefineRecipe {
    CRefineRecipe(int32_t index, bool male);

    std::vector<CRefineMaterial> materials;  // counts are the required units
    uint8_t                      started = 0;
    uint8_t                      ready   = 0;
    uint32_t                     item    = 0;  // the target for the player's gender
    uint8_t                      index   = 0;
    std::string                  name;  // GBK
};

namespace refine {

// Started is only ever set here; ready follows the held counts.
void UpdateRecipeStatus(CRefineRecipe& recipe, const RefineHeld& held);
// Every required material held at least factor times.
bool    HasMaterialsFor(const CRefineRecipe& recipe, const RefineHeld& held, int32_t factor);
uint8_t HeldCount(const RefineHeld& held, uint8_t kind);
uint8_t StoneCount(const RefineHeld& held, int32_t stone);

// The choice of one synthesis, held while the panel is open.
struct Choice {
    int32_t                         recipe     = 0;
    std::array<uint8_t, SLOT_COUNT> slots      = {};  // 0 empty, 1 low, 2 middle, 3 high
    uint8_t                         low        = 0;   // L
    uint8_t                         middle     = 0;   // M
    uint8_t                         high       = 0;   // H
    uint8_t                         protection = PROTECT_NONE;
    uint8_t                         k          = 0;  // 0 none, 1 double, 2 triple
    int32_t                         rate       = 0;  // percent, not capped
};
void RecountStones(Choice& choice);

// One click on a stone slot's arrow (slot 0..4). Taken: the new level (0 for a slot that is
// emptied); refused: the notice to show, the slot unchanged.
struct SlotStep {
    bool        taken  = false;
    uint8_t     level  = 0;
    const char* notice = nullptr;
};
SlotStep StepSlot(const Choice& choice, int32_t slot, Arrow arrow, const RefineHeld& held);

// One click on the protection arrows: the new mode and the notice (refusal or the mode's own).
struct ProtectStep {
    uint8_t     mode   = PROTECT_NONE;
    bool        taken  = false;
    const char* notice = nullptr;
};
ProtectStep StepProtection(uint8_t mode, Arrow arrow, const RefineHeld& held);

uint8_t     MultiplierOf(bool doubleTicked, bool tripleTicked);
std::string MultiplierNotice(uint8_t k);  // UTF-8

bool WearsRateBonus(int32_t wornSlot4);
// The three places the rate is computed; they differ only in rounding.
int32_t RateOnOpen(float base, bool bonus);                                 // the panel opens
int32_t RateAfterStones(const Choice& choice, float base, bool bonus);      // a stone step
int32_t RateAfterMultiplier(const Choice& choice, float base, bool bonus);  // a multiplier change
inline int32_t ShownRate(int32_t rate) {
    return rate < RATE_SHOWN ? rate : RATE_SHOWN;
}

// The two rates of the confirmation; lowers the rate to 99 as the confirmation does.
struct ConfirmRates {
    int32_t shortRate = 0;
    int32_t longRate  = 0;
};
ConfirmRates TakeConfirmRates(int32_t& rate);
std::string  ConfirmText(int32_t recipe, const ConfirmRates& rates);  // UTF-8

// The checks before a synthesis request, in order; the first refusal's text (UTF-8).
std::optional<std::string> CheckBeforeRequest(const Choice& choice, const CRefineRecipe& recipe,
                                              const RefineHeld& held);
constexpr const char* SHORT_MATERIALS = "对不起您现有的素材量不够您所选的倍数，请继续收集";

// The local counts after a result 0 or 5; other results change nothing. A count the server
// disagrees with stops at 0 (logged) instead of wrapping. True when anything was applied.
bool ApplyResult(int32_t result, const Choice& choice, const CRefineRecipe& recipe,
                 RefineHeld& held);

// The progress bar's position for a count out of 49.
int32_t ProgressPosition(uint8_t count);

// --- the replies, read whole before anything is applied

struct InfoEntry {
    uint8_t kind  = 0;
    uint8_t count = 0;
};
struct InfoReply {  // 2140
    uint8_t                progress = 0;
    std::vector<InfoEntry> entries;
};
struct RefineReply {  // 2137
    int32_t result   = 0;
    uint8_t recipe   = 0;
    uint8_t longTerm = 0;
    uint8_t progress = 0;
};
struct BuyReply {  // 5003
    int32_t  result = 0;
    uint32_t item   = 0;
};
// The material reply, readable by any dialog that shows the held materials; null (logged)
// when short.
std::optional<InfoReply> ReadInfoReply(CMsg& msg);
// A fresh held list with the reply's counts; kind 255 skipped, other unknown kinds logged.
RefineHeld                 HeldFromInfo(const InfoReply& reply);
std::optional<RefineReply> ReadRefineReply(CMsg& msg);
std::optional<BuyReply>    ReadBuyReply(CMsg& msg);
const char*                RefineResultText(int32_t result);  // null: no box
const char*                BuyResultText(int32_t result);     // null: no fixed text
const char*                FailureText(uint8_t protection);

}  // namespace refine
