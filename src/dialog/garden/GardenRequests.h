#pragma once

// The garden's requests, as the garden dialogs send them. Their replies go to the state that
// owns the dialogs, which opens the next one; no garden dialog reads a message. Buying a seed
// and caring (fertilising costs 500 G) go through the password guard.

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/house/HouseRoomData.h"

class CMsg;
class CPlayerInfo;

// Care actions, as the server numbers them.
inline constexpr uint8_t CARE_CATCH_INSECTS = 1;
inline constexpr uint8_t CARE_CHEER_UP      = 2;
inline constexpr uint8_t CARE_FERTILISE     = 3;
inline constexpr uint8_t CARE_WATER         = 4;

// Payments of a seed.
inline constexpr uint8_t SEED_PAY_G           = 0;
inline constexpr uint8_t SEED_PAY_M           = 1;
inline constexpr uint8_t SEED_PAY_GOLD_LEAVES = 6;
inline constexpr uint8_t SEED_PAY_OWN_SEED    = 255;

// The garden data's in-house flag as the requests carry it; 0 without the data.
uint8_t GardenInHouseByte();
// The local player's nickname (GBK); empty without a local record.
std::string GardenNickname();

void SendPlantSeed(uint8_t plantKind, uint8_t pot, uint8_t payment, uint8_t inHouse);  // 13039
void SendPlantCare(uint8_t pot, uint8_t action, uint8_t inHouse, uint8_t doubled,
                   const std::string& nickname, uint8_t waterMachine,
                   uint8_t fertiliserMachine);     // 13043
void SendCareInvite(uint8_t pot, uint8_t action);  // 13046
void SendCareGameResult(uint8_t pot, uint8_t doubled, uint8_t won, uint8_t difficulty,
                        uint8_t inHouse, uint8_t pendingDouble);  // 13048
void SendHarvest(const std::string& nickname, uint8_t pot, uint8_t plantKind,
                 int32_t inHouse);                        // 13050
void SendPlantRemove(uint8_t pot, uint8_t inHouse);       // 13074
void SendHarvestCollect(uint8_t plant, uint8_t shared);   // 13082
void SendRewardAnswer(uint8_t collect, uint8_t inHouse);  // 13084

// 13050 as one message: the full form names the picker again at its end; the machine harvest's
// short form does not.
CMsg HarvestRequest(const std::string& nickname, uint8_t pot, uint8_t plantKind, int32_t inHouse,
                    bool shortForm);

// The sowing reply (13040) that every garden's owner reads alike: the result and, on success,
// the pot, the seed's price and its currency (a byte no one reads follows). False, logged, for a
// reply that ends early.
struct SowReply {
    int32_t       result = 0;
    HousePotEntry entry;
    int32_t       cost     = 0;
    uint8_t       currency = 0;
};
bool ReadSowReply(CMsg& msg, SowReply& out);
// The seed's price leaves the money of its currency; another currency costs nothing here.
void PaySeed(CPlayerInfo& local, uint8_t currency, int32_t cost);

// The other replies the shared house and a house room both read, each whole before anything
// changes: on success their fields, after a result of 0. False, logged, for a reply that ends
// early.
struct CareReply {  // 13044
    int32_t result = 0;
    uint8_t pot = 0, action = 0, own = 0, c = 0;
    int32_t a = 0, b = 0;
};
bool ReadCareReply(CMsg& msg, CareReply& out);
struct CoCareResult {  // 13049
    int32_t result = 0;
    uint8_t pot = 0, action = 0, doubled = 0, c = 0;
    int32_t a = 0, b = 0;
};
bool ReadCoCareResult(CMsg& msg, CoCareResult& out);
struct HarvestReply {  // 13051
    int32_t result = 0;
    uint8_t pot = 0, kind = 0, together = 0;
};
bool ReadHarvestReply(CMsg& msg, HarvestReply& out);
struct CoCareStart {  // 13047
    int32_t result = 0;
    uint8_t pot = 0, game = 0;
};
bool ReadCoCareStart(CMsg& msg, CoCareStart& out);
// A pot's change (13062): its entry and the stage it had before.
struct PotChange {
    HousePotEntry entry;
    uint8_t       previous = 0;
};
bool ReadPotChange(CMsg& msg, PotChange& out);
// The pots' new stages (13089): pot number and stage, as many as the count byte promises.
struct PlantStage {
    uint8_t pot = 0, stage = 0;
};
bool ReadPlantStages(CMsg& msg, std::vector<PlantStage>& out);
