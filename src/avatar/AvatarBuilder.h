#pragma once

// The builders of avatar models: players from their records (and re-dressing a model when its
// player changes clothes), pets, babies, fairies, star-agency figures, customers and flowers.
// Each loads from the calling thread's current pack, which the caller selects; the results
// belong to the caller.

#include <cstdint>
#include <string>

class CAvatarInfo;
class CAvatarLook;
class CAvatarModel;
class CPlayerInfo;

CAvatarModel* CreatePlayerAvatar(const CPlayerInfo& player, bool animatedWings, bool createEffects,
                                 bool noWings);
// A figure in preset outfit 0..4 on that preset's own skeleton, for the gender (1 male), from
// the current pack ("Datas\avatar.bin"); null for another preset or a missing skeleton.
CAvatarModel* CreatePresetAvatar(uint8_t preset, uint8_t gender);
// The caller has removed the model's parts and old sub-models first.
void DressAvatarModel(const CPlayerInfo& player, CAvatarModel* model, bool animatedWings,
                      bool createEffects, bool noWings);

CAvatarModel* CreatePetModel(CAvatarInfo& pet, bool scale, uint8_t effectMode);
CAvatarModel* CreateBabyModel(CAvatarLook& baby);
CAvatarModel* CreateFairyModel(uint8_t kind);
CAvatarModel* CreateStarAvatar(const CPlayerInfo& player);
CAvatarModel* CreateCustomerModel(int32_t index);
CAvatarModel* CreateFlowerModel(const std::string& meshName);
CAvatarModel* CreateStarItemModel(int32_t itemCode, int32_t partKind);

// The skeleton file of a pet kind at a level, empty when the kind has none.
std::string PetSkeletonName(int32_t kind, int32_t level);
// Height factor of a body class: the class's height over the gender's neutral height.
float BodyHeightFactor(uint8_t bodyClass, bool male);
