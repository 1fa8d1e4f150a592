#include "DressTables.h"

#include <cstring>
#include <optional>
#include <span>

#include "gamedata/TableScan_local.h"
#include "platform/Gbk.h"

namespace {

constexpr std::string_view kDressPack = "Datas.bin";
constexpr float            kDegrees   = 0.017453292f;

struct DressState {
    DressTable             dress;
    PetDressTable          petDress;
    BabyDressTable         babyDress;
    BabyDressTable         angelDress;
    StarDressTable         starDress;
    PetHeadEarTable        petHeadEar;
    StarCodeSet            maleStars;
    StarCodeSet            femaleStars;
    std::vector<CStarItem> maleItems;
    std::vector<CStarItem> femaleItems;
};

DressState& State() {
    static DressState state;
    return state;
}

bool Has(std::string_view name, std::string_view part) {
    return name.find(part) != std::string_view::npos;
}

// "_" before the first "."; a name without "." stays.
std::string UnderscoreBeforeDot(std::string_view name) {
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        return std::string(name);
    }
    std::string out;
    out.reserve(name.size() + 1);
    out.append(name.substr(0, dot)).append("_").append(name.substr(dot));
    return out;
}

std::string_view BeforeFirstDot(std::string_view name) {
    return name.substr(0, name.find('.'));
}

struct Suffix {
    std::string_view text;
    int32_t          kind;
};

// Avatar part kinds by suffix; the men's are tried first. Face kinds turn into 6 and 106 for
// five-texture parts.
constexpr Suffix kMenBeforeCodeTest[] = {
    {"_man_face", 0},  {"_man_hair", 1},  {"_man_coat", 2},    {"_man_pant", 3},
    {"_man_shoes", 5}, {"_man_hand", 4},  {"_man_daoju", 4},   {"_man_expression", 6},
    {"_man_glass", 7}, {"_man_mask", 57}, {"_man_chibang", 8},
};
constexpr Suffix kMenAfterCodeTest[] = {
    {"_man_lingdang", 9}, {"_man_one", 50},  {"_man_set", 201},     {"_man_starface", 51},
    {"_man_tail", 58},    {"_man_pate", 59}, {"_man_shoulder", 60}, {"_man_waist", 61},
    {"_man_knee", 62},    {"_man_ring", 63}, {"_man_arm", 64},      {"_man_uparm", 65},
    {"_man_Bangle", 66},
};
constexpr Suffix kWomen[] = {
    {"_woman_face", 100},  {"_woman_hair", 101},       {"_woman_coat", 102},
    {"_woman_pant", 103},  {"_woman_shoes", 105},      {"_woman_hand", 104},
    {"_woman_daoju", 104}, {"_woman_expression", 106}, {"_woman_glass", 107},
    {"_woman_mask", 157},  {"_woman_chibang", 108},    {"_woman_lingdang", 109},
    {"_woman_one", 150},   {"_woman_set", 200},        {"_woman_starface", 151},
    {"_woman_tail", 158},  {"_woman_pate", 159},       {"_woman_shoulder", 160},
    {"_woman_waist", 161}, {"_woman_knee", 162},       {"_woman_ring", 163},
    {"_woman_arm", 164},   {"_woman_uparm", 165},      {"_woman_Bangle", 166},
};

std::optional<int32_t> FirstSuffix(std::span<const Suffix> table, std::string_view name) {
    for (const Suffix& row : table) {
        if (Has(name, row.text)) {
            return row.kind;
        }
    }
    return std::nullopt;
}

int32_t AvatarPartKind(int32_t code, std::string_view name, bool fiveTextures) {
    if (const auto kind = FirstSuffix(kMenBeforeCodeTest, name)) {
        return *kind == 0 && fiveTextures ? 6 : *kind;
    }
    if (code >= 17379 && code <= 17381) {
        return 8;  // these wings carry other names
    }
    if (const auto kind = FirstSuffix(kMenAfterCodeTest, name)) {
        return *kind;
    }
    if (const auto kind = FirstSuffix(kWomen, name)) {
        return *kind == 100 && fiveTextures ? 106 : *kind;
    }
    return -1;
}

// Items whose picture is an animation.
bool IsAnimatedDressCode(int32_t code) {
    struct Range {
        int32_t first, last;
    };
    static constexpr Range kRanges[] = {
        {1421, 1432},     {2532, 2533},     {12848, 12849},   {13765, 13766},   {16419, 16419},
        {16422, 16422},   {17279, 17284},   {21539, 21540},   {23085, 23086},   {24742, 24746},
        {24895, 24895},   {25083, 25086},   {26179, 26180},   {26197, 26198},   {26203, 26206},
        {101051, 101052}, {101145, 101145}, {101148, 101151}, {101187, 101189}, {101198, 101198},
        {101241, 101241},
    };
    for (const Range r : kRanges) {
        if (code >= r.first && code <= r.last) {
            return true;
        }
    }
    return code >= 26284 && code <= 26304 && code % 2 == 0;
}

