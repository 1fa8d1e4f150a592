#pragma once

// The care dialog of a planted pot: the plant's name, growth and complaints, a turning model of
// every planted pot of the place, and the four cares (water, fertilise, cheer up, catch
// insects), done alone, with the partner or, in the own house, by machine; the harvesting
// machine and the destroying of the plant. It sends the requests and stays; its owner replaces
// it when the reply comes, except after a confirmed destroy, which closes it and empties the
// pot at once.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"
#include "gamedata/house/GardenTables.h"

namespace Ctl2D {
class CCtlEventSink;
}

class CPlantDoDlg : public CDialogBase {
public:
    static constexpr uint32_t NAME_COLOUR        = 0xff000000;
    static constexpr uint32_t CAPTION_COLOUR     = 0xffffffff;
    static constexpr uint32_t CAPTION_SHADOW     = 0xff99042b;
    static constexpr int32_t  BAR_MINIMUM        = 2;
    static constexpr int32_t  NO_WATERING_TARGET = 255;
    static constexpr float    GROWING_OFFSET_Y   = 27.5f;
    static constexpr float    GROWING_SCALE      = 2.9f;
    static constexpr float    MATURE_OFFSET_Y    = 10.0f;
    static constexpr float    MATURE_SCALE       = 2.1f;

    explicit CPlantDoDlg(int32_t pot);  // from 1
    ~CPlantDoDlg() override;

    void Create() override;

    void OnCareTypeClick(int32_t careType);  // 1 water, 2 fertilise, 3 cheer up, 4 insects
    void OnSoloClick();
    void OnDoubleWithPartnerClick();  // own house
    void OnDoubleInviteClick();       // elsewhere
    void OnWaterMachineClick();
    void OnFertiliseMachineClick();
    void OnHarvestMachineClick();
    void OnDestroyClick();
    void OnDestroyConfirm(int32_t answer);

    int32_t GetCareType() const { return m_careType; }
    uint8_t GetCareAction() const;                    // the action code of the selected care
    int32_t GetGrowthNeeded(int32_t nameKind) const;  // after the pot grade
    // The complaint texts of a pot slot (GBK), insects first; one a flag that is 1.
    const std::vector<std::string>& GetComplaints(int32_t slot) const;
    // The watering target of a flower name kind (15-18); 255 for any other.
    static int32_t WateringTarget(int32_t nameKind);

    const int32_t m_pot;

private:
    struct PlantInfo {
        int32_t growth   = 0;
        int32_t needed   = 0;
        int32_t nameKind = 0;
    };
    PlantInfo ShowPlantInfo();
    void      ShowPlantModel(int32_t plantKind, int32_t stage, int32_t slot);
    void      PlaceModel(int32_t slot, int32_t stage);
    void      ShowMachines(int32_t nameKind);
    void      BindCareBoxes();

    bool                                    m_valid    = true;
    int32_t                                 m_careType = 1;
    std::array<int32_t, PLANT_NAME_KINDS>   m_needed{};
    std::array<std::vector<std::string>, 6> m_complaints;
    std::weak_ptr<CDialogBase*>             m_question;  // the destroy question
};
