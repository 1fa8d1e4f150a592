#pragma once

// The monster book: the 23 monsters of the built-in table, each with its discovery state and
// taming value from the server's list (12310), and the counters a hunt song is fought with.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/room/SongListMgr.h"

class CMsg;
class CAvatarInfo;

class CMonsterInfo;

class IMonsterCounter {
public:
    virtual ~IMonsterCounter()                        = default;
    virtual const CMonsterInfo* GetOwner() const      = 0;
    virtual int32_t             GetCurrent() const    = 0;
    virtual int32_t             GetInitial() const    = 0;
    virtual void                SetCurrent(int32_t v) = 0;
    virtual int32_t             Decrease(int32_t d)   = 0;
    virtual void                Tick() {}
};

class CMonsterCounter : public IMonsterCounter {
public:
    CMonsterCounter(const CMonsterInfo* owner, int32_t initial)
        : m_owner(owner), m_initial(initial), m_current(initial) {}
    const CMonsterInfo* GetOwner() const override { return m_owner; }
    int32_t             GetCurrent() const override { return m_current; }
    int32_t             GetInitial() const override { return m_initial; }
    // Taken only within 0..initial.
    void SetCurrent(int32_t v) override {
        if (v >= 0 && v <= m_initial) {
            m_current = v;
        }
    }
    // Takes d off while anything is left.
    int32_t Decrease(int32_t d) override {
        if (m_current > 0) {
            m_current -= d;
        }
        return d;
    }

private:
    const CMonsterInfo* m_owner;
    int32_t             m_initial;
    int32_t             m_current;
};

class IMonsterInfo {
public:
    virtual ~IMonsterInfo()                                                         = default;
    virtual float                            GetFactor() const                      = 0;
    virtual std::string                      GetName() const                        = 0;
    virtual void                             CopyName(char* out, size_t size) const = 0;
    virtual int32_t                          GetPetKind() const                     = 0;
    virtual int16_t                          GetSpare() const                       = 0;
    virtual int16_t                          GetMaxValue() const                    = 0;
    virtual int32_t                          GetGrade() const                       = 0;
    virtual std::unique_ptr<IMonsterCounter> MakeCounter(int32_t n) const           = 0;
    virtual std::unique_ptr<IMonsterCounter> MakeSongCounter(int32_t songId, int32_t n) const = 0;
    virtual std::unique_ptr<CAvatarInfo>     MakePetRecord() const                            = 0;
};

class CMonsterInfo : public IMonsterInfo {
public:
    CMonsterInfo(std::string name, int32_t petKind, float factor, int32_t grade, int16_t maxValue)
        : m_name(std::move(name)),
          m_petKind(petKind),
          m_factor(factor),
          m_grade(grade),
          m_maxValue(maxValue) {}

    float       GetFactor() const override { return m_factor; }
    std::string GetName() const override { return m_name; }
    // The name cut to fit `size` bytes with its zero.
    void    CopyName(char* out, size_t size) const override;
    int32_t GetPetKind() const override { return m_petKind; }
    int16_t GetSpare() const override { return m_spare; }
    int16_t GetMaxValue() const override { return m_maxValue; }
    int32_t GetGrade() const override { return m_grade; }
    // Null for a count that is not positive.
    std::unique_ptr<IMonsterCounter> MakeCounter(int32_t n) const override;
    // factor x the song's value for the grade x n / 30, rounded down; null for an unknown song.
    std::unique_ptr<IMonsterCounter> MakeSongCounter(int32_t songId, int32_t n) const override;
    std::unique_ptr<IMonsterCounter> MakeSongCounter(int32_t songId, int32_t n,
                                                     const SongList& songs) const;
    // A pet record of the monster's kind, grown (stage 1).
    std::unique_ptr<CAvatarInfo> MakePetRecord() const override;

private:
    std::string m_name;  // GBK
    int32_t     m_petKind;
    float       m_factor;
    int32_t     m_grade;  // 2: six players
    int16_t     m_spare = 0;
    int16_t     m_maxValue;
};

class CMonsterBookEntry {
public:
    CMonsterBookEntry(std::unique_ptr<CMonsterInfo> info, uint16_t id)
        : m_info(std::move(info)), m_id(id) {}

    const CMonsterInfo* GetInfo() const { return m_info.get(); }
    int32_t             GetState() const { return m_state; }  // 0 unknown, 1 seen, 2 caught
    uint16_t            GetId() const { return m_id; }
    int16_t             GetValue() const { return m_value; }
    int32_t             GetMaxValue() const { return m_info ? m_info->GetMaxValue() : 65535; }
    void                SetState(int32_t state) {
                       if (state >= 0 && state <= 2) {
                           m_state = state;
        }
    }
    void SetValue(int16_t value) { m_value = value; }

private:
    std::unique_ptr<CMonsterInfo> m_info;
    uint16_t                      m_id;
    int32_t                       m_state = 0;
    int16_t                       m_value = -1;
};

class CMonsterBook {
public:
    static constexpr uint16_t MONSTERS = 23;

    const CMonsterInfo* GetMonsterInfo(uint16_t id) const;
    CMonsterBookEntry*  GetEntry(uint16_t id) const;
    // Kept only when the entry is there and the id is new.
    void AddEntry(uint16_t id, std::unique_ptr<CMonsterBookEntry> entry);
    void Clear() { m_entries.clear(); }
    int  GetCount() const { return static_cast<int>(m_entries.size()); }
    // `count` entries from position `start` in ascending id, fewer at the end; all of them when
    // either is negative.
    void GetEntries(std::vector<CMonsterBookEntry*>& out, int start, int count) const;
    // Reply 12310, read whole first: a short list changes nothing. The first list never
    // announces a monster; a later one does when a monster's value rises from below 0.
    bool OnMonsterList(CMsg& msg);
    void ShowNewMonsterNotice();

    bool IsFirstList() const { return m_firstList; }
    bool HasNewMonster() const { return m_newMonster; }

private:
    std::map<uint16_t, std::unique_ptr<CMonsterBookEntry>> m_entries;
    bool                                                   m_firstList  = true;
    bool                                                   m_newMonster = false;
};

// One row of the built-in monster table; the row's index + 1 is the monster id.
struct MonsterTableEntry {
    const char* name;  // UTF-8
    int32_t     petKind;
    float       factor;
    int32_t     grade;
};
const MonsterTableEntry* MonsterTableRow(uint16_t id);
