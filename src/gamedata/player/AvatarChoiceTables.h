#pragma once

// Constant lists of the avatar parts: the names shown for a new player's first-avatar choices,
// the skeleton files of figures and pet models, and the picture names of speech bubbles.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// New-player avatar choices. Gender 0 is female, 1 male; the name of a choice is row
// gender * AvatarChoiceCount(chooser) + choice of the chooser's list.
enum class AvatarChooser { SkinTone, BodyShape, Hair, Top, Bottom, Shoes };

int                          AvatarChoiceCount(AvatarChooser chooser);  // 3 or 4 per gender
std::span<const std::string> AvatarChoiceNames(AvatarChooser chooser);  // both genders, GBK
// Empty for a gender other than 0 and 1 or a choice outside the chooser's count.
const std::string& AvatarChoiceName(AvatarChooser chooser, int gender, int choice);

// Figure skeletons: the player record's gender (non-zero male) and skeleton byte select the
// hierarchy file; bytes 254 and 255 mean no skeleton.
std::span<const std::string> MaleSkeletonFiles();    // 5 rows
std::span<const std::string> FemaleSkeletonFiles();  // 5 rows
// Empty for no skeleton (254, 255) and for any other byte without a row.
const std::string& FigureSkeletonFile(int gender, int skeletonByte);

// Pet model skeletons for the pet codes 1000145 to 1000167, row = code - 1000145.
constexpr int32_t            kFirstPetModelCode = 1000145;
std::span<const std::string> PetSkeletonFiles();                // 23 rows
const std::string&           PetSkeletonFile(int32_t petCode);  // empty outside the codes

// Speech-bubble pictures, one row per bubble kind 0 to 10, relative to the bubble's folder.
enum class BubblePictureList {
    Frame,         // "N<k>.an": normal and focus picture of the bubble button
    FirstState,    // "<k>.an": hover (and disabled) picture
    SecondState,   // "<k>.an": pushed picture
    Mask,          // "<k>.msk": click mask
    StylePreview,  // "T<k>.an": style previews of the typing box
};
constexpr size_t             kBubbleKindCount = 11;
std::span<const std::string> BubblePictures(BubblePictureList list);
const std::string& BubblePicture(BubblePictureList list, int bubbleKind);  // empty outside