constexpr std::pair<std::string_view, int32_t> kAnimalKinds[] = {
    {"_xiaomao", 1},       {"_xiaogou", 2},      {"_laoshu", 0},       {"_huanxiong", 3},
    {"_tuzi", 4},          {"_xiongmao", 5},     {"_xiaozhu", 6},      {"_houzi", 7},
    {"_huli", 8},          {"_youxihou", 9},     {"_wyouxihou", 10},   {"_shizi", 11},
    {"_gonglang", 12},     {"_mulang", 13},      {"_lioumangtu", 14},  {"_kitty", 15},
    {"_muyang", 16},       {"_gongyang", 17},    {"_yazi", 18},        {"all", 100},
    {"_tianshixiong", 19}, {"_maonv", 21},       {"_girl", 22},        {"_lmtuzi", 23},
    {"_jczhu", 24},        {"_gou", 25},         {"_xiaoyang", 26},    {"_dongji1", 27},
    {"_dongji2", 28},      {"_dongji3", 29},     {"_dongji4", 30},     {"_xueren", 31},
    {"3_zazareradu", 32},  {"4_zazareradu", 33}, {"2_zazareradu", 34}, {"5_zazareradu", 35},
    {"_bianfu", 36},       {"_banggirl", 37},    {"_hudie", 39},       {"_huitailang", 40},
    {"_xiyangyang", 41},
};

constexpr Suffix kPetParts[] = {
    {"_face", 9},    {"_coat", 1}, {"_one", 1},   {"_headear", 0}, {"_hair", 0},
    {"_chibang", 3}, {"_pant", 2}, {"_shoes", 5}, {"_hand", 4},
};

// The part of pet, baby and angel records the three tables share.
template <class Info>
void FillGrowthNames(Info& info, std::string_view name) {
    info.pictureName = std::string(name);
    if (!Has(name, "_1.") && !Has(name, "_2.") && !Has(name, "_3.")) {
        info.baseMesh = std::string(name);
    }
    if (Has(name, "_1.")) {
        const size_t dot = name.find('.');  // "_1." guarantees one
        for (size_t level = 0; level < 3; ++level) {
            std::string levelName(name);  // level 1 is the line's own name
            if (dot > 0 && level > 0) {
                levelName[dot - 1] = static_cast<char>('1' + level);
            }
            info.levelMeshes[level]   = levelName;
            info.levelPictures[level] = levelName;
        }
        info.sixthName.clear();
    }
    if ((Has(name, "coat") && !Has(name, "all")) || Has(name, "headear") || Has(name, "shoes") ||
        Has(name, "pant") || Has(name, "one") || Has(name, "hair")) {
        info.pictureName = UnderscoreBeforeDot(info.pictureName);
        for (std::string& picture : info.levelPictures) {
            if (!picture.empty()) {
                picture = UnderscoreBeforeDot(picture);
            }
        }
    }
    if (const auto kind = FirstSuffix(kPetParts, name)) {
        info.partKind = *kind;
    }
}

// "%d %s": the code and the name token; false for a line that does not give both.
bool ReadCodeAndName(std::string_view line, int32_t& code, std::string& name) {
    CTableLineScanner scan(line);
    return scan.ReadInt(code) && scan.ReadToken(name);
}

template <class Parse>
bool LoadInto(std::string_view file, Parse parse) {
    const std::optional<std::string> text = ReadPackTable(kDressPack, file);
    if (!text) {
        return false;
    }
    parse(*text);
    return true;
}

template <class Map>
const typename Map::mapped_type& FindOrDefault(const Map& table, int32_t code) {
    static const typename Map::mapped_type empty{};
    const auto                             at = table.find(code);
    return at != table.end() ? at->second : empty;
}

}  // namespace

