#pragma once

// Six dancers of the sample installation, as a play state seats them: dressed in the figures'
// parts with a hand prop, alternating women and men, the first with a level-3 cat-girl pet,
// all dancing the easy breaking sequence. The caller runs inside the installation folder with
// the archive open and owns the render system, textures and resource cache (skeletons
// preloaded).

#include <memory>
#include <string>
#include <vector>

#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/Dancer.h"
#include "avatar/ItemEffectTables.h"
#include "avatar/MotionLib.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "system/HierarchyResource.h"
#include "system/MeshResource.h"
#include "system/PackFile.h"
#include "system/Resource.h"

constexpr int32_t SAMPLE_DANCERS = 6;

class CSampleDancers {
public:
    ~CSampleDancers() {
        m_lib.ClearDanceMotions();
        m_lib.Release();
        SetItemEffectTables(nullptr);
        ClearDressTables();
    }

    // The tables, the motion library and the bound sequence; false with the reason.
    bool Load(std::string* error) {
        if (!LoadDressTable() || !LoadItemEffectTables()) {
            *error = "the sample dress or item effect tables did not load";
            return false;
        }
        m_lib.LoadAll();
        if (m_lib.GetMotion(21, 0, false) == nullptr) {
            *error = "the motion library found no idle";
            return false;
        }
        m_holder   = std::make_unique<CDancer>(0, nullptr);
        m_sequence = m_holder->LoadSequence(0, 0);
        if (m_sequence == nullptr || m_sequence->GetGroupCount() == 0) {
            *error = "breaking_E_1.dps did not load";
            return false;
        }
        return true;
    }

    // The dancer of a seat, standing in its row, placed in its group `songTime` seconds in.
    std::unique_ptr<CDancer> Make(int32_t seat, float songTime) {
        const bool  male = seat % 2 == 1;
        CPlayerInfo player;
        player.gender = male ? 1 : 0;
        for (int32_t& code : player.worn) {
            code = ITEM_CODE_EMPTY;
        }
        player.worn[WORN_HAND_PROP] = 20239;
        player.bodyClass            = 1;
        SetCurrentPack("Datas\\Avatar.bin");
        CAvatarModel* model = CreatePlayerAvatar(player, true, true, false);
        if (model == nullptr) {
            return nullptr;
        }
        const std::string gender = male ? "male" : "female";
        for (const auto& [slot, part] : {std::pair{0, "head"},
                                         {1, "hair"},
                                         {6, "face"},
                                         {2, "upper"},
                                         {3, "lower"},
                                         {10, "hands"},
                                         {5, "feet"}}) {
            SetCurrentPack("Datas\\Avatar.bin");
            if (CMeshResource* mesh = g_pResourceMgr->GetMesh(gender + "_" + part + ".msh")) {
                model->SetPetPart(slot, mesh, false);
                mesh->Release();
            }
        }
        CAvatarModel* pet = nullptr;
        if (seat == 0) {
            SetCurrentPack("Datas\\petavatar.bin");
            if (CHierarchyResource* bones = g_pResourceMgr->GetHierarchy("maonv_bone_3.hrc")) {
                pet = CreateAvatarModel(bones);
                bones->Release();
                if (CMeshResource* mesh = g_pResourceMgr->GetMesh("maonv.msh")) {
                    pet->SetPetPart(0, mesh, false);
                    mesh->Release();
                }
            }
        }
        auto dancer = std::make_unique<CDancer>(player.gender, model, pet);
        dancer->FindBodyBones();
        dancer->SetHandTrail(nullptr, 1);
        dancer->basePosition     = {-75.0f + 30.0f * static_cast<float>(seat), 0, seat % 2 * 20.0f};
        const CDanceGroup* group = m_sequence->GetGroup(seat % m_sequence->GetGroupCount());
        const float        time  = m_sequence->GetGroupDuration(seat % m_sequence->GetGroupCount());
        dancer->SetDanceGroup(group, time);
        dancer->SeekDance(songTime);
        if (pet != nullptr) {
            dancer->companionKind  = 1000122;
            dancer->companionLevel = 3;
            dancer->SetCompanionDanceGroup(group, time);
            dancer->SeekCompanionDance(songTime);
        }
        return dancer;
    }

    const CDanceSequence& Sequence() const { return *m_sequence; }

private:
    CMotionLib               m_lib;
    std::unique_ptr<CDancer> m_holder;  // owns the loaded sequences
    CDanceSequence*          m_sequence = nullptr;
};
