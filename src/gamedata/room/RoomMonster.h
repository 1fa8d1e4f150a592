#pragma once

// The monster a hunt room's song is danced against. The start of a hunt room names its kind and
// its life; the play state dresses it as a pet and counts that life down with the server's hits.

#include <memory>

#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/player/PlayerInfo.h"

struct RoomMonster {
    CAvatarInfo record;    // its pet record: the kind picks the model, the motions and the hair
    int32_t     life = 0;  // the full life it starts the song with
};

class CRoomMonsterHolder {
public:
    // A kind outside the monster book leaves the held monster as it was: a start whose monster
    // this client cannot dress still plays, against the last one it could.
    bool CreateMonster(int32_t kind, int32_t life) {
        if (!CMonsterHuntMgr::IsMonsterKind(kind)) {
            return false;
        }
        auto monster          = std::make_unique<RoomMonster>();
        monster->record.petId = kind;
        monster->record.kind  = kind;
        monster->record.level = 1;
        monster->record.stage = 1;  // grown: it plays its own kind's motions
        monster->record.state = 1;
        CMonsterHuntMgr::PrepareMonsterPet(&monster->record);
        monster->life = life;
        m_monster     = std::move(monster);
        m_kind        = kind;
        return true;
    }

    const RoomMonster* GetMonster() const { return m_monster.get(); }
    // The held monster's life, -1 without one.
    int32_t GetLife() const { return m_monster ? m_monster->life : -1; }
    int32_t GetKindValue() const { return m_kind; }

private:
    std::unique_ptr<RoomMonster> m_monster;
    int32_t                      m_kind = 0;
};