CDressInfo MakeDressInfo(int32_t code, std::string_view name) {
    CDressInfo info;
    info.meshName    = std::string(name);
    info.pictureName = std::string(name);
    if (Has(name, "_coat") || Has(name, "_pant") || Has(name, "_shoes") || Has(name, "_one") ||
        Has(name, "_daoju")) {
        info.pictureName = UnderscoreBeforeDot(name);
    } else if (IsAnimatedDressCode(code)) {
        info.pictureName = name.find('.') != std::string_view::npos
                               ? std::string(BeforeFirstDot(name)) + "_.an"
                               : std::string(".an");
    }
    if (Has(name, "_huan.")) {
        info.fiveTextures = true;
        for (size_t i = 0; i < info.textures.size(); ++i) {
            info.textures[i] =
                std::string(BeforeFirstDot(name)) + static_cast<char>('0' + i) + ".dds";
        }
    }
    info.partKind = AvatarPartKind(code, name, info.fiveTextures);
    return info;
}

CPetDressInfo MakePetDressInfo(std::string_view name) {
    CPetDressInfo info;
    FillGrowthNames(info, name);
    for (const auto& [text, kind] : kAnimalKinds) {
        if (Has(name, text)) {
            info.animalKind = kind;
            break;
        }
    }
    return info;
}

CBabyDressInfo MakeBabyDressInfo(std::string_view name) {
    CBabyDressInfo info;
    FillGrowthNames(info, name);
    return info;
}

void ParseDressTable(std::string_view text, DressTable& table) {
    ForEachTableLine(text, [&table](std::string_view line) {
        int32_t     code = 0;
        std::string name;
        if (ReadCodeAndName(line, code, name)) {
            table[code] = MakeDressInfo(code, name);
        }
    });
}

void ParsePetDressTable(std::string_view text, PetDressTable& table) {
    ForEachTableLine(text, [&table](std::string_view line) {
        int32_t     code = 0;
        std::string name;
        if (ReadCodeAndName(line, code, name)) {
            table[code] = MakePetDressInfo(name);
        }
    });
}

void ParseBabyDressTable(std::string_view text, BabyDressTable& table) {
    ForEachTableLine(text, [&table](std::string_view line) {
        int32_t     code = 0;
        std::string name;
        if (ReadCodeAndName(line, code, name)) {
            table[code] = MakeBabyDressInfo(name);
        }
    });
}

void ParseStarDressTable(std::string_view text, StarDressTable& table, StarCodeSet& male,
                         StarCodeSet& female) {
    static constexpr Suffix kMenStar[] = {
        {"_man_face", 0},     {"_manstar_hair", 1},  {"_manstar_coat", 2},
        {"_manstar_pant", 3}, {"_manstar_shoes", 5},
    };
    static constexpr Suffix kWomenStar[] = {
        {"_woman_face", 0},     {"_womanstar_hair", 1},  {"_womanstar_coat", 2},
        {"_womanstar_pant", 3}, {"_womanstar_shoes", 5},
    };
    static constexpr Suffix kSlots[] = {
        {"hair", 0}, {"coat", 1}, {"pant", 2}, {"shoes", 3}, {"face", 4}, {"hand", 5},
    };
    ForEachTableLine(text, [&](std::string_view line) {
        int32_t     code = 0;
        std::string name;
        if (!ReadCodeAndName(line, code, name)) {
            return;
        }
        CStarDressInfo info;
        info.meshName = name;
        info.pictureName =
            Has(name, "_coat") || Has(name, "_pant") || Has(name, "_shoes") || Has(name, "_one")
                ? UnderscoreBeforeDot(name)
                : name;
        if (const auto kind = FirstSuffix(kMenStar, name)) {
            info.partKind = *kind;
        }
        if (const auto kind = FirstSuffix(kWomenStar, name)) {
            info.partKind = *kind;
        }
        table[code]                       = info;
        const std::optional<int32_t> slot = FirstSuffix(kSlots, name);
        if (!slot) {
            return;
        }
        // "woman" holds "man": the women's test goes first.
        if (Has(name, "woman")) {
            female[code] = *slot;
        } else if (Has(name, "man")) {
            male[code] = *slot;
        }
    });
}

void ParsePetHeadEarTable(std::string_view text, PetHeadEarTable& table) {
    ForEachTableLine(text, [&table](std::string_view line) {
        CTableLineScanner scan(line);
        int32_t           i[3] = {};
        float             f[9] = {};
        for (int32_t& value : i) {
            if (!scan.ReadInt(value)) {
                return;
            }
        }
        for (float& value : f) {
            if (!scan.ReadFloat(value)) {
                return;
            }
        }
        CPetHeadEarInfo info;
        info.key          = i[0];
        info.petDressCode = i[1];
        info.third        = i[2];
        info.offset[0]    = f[2];
        info.offset[1]    = f[0];
        info.offset[2]    = f[1];
        info.rotation[0]  = f[3] * kDegrees;
        info.rotation[1]  = f[5] * -kDegrees;
        info.rotation[2]  = f[4] * kDegrees;
        info.scale[0]     = f[6];
        info.scale[1]     = f[8];
        info.scale[2]     = f[7];
        table[i[0]]       = info;
    });
}

