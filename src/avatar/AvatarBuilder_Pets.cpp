/*
 * Turns kinds, item codes and indexes into resource names, builds a model on the named skeleton
 * through NewModelOnSkeleton and puts meshes on it; every Create function here gives null when the
 * skeleton cannot be had. CreatePetModel has the longest path: it empties the record's default
 * items, checks the level, loads the skeleton, lets FillDefaults write the defaults of the kind,
 * then resolves thirteen slots against them before textures and scale. It and CreateBabyModel
 * therefore write to the record they are given. No function here selects a pack.
 */
#include "avatar/AvatarBuilder.h"

// Pets and mounts, babies, zodiac fairies, star-agency figures, shop customers and flowers:
// models that are not dressed from a player's worn items. Pets take their skeleton from their
// kind (and level), their parts from the pet dress table by code range, and a classic pet's
// head ornament rides on its head as a model of its own.

#include <cstdio>

#include "avatar/AvatarBuilder_local.h"
#include "avatar/AvatarModel.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "system/HierarchyResource.h"
#include "system/Resource.h"

namespace {

// Kinds from kPetBase up to just below kFirstLevelled are the classic pets: one shared skeleton, a
// head ornament as a sub-model and textures of their own on slots 1 and 9. Later kinds get their
// skeleton by kind.
constexpr int32_t kPetBase         = 1000000;
constexpr int32_t kFirstLevelled   = 1000120;
constexpr int32_t kPetHeadOrnament = 1040000;

// Names #0..#5 of a pet dress entry: the base mesh, the three level meshes, the picture and
// the sixth name.
const std::string& PetName(const CPetDressInfo& info, int32_t index) {
    switch (index) {
        case 0:
            return info.baseMesh;
        case 1:
        case 2:
        case 3:
            return info.levelMeshes[index - 1];
        case 4:
            return info.pictureName;
        default:
            return info.sixthName;
    }
}

bool InCodeRange(int32_t code, int32_t first, int32_t last) {
    return code >= first && code <= last;
}

std::string Digits(int32_t value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

void SetModelScale(CAvatarModel* model, float scale) {
    model->SetScale(scale, scale, scale);
}

// The ornament on a classic pet's head, from the head and ear table.
void BuildHeadOrnament(CAvatarModel* pet, int32_t code, int32_t kind) {
    // Codes and kinds come from the server: the key wraps instead of overflowing.
    const int32_t key = static_cast<int32_t>(
        (static_cast<uint32_t>(code) - static_cast<uint32_t>(kPetHeadOrnament)) * 100u +
        static_cast<uint32_t>(kind));
    // The key is 100 for each step of the code from kPetHeadOrnament, plus the kind: code 1040002
    // on kind 1000003 looks for 1000203. Codes below that base work too, since the wrapped product
    // acts as a negative offset: 1030020 on 1000010 gives 2010.
    const PetHeadEarTable& table = GetPetHeadEarTable();
    const auto             entry = table.find(key);
    if (entry == table.end()) {
        return;  // an ornament the table does not place is left off
    }
    CAvatarModel* const sub = NewModelOnSkeleton("1030000_all_headear.hrc");
    if (sub == nullptr) {
        return;
    }
    sub->followHead             = 1;
    const CPetHeadEarInfo& info = entry->second;
    PutItemPart(sub, 0, FindPetDressInfo(info.petDressCode).baseMesh, false, 0);
    sub->m_ignoreParent = 1;
    pet->SetHeadEarTransform(info.offset[0], info.offset[1], info.offset[2], info.rotation[0],
                             info.rotation[1], info.rotation[2], info.scale[0], info.scale[1],
                             info.scale[2]);
    pet->AttachModelA(sub);
}

// Writes only the slots a kind has a default for; the others keep the ITEM_CODE_EMPTY that
// CreatePetModel put there first. It runs after the skeleton was found, which already rules out
// kinds below kPetBase, so the subtraction cannot overflow.
void FillDefaults(CAvatarInfo& pet) {
    const int32_t t   = pet.kind - kPetBase;
    int32_t*      d   = pet.baseItems;
    const auto    set = [d](std::initializer_list<std::pair<int, int32_t>> slots) {
        for (const auto& [slot, code] : slots) {
            d[slot] = code;
        }
    };
    if (t >= 0 && t <= 18) {
        set({{9, 1010000 + t}, {1, 1020000 + t}});
        if (t == 10 || t == 15) {
            d[0] = t == 10 ? 1030020 : 1030021;
        }
    } else if (t == 120) {
        set({{9, 1051301},
             {1, 1051302},
             {0, 1051303},
             {8, 1051304},
             {3, 1051305},
             {4, 1051306},
             {2, 1051322}});
    } else if (t == 121) {
        set({{1, 1051307}, {0, 1051308}, {8, 1051309}, {3, 1051310}, {4, 1051311}});
    } else if (t == 122 || t == 123) {
        const int32_t b = t == 122 ? 1051001 : 1051006;
        set({{0, b}, {9, b + 1}, {1, b + 2}, {4, b + 3}, {5, b + 4}});
    } else if (t >= 124 && t <= 127) {
        d[1] = 1051011 + (t - 124);
    } else if (t >= 128 && t <= 132) {
        d[1] = 1051017 + (t - 128);
    } else if (t >= 133 && t <= 135) {
        // These three are not in step with the kind: offset 133 takes 1051023, 134 takes 1051024
        // and 135 takes 1051022, so a plain offset formula would mix them up.
        d[1] = t == 133 ? 1051023 : t == 134 ? 1051024 : 1051022;
    } else if (t >= 136 && t <= 142) {
        d[1] = 1051025 + (t - 136);
    } else if (t == 143 || t == 144) {
        d[1] = t == 143 ? 1051034 : 1051035;
    } else if (t >= 145 && t <= 167) {
        CMonsterHuntMgr::PrepareMonsterPet(&pet);
    } else if (t >= 168 && t <= 171) {
        d[1] = 1051059 + (t - 168);
    } else if (t == 172 || t == 173) {
        d[1] = 1051100 + (t - 172);
    } else if ((t >= 200 && t <= 216) || (t >= 222 && t <= 238) || t == 305 ||
               (t >= 307 && t <= 310)) {
        // The code is the kind's offset added to 1051000, so 1000223 gets 1051223. The kinds are
        // the same as those of kWords in PetSkeletonName; one added there but not here would have
        // no default mesh in slot 1.
        d[1] = 1051000 + t;
    }
}

}  // namespace

// An empty result means no model, since NewModelOnSkeleton turns it into null. The level affects
// the name only for kinds 1000120 to 1000123; other kinds use one skeleton at any level.
std::string PetSkeletonName(int32_t kind, int32_t level) {
    if (kind < kFirstLevelled) {
        return kind >= kPetBase ? "chongwu.hrc" : "";
    }
    const int32_t t = kind - kPetBase;  // taken after the test: a server's kind may be far below
    if (t >= 120 && t <= 123) {
        static const char* const kNames[4] = {"tianshixiong", "xiongmao", "maonv", "girl"};
        // These four have a skeleton for each level from 1 to 3 and none for level 0: kind 1000121
        // at level 2 gives xiongmao_bone_2.hrc.
        if (level < 1 || level > 3) {
            return "";
        }
        return std::string(kNames[t - 120]) + "_bone_" + std::to_string(level) + ".hrc";
    }
    static const char* const kRogues[4] = {"daliumangtu", "liumangzhu", "liumanggou",
                                           "liumangyang"};
    if (t >= 124 && t <= 127) {
        return std::string(kRogues[t - 124]) + "_bone_1.hrc";
    }
    if (t >= 128 && t <= 131) {
        return "dongji1_bone_1.hrc";
    }
    if (t == 132) {
        return "xueren_bone_1.hrc";
    }
    if (t >= 133 && t <= 136) {
        return "1051022_zazareradu_one_1.hrc";
    }
    static const char* const kCompanions[8] = {
        "1051026_bianfu",     "1051027_banggirl",   "1051028_tianshixiong", "1051029_hudie",
        "1051030_huitailang", "1051031_xiyangyang", "1051034_hongtailang",  "1051035_lanyangyang"};
    if (t >= 137 && t <= 144) {
        return std::string(kCompanions[t - 137]) + "_one_1.hrc";
    }
    static const char* const kMonsters[23] = {
        "aijiaotuo",       "shitoupangxie",  "xiaozhu",     "fuguicaored",      "fuguicaogold",
        "aijiaoxiang",     "tubaobaowoman",  "tubaobaoman", "soujiuquan",       "xiaopanghou",
        "heilingmao",      "xiaomianyang",   "changbihou",  "xiaoxianrenlv",    "xiaoxianrenhe",
        "bianselonghuang", "bianselonghong", "shamohema",   "fanshurenzhehong", "fanshurenzheqing",
        "xiaoliebinghong", "xiaoliebingyin", "jiqiboss"};
    if (t >= 145 && t <= 167) {
        // The table is indexed from offset 145, so its order is fixed by the kinds: 1000147 gives
        // 1000147_xiaozhu_one_1.hrc.
        return Digits(kind, 7) + "_" + kMonsters[t - 145] + "_one_1.hrc";
    }
    if (t == 168) {
        return "1051036_xunlu_one_1.hrc";
    }
    if (t >= 169 && t <= 171) {
        static const char* const kNames[3] = {"dongji", "tiger", "tiger"};
        return Digits(kind, 7) + "_" + kNames[t - 169] + "_one_1.hrc";
    }
    if (t == 172 || t == 173) {
        return t == 172 ? "1051100_kaola_one_1.hrc" : "1051101_xiaoxiong_one_1.hrc";
    }
    struct Word {
        int32_t     first, last;
        const char* word;
    };
    static constexpr Word kWords[] = {
        {200, 201, "tuzi"},         {202, 203, "mogu"},       {204, 205, "tuzi"},
        {206, 206, "shendanxiong"}, {207, 209, "chaquan"},    {210, 212, "xiaomao"},
        {213, 213, "xiongmao"},     {214, 214, "momoxiong"},  {215, 215, "xiaohuihui"},
        {216, 216, "qiche"},        {222, 222, "taidixiong"}, {223, 230, "ttuzi"},
        {231, 231, "huli"},         {232, 232, "bobo"},       {233, 233, "toto"},
        {234, 234, "ali"},          {235, 235, "yingzi"},     {236, 236, "shengdan"},
        {237, 237, "dragon"},       {238, 238, "feixing"},    {305, 305, "horse"},
        {307, 307, "meirenyu"},     {308, 308, "zhaocaicat"}, {309, 309, "zongzi"},
        {310, 310, "fenhongma"}};
    for (const Word& w : kWords) {
        if (t >= w.first && t <= w.last) {
            return Digits(kind, 7) + "_" + w.word + "_one_1.hrc";
        }
    }
    return "";
}

CAvatarModel* CreatePetModel(CAvatarInfo& pet, bool scale, uint8_t effectMode) {
    // Happens before the level and skeleton checks, so the record's old defaults are gone even
    // when null is returned. It must precede FillDefaults, which fills only some slots.
    for (int32_t& code : pet.baseItems) {
        code = ITEM_CODE_EMPTY;
    }
    const int32_t kind  = pet.kind;
    const int32_t level = pet.level;
    if (level > 3) {
        return nullptr;  // no pet grows past its third level
    }
    CAvatarModel* const model = NewModelOnSkeleton(PetSkeletonName(kind, level));
    if (model == nullptr) {
        return nullptr;
    }
    if (kind >= 1000308 && kind <= 1000310) {
        model->itemEffectCode[21] = kind;
        model->CreateItemEffect(effectMode, 21, 0);
    }
    FillDefaults(pet);

    const bool classic = kind < kFirstLevelled;
    for (int32_t i = 0; i <= 12; ++i) {
        int32_t code = pet.items[i];
        if (code == ITEM_CODE_EMPTY || code == pet.baseItems[i]) {
            code = pet.baseItems[i];
        }
        std::string meshName;
        // At level 0, slots 1 and 9 show their default meshes whatever is worn; for classic pets
        // the worn codes come back below as textures. An item in slot 0 never becomes a part: a
        // classic pet gets it as an ornament model, and another kind goes without it.
        if (level == 0) {
            if (i == 1 || i == 9) {
                code = pet.baseItems[i];
            }
            if (i == 0 && code != ITEM_CODE_EMPTY) {
                if (classic) {
                    BuildHeadOrnament(model, code, kind);
                }
                continue;
            }
            const CPetDressInfo& info = FindPetDressInfo(code);
            // The range of the code picks the name: 1052004 gives index 2, the second level mesh,
            // and 1053004 gives the third. Codes 1050000 to 1050999 match no branch and leave the
            // slot without a mesh.
            if (InCodeRange(code, 1010000, 1049999)) {
                meshName = PetName(info, 0);
            } else if (InCodeRange(code, 1051000, 1051999)) {
                meshName = PetName(info, 5);
            } else if (InCodeRange(code, 1052000, 1052999)) {
                meshName = PetName(info, 2);
            } else if (InCodeRange(code, 1053000, 1053999)) {
                meshName = PetName(info, 3);
            }
        } else {
            // From level 1 upwards the pet's level picks the mesh: the default 1051307 on a level
            // 2 pet gives the second level mesh.
            const CPetDressInfo& info = FindPetDressInfo(code);
            if (InCodeRange(code, 1010000, 1049999)) {
                meshName = PetName(info, 0);
                // A base name can hold a .dds picture, which the classic texture steps below use;
                // such a name must not be loaded as a mesh.
                if (meshName.find(".dds") != std::string::npos) {
                    meshName.clear();
                }
            } else if (InCodeRange(code, 1051000, 1053999)) {
                meshName = PetName(info, level);
            }
        }
        if (code == ITEM_CODE_EMPTY) {
            meshName.clear();
        }
        PutPetPart(model, i, meshName);
    }
    if (classic) {
        // Reads the worn codes in items rather than the resolved ones, because at level 0 the loop
        // above put the default meshes on slots 1 and 9 and ignored what is worn there.
        const int32_t hair = pet.items[1];
        if (InCodeRange(hair, 1010000, 1050000)) {
            model->SetPartTexture(1, PetName(FindPetDressInfo(hair), 0).c_str());
        }
        const int32_t        bell  = pet.items[9];
        const CPetDressInfo& bells = FindPetDressInfo(bell);
        if (InCodeRange(bell, 1010000, 1049999)) {
            model->SetPartTexture(9, PetName(bells, 0).c_str());
        }
        // The range of the item in slot 1 decides which of the bell's names goes on slot 9: with
        // 1052004 there, the bell's second level name is used. This follows the plain bell
        // texture, so it is the last one set.
        if (InCodeRange(hair, 1051000, 1051999)) {
            model->SetPartTexture(9, PetName(bells, 1).c_str());
        } else if (InCodeRange(hair, 1052000, 1052999)) {
            model->SetPartTexture(9, PetName(bells, 2).c_str());
        } else if (InCodeRange(hair, 1053000, 1053999)) {
            model->SetPartTexture(9, PetName(bells, 3).c_str());
        }
    }
    // Gives 1.8 below kind 1000120, 1.0 up to 1000144 and 3.0 beyond. The kinds listed after it
    // set their own scale last, and do so even when scale is false, so 1000223 ends with 1.2
    // instead of 3.0.
    if (scale) {
        SetModelScale(model, kind < kFirstLevelled ? 1.8f : kind <= 1000144 ? 1.0f : 3.0f);
    }
    if (kind == 1000223) {
        SetModelScale(model, 1.2f);
    } else if (kind == 1000224 || kind == 1000225) {
        SetModelScale(model, 1.8f);
    } else if (kind == 1000229 || kind == 1000230 || kind == 1000310) {
        SetModelScale(model, 1.5f);
    } else if (kind == 1000305 || kind == 1000307) {
        SetModelScale(model, 1.0f);
    }
    return model;
}

CAvatarModel* CreateBabyModel(CAvatarLook& baby) {
    const bool boy = baby.kind == 1100000;
    if (!boy && baby.kind != 1100001) {
        return nullptr;
    }
    CAvatarModel* const model =
        NewModelOnSkeleton(boy ? "1100000_baobaoman.hrc" : "1100001_baobaowoman.hrc");
    if (model == nullptr) {
        return nullptr;
    }
    // Points into the record, so the codes assigned here stay in the baby's baseItems. Slots not
    // assigned keep what the record held, and the loop puts those on too unless they are empty.
    int32_t* const codes = baby.baseItems;
    if (boy) {
        codes[0] = 1110000, codes[9] = 1110001, codes[4] = 1110002, codes[1] = 1110003;
        codes[2] = 1110004, codes[5] = 1110005;
    } else {
        codes[0] = 1110006, codes[9] = 1110007, codes[4] = 1110008, codes[1] = 1110009;
        codes[5] = 1110010;
    }
    for (int32_t slot = 0; slot <= 12; ++slot) {
        if (codes[slot] == ITEM_CODE_EMPTY) {
            continue;
        }
        PutPetPart(model, slot, FindBabyDressInfo(codes[slot]).baseMesh);
    }
    SetModelScale(model, 1.0f);
    return model;
}

CAvatarModel* CreateFairyModel(uint8_t kind) {
    if (kind != 12 && kind != 13) {
        return nullptr;
    }
    // Kind 12 gives 1051102, which names both the skeleton, 1051102_jingling_one_1.hrc, and the
    // dress entry whose first level mesh goes in slot 1.
    const int32_t       code  = kind == 12 ? 1051102 : 1051103;
    CAvatarModel* const model = NewModelOnSkeleton(Digits(code, 7) + "_jingling_one_1.hrc");
    if (model == nullptr) {
        return nullptr;
    }
    PutItemPart(model, 1, FindAngelDressInfo(code).levelMeshes[0], false, 0);
    SetModelScale(model, 1.5f);
    return model;
}

// Follows the order of Assemble but reads the star dress table and puts items on as plain meshes,
// without tail or wing sub-models, special-wear flags, item textures or blink. Effect codes are
// recorded, but CreateItemEffect is not called.
CAvatarModel* CreateStarAvatar(const CPlayerInfo& player) {
    const bool          male  = player.gender != 0;
    CAvatarModel* const model = NewModelOnSkeleton(male ? "male.hrc" : "female.hrc");
    if (model == nullptr) {
        return nullptr;
    }
    ClearDressState(model);
    model->suitCode = player.suitCode;
    model->SetBaseParts(player);
    bool onePiece = false, starFace = false;
    for (int32_t s = 0; s < static_cast<int32_t>(PLAYER_NAMED_SLOTS); ++s) {
        const int32_t code = player.worn[s];
        if (code == ITEM_CODE_EMPTY) {
            continue;
        }
        const CStarDressInfo& dress = FindStarDressInfo(code);
        PutItemPart(model, s, dress.meshName, code >= 40000 && code <= 49999, 0);
        onePiece |= (dress.partKind == 150 && !male) || (dress.partKind == 50 && male);
        starFace |= (dress.partKind == 51 && male) || (dress.partKind == 151 && !male);
        model->SelectItemEffect(code, s);
    }
    if (onePiece) {
        model->SetPartByItem(3, 0, false);
    }
    if (starFace) {
        for (const int32_t slot : {0, 6, 7}) {
            model->SetPartByItem(slot, 0, false);
        }
    }
    // The body class is taken as the height itself, without the class table of BodyHeightFactor:
    // 110 for a male or 90 for a female gives 1.0.
    model->SetBodyShape(
        1.0f, static_cast<float>(player.bodyClass) * (male ? 0.0090909088f : 0.011111111f));
    model->ReleaseSkinTextures();
    if (player.skinTone != 0) {
        model->LoadSkinToneTextures(player.skinTone, male);
        for (int32_t slot = 0; slot <= 16; ++slot) {
            model->ApplySkinTextures(model->GetPart(slot), male);
        }
    }
    model->itemEffectCode[25] = SuitEffectCode(player.suitCode);
    return model;
}

CAvatarModel* CreateCustomerModel(int32_t index) {
    if (index < 0 || index >= 60) {
        return nullptr;
    }
    // Skeleton and mesh share one stem padded to six digits: index 5 gives 022675_star.hrc and
    // 022675_star.msh.
    const std::string   stem  = Digits(22670 + index, 6) + "_star";
    CAvatarModel* const model = NewModelOnSkeleton(stem + ".hrc");
    if (model == nullptr) {
        return nullptr;
    }
    PutPetPart(model, 1, stem + ".msh");
    return model;
}

CAvatarModel* CreateFlowerModel(const std::string& meshName) {
    CAvatarModel* const model = NewModelOnSkeleton("101013_hua10.hrc");
    if (model == nullptr) {
        return nullptr;
    }
    PutItemPart(model, 0, meshName, false, 0);
    return model;
}

// The preview puts the item's mesh in the slot its part kind names, so the item shows alone.
CAvatarModel* CreateStarItemModel(int32_t itemCode, int32_t partKind) {
    CAvatarModel* const model = NewModelOnSkeleton("1130002_manstar_hair.hrc");
    if (model == nullptr) {
        return nullptr;
    }
    // These three steps repeat ClearDressState, so a field added to that reset needs adding here
    // as well.
    model->ClearItemEffects();
    std::fill(std::begin(model->specialWear), std::end(model->specialWear), uint8_t{0});
    model->followPelvis                = 0;
    static constexpr int32_t kSlots[4] = {0, 2, 3, 5};
    const StarDressTable&    table     = GetStarDressTable();
    const auto               entry     = table.find(itemCode);
    // Part kinds 0 to 3 go to slots 0, 2, 3 and 5. An unknown item or another part kind still
    // returns the model, with no mesh put on it.
    if (entry != table.end() && partKind >= 0 && partKind < 4) {
        PutItemPart(model, kSlots[partKind], entry->second.meshName, false, 0);
    }
    return model;
}
