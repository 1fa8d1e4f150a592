#pragma once

// The process-wide library of preloaded motions: 147 categories of avatar motions per sex, the
// motion sets of pet, baby and fairy kinds, the antenna-doll lists, and the dance lists a play
// state fills while it binds its dance sequences. Names come from the motion table the build
// makes part of the program; motions from the resource cache.
//
// The one rule: a list entry is appended even when its motion is missing (null), so counts and
// indexes never shift; every getter may return null, and PlayMotion ignores a null motion. The
// loads count their missing motions in one line; a missing motion's file is named in the log
// when a screen first asks for it.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "avatar/MotionNameTable.h"

class CMotionResource;

// A list entry: its motion, or null and the path the motion was looked for at.
struct MotionEntry {
    CMotionResource* motion = nullptr;
    std::string      missingPath;
};
using MotionList = std::vector<MotionEntry>;

constexpr size_t DANCE_MOTION_NAME = 260;  // the name buffer, terminator included

class CMotionLib {
public:
    CMotionLib();
    ~CMotionLib();
    CMotionLib(const CMotionLib&)            = delete;
    CMotionLib& operator=(const CMotionLib&) = delete;

    // Loads every list of the built-in motion table.
    void LoadAll();
    void LoadAll(const MotionNameTable& table);
    void Release();  // the category and dance motions; the sets stay, as they always have

    // --- avatar categories -------------------------------------------------------------
    CMotionResource* GetRandomMotion(int32_t category, bool male, int32_t* index = nullptr) const;
    CMotionResource* GetMotion(int32_t category, uint32_t index, bool male) const;
    uint32_t         GetMotionCount(int32_t category, bool male) const;

    // --- dance lists, filled per song --------------------------------------------------
    CMotionResource* GetDanceMotion(int32_t index, uint8_t gender) const;  // the female list
    CMotionResource* GetMaleDanceMotion(int32_t index) const;
    CMotionResource* GetPetDanceMotion(int32_t index) const;
    // Loads the "m" and "w" twins of the name from the caller's pack; the male list's index.
    int32_t AddDanceMotion(const char* name);
    int32_t AddPetMotion(const char* name);   // from Datas\petmotion.bin
    int32_t AddBabyMotion(const char* name);  // from Datas\Baby\Babymotion.bin
    void    ClearDanceMotions();

    // --- pets, babies and fairies ------------------------------------------------------
    CMotionResource* GetRandomKindMotion(int32_t action, uint32_t petKind,
                                         int32_t* index = nullptr);
    CMotionResource* GetKindMotion(int32_t action, uint32_t petKind, uint32_t index);
    CMotionResource* GetRandomBabyMotion(int32_t action, int32_t babyKind);
    CMotionResource* GetBabyMotion(int32_t action, int32_t babyKind, uint32_t index);
    CMotionResource* GetRandomFairyMotion(int32_t action, uint8_t fairyKind);

    // --- antenna dolls -----------------------------------------------------------------
    void             LoadDollMotions(const std::string& costumeName);
    CMotionResource* GetDollWalkMotion(uint32_t n) const;
    CMotionResource* GetDollMotion(uint32_t n) const;
    CMotionResource* GetRandomDollMotion() const;
    // A costume's doll motions were loaded (they stay for the life of the program).
    bool HasDollMotions() const { return !m_dollWalk.empty(); }

    // --- pet motion names --------------------------------------------------------------
    // The motion a pet plays for an action, by name; empty where the kind has none.
    std::string GetPetMotionName(uint8_t action, uint32_t petKind, uint8_t level, bool male);
    // The motion the owner plays together with a levelled pet; empty where there is none.
    std::string GetPetPlayMotionName(uint8_t action, uint32_t petKind, uint8_t level, bool male);

    uint32_t GetSpecialIdleTime() const { return m_specialIdleTime; }
    // A motion by file name from the caller's pack, through the resource cache; a missing one
    // is named in the log the first time.
    static CMotionResource* LoadNamedMotion(const std::string& name);

private:
    static CMotionResource* PickRandom(const MotionList& list, int32_t* index);
    bool                    SelectKindList(int32_t action, uint32_t petKind, bool mapRabbits);
    void                    SelectBabyList(int32_t action, int32_t babyKind);
    int32_t                 AddPetDanceMotion(std::string_view pack, const char* name);
    std::string             LevelledPetName(uint8_t action, int32_t n, uint8_t level, bool male);
    std::string             StemmedPetName(uint8_t action, uint32_t petKind);

    std::array<MotionList, MOTION_CATEGORIES>                                   m_male;
    std::array<MotionList, MOTION_CATEGORIES>                                   m_female;
    std::array<std::array<MotionList, PET_MOTION_ACTIONS>, PET_MOTION_SETS>     m_petSets;
    MotionList                                                                  m_selection;
    std::array<std::array<MotionList, BABY_MOTION_ACTIONS>, BABY_MOTION_SETS>   m_babySets;
    std::array<std::array<MotionList, FAIRY_MOTION_ACTIONS>, FAIRY_MOTION_SETS> m_fairySets;
    MotionList                                                                  m_maleDance;
    MotionList                                                                  m_femaleDance;
    MotionList                                                                  m_dollWalk;
    MotionList                                                                  m_doll;
    MotionList                                                                  m_dollExtra;
    MotionList                                                                  m_petDance;
    std::string                                                                 m_petMotionName;
    std::string                                                                 m_ownerMotionName;
    uint32_t                        m_specialIdleTime = 0;
    uint32_t                        m_lastQueryTime   = 0;
    std::map<uint32_t, std::string> m_stems;
};

extern CMotionLib* g_pMotionLib;