bool LoadDressTable() {
    return LoadInto("dress.txt",
                    [](std::string_view text) { ParseDressTable(text, State().dress); });
}

bool LoadPetDressTable() {
    return LoadInto("petdress.txt",
                    [](std::string_view text) { ParsePetDressTable(text, State().petDress); });
}

bool LoadStarDressTable() {
    return LoadInto("VevivStar.txt", [](std::string_view text) {
        ParseStarDressTable(text, State().starDress, State().maleStars, State().femaleStars);
    });
}

bool LoadBabyDressTable() {
    return LoadInto("Baby\\babydress.txt",
                    [](std::string_view text) { ParseBabyDressTable(text, State().babyDress); });
}

bool LoadAngelDressTable() {
    return LoadInto("Baby\\ZodiacAngel\\angeldress.txt",
                    [](std::string_view text) { ParseBabyDressTable(text, State().angelDress); });
}

bool LoadPetHeadEarTable() {
    return LoadInto("petheadear.txt",
                    [](std::string_view text) { ParsePetHeadEarTable(text, State().petHeadEar); });
}

const DressTable& GetDressTable() {
    return State().dress;
}
const PetDressTable& GetPetDressTable() {
    return State().petDress;
}
const BabyDressTable& GetBabyDressTable() {
    return State().babyDress;
}
const BabyDressTable& GetAngelDressTable() {
    return State().angelDress;
}
const StarDressTable& GetStarDressTable() {
    return State().starDress;
}
const PetHeadEarTable& GetPetHeadEarTable() {
    return State().petHeadEar;
}
const StarCodeSet& GetMaleStarCodes() {
    return State().maleStars;
}
const StarCodeSet& GetFemaleStarCodes() {
    return State().femaleStars;
}

const CDressInfo& FindDressInfo(int32_t code) {
    return FindOrDefault(State().dress, code);
}
const CPetDressInfo& FindPetDressInfo(int32_t code) {
    return FindOrDefault(State().petDress, code);
}
const CBabyDressInfo& FindBabyDressInfo(int32_t code) {
    return FindOrDefault(State().babyDress, code);
}
const CBabyDressInfo& FindAngelDressInfo(int32_t code) {
    return FindOrDefault(State().angelDress, code);
}
const CStarDressInfo& FindStarDressInfo(int32_t code) {
    return FindOrDefault(State().starDress, code);
}

void RebuildStarItemLists(const StarCatalogueLookup& findInCatalogue) {
    DressState& state = State();
    const auto  build = [&findInCatalogue](const StarCodeSet& codes, std::vector<CStarItem>& out) {
        out.clear();
        for (const auto& [code, slot] : codes) {
            CStarItem item;
            if (findInCatalogue && findInCatalogue(code, item)) {
                item.code                        = code;
                item.slotKind                    = slot;
                item.name[sizeof(item.name) - 1] = '\0';
                out.push_back(item);
            }
        }
    };
    build(state.maleStars, state.maleItems);
    build(state.femaleStars, state.femaleItems);
}

const std::vector<CStarItem>& GetStarItemsMale() {
    return State().maleItems;
}
const std::vector<CStarItem>& GetStarItemsFemale() {
    return State().femaleItems;
}

int32_t FindStarCodeById(int32_t recordId) {
    for (const auto* list : {&State().maleItems, &State().femaleItems}) {
        for (const CStarItem& item : *list) {
            if (item.recordId == recordId) {
                return item.code;
            }
        }
    }
    return 0;
}

int32_t FindStarIdByCode(int32_t code) {
    for (const auto* list : {&State().maleItems, &State().femaleItems}) {
        for (const CStarItem& item : *list) {
            if (item.code == code) {
                return item.recordId;
            }
        }
    }
    return 0;
}

std::string GetStarItemName(int32_t key) {
    for (const auto* list : {&State().maleItems, &State().femaleItems}) {
        for (const CStarItem& item : *list) {
            if (item.code == key || item.recordId == key) {
                return std::string(item.name, strnlen(item.name, sizeof(item.name)));
            }
        }
    }
    return {};
}

void LoadDressTableText(std::string_view text) {
    ParseDressTable(text, State().dress);
}

void LoadPetDressTableText(std::string_view text) {
    ParsePetDressTable(text, State().petDress);
}

void LoadStarDressTableText(std::string_view text) {
    ParseStarDressTable(text, State().starDress, State().maleStars, State().femaleStars);
}

void ClearDressTables() {
    State() = DressState{};
}
