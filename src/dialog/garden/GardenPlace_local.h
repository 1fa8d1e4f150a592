#pragma once

// What the garden dialogs share: the place they open in (the own house, by the garden data's
// in-house flag, or a house with six pots, by the house record), its layouts and pictures, its
// pots and their grade, the plant models, and small steps on the dialog layer's controls. A
// control the layout lacks is passed over.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"

class CAvatarModel;

namespace garden {

bool        InHouse();
std::string LayoutPath(const char* file);  // "MyHousePlant\" or "Plant\" + file
void        LoadPictures();
int32_t     PotCount();  // 1 in the own house, 6 elsewhere
int32_t     PotGrade();  // the own garden's or the house record's; 255 unknown

// A pot's plant, as the own garden or the house record holds it.
struct PotPlant {
    uint8_t                kind   = 0;
    int32_t                growth = 0;
    std::array<uint8_t, 4> marks{255, 255, 255, 255};  // insects, unhappy, fertiliser, water
    uint8_t                stage = 0;
};
// Nothing for a slot (from 0) outside the place's pots or without a record to read.
std::optional<PotPlant> PlantOfSlot(int32_t slot);
// The pot empties at once, before the server says so; false outside the place's pots.
bool EmptySlot(int32_t slot);

// A plant mesh on the plant skeleton playing the plants' idle motion, from the plant pack;
// null (logged) when the pack lacks it.
CAvatarModel* BuildPlantModel(const char* mesh);

// --- the dialog layer's controls
using layerctl::Bind;
using layerctl::Check;
using layerctl::Enable;
using layerctl::Find;
using layerctl::IsChecked;
using layerctl::IsVisible;
using layerctl::Named;
using layerctl::SetLabelText;
using layerctl::Show;
void Style(const std::string& name, int32_t height, int32_t weight,
           std::optional<uint32_t> colour = std::nullopt);
void Notice(const char* utf8);  // the shared box with a close button
// Opens the shared box of a kind with a GBK text; the box's life, for closing it only while it
// is still the one shown.
std::weak_ptr<CDialogBase*> OpenBox(int32_t kind, const std::string& gbk);
void                        CloseOwnBox(const std::weak_ptr<CDialogBase*>& box);

}  // namespace garden
