#pragma once

// The item effect tables: which worn items carry an effect (by part slot), where each effect
// sits every frame (bone, offset, rotation, scale, with the emitter it moves), which effects
// an item code creates, and which items are worn as a model of their own (wings, tails, upper
// arms). Their text sources are read and checked whole by the build, which makes them constant
// tables of the program (BuiltInTables.h): a table that fails a check fails the build, with
// its reason, rather than leaving the client with half of them.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MrvMath.h"

constexpr int32_t ITEM_EFFECT_ENTRIES = 32;
constexpr int32_t AVATAR_PART_SLOTS   = 22;
constexpr int32_t EFFECT_NUMBER_LIMIT = 712;  // effect numbers 0..711

// Rules whose numbers are data but whose behaviour is code.
enum class PlaceKind : uint8_t {
    Plain,
    Prop,         // the hand prop's own bone "daoju" while the prop flag is set; extra = free scale
    Attached,     // the bone is looked up on the first attached model
    FixedHeight,  // the height is 2 whatever the bone's
    KeyTail,      // offset from the arrow keys
    Yaw,          // rotation y from the arrow keys
    YawTurn,      // a second rotation chosen by the kept yaw
    YawCoat,      // offset and yaw from the first arrow key pressed
    Trail,        // the hand trail of two pools of emitters
    AltFlag,      // extra = the offset while the model's alternate flag is set
};

struct PlaceStep {
    int32_t   code;
    int8_t    guard;    // entry that must be nonzero, -1 none
    int8_t    emitter;  // -1 only for the trail
    PlaceKind kind;
    char      bone[15];
    Vec3      offset, rotation, scale;
    Vec3      extra;
};

struct CreateRow {
    int32_t code;
    uint8_t resetCount;
    uint8_t effectCount;
    int8_t  reset[2];
    int8_t  emitter[2];
    int16_t effect[2];
};

enum class SubModelKind : uint8_t { Wing, Tail, UpperArm };
enum class SubModelWearer : uint8_t { Any, Female, Male };
enum class SubModelBuild : uint8_t { Both, Create, Dress };

struct SelectPair {
    int32_t slot, code;
};

struct SubModelRow {
    SubModelKind   kind;
    int32_t        code;
    SubModelWearer wearer;
    SubModelBuild  build;
    std::string    skeleton, mesh, motion;  // motion empty: none
    int32_t        motionSet;               // tails: the wearer's, 1 woman, 2 man
};

class CItemEffectTables {
public:
    // Each text as its file holds it. Null, with what was expected and what was found in
    // *error, when any of them fails a check.
    static std::unique_ptr<CItemEffectTables> Parse(std::string_view select, std::string_view place,
                                                    std::string_view create,
                                                    std::string_view subModels, std::string* error);
    // Tables of rows already checked and in order (the program's own, BuiltInTables.h).
    static std::unique_ptr<CItemEffectTables> FromRows(std::span<const SelectPair> select,
                                                       std::span<const PlaceStep>  place,
                                                       std::span<const CreateRow>  create,
                                                       std::vector<SubModelRow>    subModels);

    bool                       IsSelected(int32_t partSlot, int32_t code) const;
    std::span<const PlaceStep> FindPlaceRule(int32_t code) const;  // empty: no rule
    const CreateRow*           FindCreateRow(int32_t code) const;
    const SubModelRow*         FindSubModel(SubModelKind kind, int32_t code, bool male,
                                            bool creating) const;

    size_t                          CountSelectPairs() const;
    const std::vector<int32_t>&     GetSelectedCodes(int32_t partSlot) const;  // slot 0..21
    size_t                          CountPlaceKeys() const { return m_placeKeys.size(); }
    const std::vector<PlaceStep>&   GetPlaceSteps() const { return m_place; }
    const std::vector<CreateRow>&   GetCreateRows() const { return m_create; }
    const std::vector<SubModelRow>& GetSubModels() const { return m_subModels; }

private:
    struct PlaceKey {
        int32_t  code;
        uint32_t first, count;
    };
    std::vector<int32_t>     m_select[AVATAR_PART_SLOTS];
    std::vector<PlaceStep>   m_place;
    std::vector<PlaceKey>    m_placeKeys;
    std::vector<CreateRow>   m_create;
    std::vector<SubModelRow> m_subModels;

    friend struct ItemEffectTableReader;
};

// Installs the tables built into the program; reads no file. True when they hold rows.
bool                     LoadItemEffectTables();
const CItemEffectTables& GetItemEffectTables();
// Installs tables already parsed (null: empty tables).
void SetItemEffectTables(std::unique_ptr<CItemEffectTables> tables);

// The file names of the text sources, in the order Parse takes them.
extern const char* const ITEM_EFFECT_TABLE_FILES[4];
