#pragma once

// Helpers the avatar builders share: loads from the calling thread's current pack.

#include <cstdint>
#include <string>

class CAvatarModel;
class CMeshResource;

// A model on the named skeleton; null when the skeleton does not load.
CAvatarModel* NewModelOnSkeleton(const std::string& skeletonName);
// Puts the named mesh in a slot as an item part (SetPart) or a pet part (SetPetPart); a mesh
// that does not load empties the slot.
void PutItemPart(CAvatarModel* model, int32_t slot, const std::string& meshName, bool scroll,
                 int32_t itemCode);
void PutPetPart(CAvatarModel* model, int32_t slot, const std::string& meshName);
// Everything a builder clears before it dresses: item effects, special-wear flags, motion set.
void ClearDressState(CAvatarModel* model);
// The suit entry of a suit value; a value from the server wraps instead of overflowing.
int32_t SuitEffectCode(int32_t suitValue);
