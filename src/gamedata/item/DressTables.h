#pragma once

// The dress tables: item code to the mesh, picture and texture names that show the item, the
// avatar part kind it fills and, for pets, the animal it belongs to. Read once from "Datas.bin"
// while the game manager starts; read-only afterwards, main thread only. A code a table lacks
// reads as the table's default record and is not added.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct CDressInfo {
    std::string                meshName;
    std::string                pictureName;  // ".an" at the end names an animation
    int32_t                    partKind     = -1;
    bool                       fiveTextures = false;  // "_huan." parts: one texture per skin tone
    std::array<std::string, 5> textures;
};

struct CPetDressInfo {
    std::string                baseMesh;  // empty for items with growth levels
    std::array<std::string, 3> levelMeshes;
    std::string                pictureName;
    std::string                sixthName;
    std::array<std::string, 3> levelPictures;
    int32_t                    partKind = -1;  // 0 head/ear or hair, 1 coat, 2 pants, 3 wings,
                                               // 4 hand, 5 shoes, 9 face
    int32_t animalKind = -1;
};

struct CBabyDressInfo {
    std::string                baseMesh;
    std::array<std::string, 3> levelMeshes;
    std::string                pictureName;
    std::string                sixthName;
    std::array<std::string, 3> levelPictures;
    int32_t                    partKind = -1;
};

struct CStarDressInfo {
    std::string                meshName;
    std::string                pictureName;
    std::array<std::string, 4> spareNames;
    int32_t                    partKind = -1;  // 0 face, 1 hair, 2 coat, 3 pants, 5 shoes
};

struct CPetHeadEarInfo {
    int32_t key          = 0;
    int32_t petDressCode = 0;  // the pet dress entry whose level meshes are attached
    int32_t third        = 0;
    float   offset[3]    = {};
    float   rotation[3]  = {};  // radians
    float   scale[3]     = {};
};

struct CStarItem {
    int32_t code     = 0;
    char    name[52] = {};
    int32_t slotKind = 0;  // 0 hair, 1 coat, 2 pants, 3 shoes, 4 face, 5 hand
    int32_t price    = 0;
    int32_t recordId = 0;
};

using DressTable      = std::map<int32_t, CDressInfo>;
using PetDressTable   = std::map<int32_t, CPetDressInfo>;
using BabyDressTable  = std::map<int32_t, CBabyDressInfo>;
using StarDressTable  = std::map<int32_t, CStarDressInfo>;
using PetHeadEarTable = std::map<int32_t, CPetHeadEarInfo>;
using StarCodeSet     = std::map<int32_t, int32_t>;  // code to slot kind

// Loaders: true when the file could be read. A line that does not parse is skipped; a later
// line with the same code replaces the earlier one.
bool LoadDressTable();
bool LoadPetDressTable();
bool LoadStarDressTable();
bool LoadBabyDressTable();
bool LoadAngelDressTable();
bool LoadPetHeadEarTable();

const DressTable&      GetDressTable();
const PetDressTable&   GetPetDressTable();
const BabyDressTable&  GetBabyDressTable();
const BabyDressTable&  GetAngelDressTable();
const StarDressTable&  GetStarDressTable();
const PetHeadEarTable& GetPetHeadEarTable();
const StarCodeSet&     GetMaleStarCodes();
const StarCodeSet&     GetFemaleStarCodes();

// Lookups that never add: the default record for a missing code.
const CDressInfo&     FindDressInfo(int32_t code);
const CPetDressInfo&  FindPetDressInfo(int32_t code);
const CBabyDressInfo& FindBabyDressInfo(int32_t code);
const CBabyDressInfo& FindAngelDressInfo(int32_t code);
const CStarDressInfo& FindStarDressInfo(int32_t code);

// Star item lists, rebuilt from the star code sets and the item catalogue: `findInCatalogue`
// fills the name, price and record id of a code the catalogue has.
using StarCatalogueLookup = std::function<bool(int32_t code, CStarItem& out)>;
void                          RebuildStarItemLists(const StarCatalogueLookup& findInCatalogue);
const std::vector<CStarItem>& GetStarItemsMale();
const std::vector<CStarItem>& GetStarItemsFemale();
int32_t                       FindStarCodeById(int32_t recordId);  // 0 when none
int32_t                       FindStarIdByCode(int32_t code);      // 0 when none
std::string                   GetStarItemName(int32_t key);        // code or record id

// The parsers behind the loaders, for tests and tools: they add to the given table.
void ParseDressTable(std::string_view text, DressTable& table);
void ParsePetDressTable(std::string_view text, PetDressTable& table);
void ParseBabyDressTable(std::string_view text, BabyDressTable& table);
void ParseStarDressTable(std::string_view text, StarDressTable& table, StarCodeSet& male,
                         StarCodeSet& female);
void ParsePetHeadEarTable(std::string_view text, PetHeadEarTable& table);

// One line's record, as the parsers build it.
CDressInfo     MakeDressInfo(int32_t code, std::string_view name);
CPetDressInfo  MakePetDressInfo(std::string_view name);
CBabyDressInfo MakeBabyDressInfo(std::string_view name);

// For tests and tools: the avatar dress table from a text instead of the pack, and emptying
// every table and list.
void LoadDressTableText(std::string_view text);
void LoadPetDressTableText(std::string_view text);
void LoadStarDressTableText(std::string_view text);
void ClearDressTables();
