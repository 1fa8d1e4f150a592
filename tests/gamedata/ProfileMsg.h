/*
 * Builds the MSG_PLAYER_INFO message that tests hand to CPlayerInfoMgr. Profile writes the values
 * of a ProfileFields in message order, with fixed numbers between them for what the struct does
 * not offer, and ReceiveOwnProfile passes the result to OnMsg. Fields carry no names in the
 * message, so the order and width of the writes are the format: changing one shifts what a reader
 * finds after it.
 */
#pragma once

// The local player's profile (2001) as the server writes it, field by field: the player data's
// tests read it, and the screens' tests give their local player the record a server sends.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "MsgWriter.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"

struct PetSpec {
    int32_t     id;
    std::string name;
    int32_t     kind;
    uint8_t     isCurrent;
    uint8_t     level;
};

// The defaults describe a successful reply for a player with no family, pets, baby, team or
// extras, so a test sets just the parts it needs.
struct ProfileFields {
    int32_t                                  result     = 0;
    int32_t                                  playerId   = 4321;
    std::string                              nickname   = "Dancer";
    uint8_t                                  gender     = 1;
    std::string                              lover      = "Lover";
    int32_t                                  experience = 200;
    std::vector<int32_t>                     worn;
    std::string                              family;
    std::vector<PetSpec>                     pets;
    int32_t                                  babyId     = -1;
    int32_t                                  teamId     = 0;
    uint8_t                                  teamOrder  = 1;
    // Written only when teamId is not 0; -1 then leaves out the mate's name.
    int32_t                                  mateMarker = 5;
    std::vector<std::pair<int32_t, uint8_t>> extras;
    int32_t                                  puzzleCount = 0;
    uint8_t                                  titleByte   = 181;
    uint8_t                                  device      = 1;
};

inline MsgWriter Profile(const ProfileFields& p) {
    MsgWriter w(MSG_PLAYER_INFO);
    w.i32(p.result);
    // A failed result ends the message at once, with no player fields after it.
    if (p.result != 0) {
        return w;
    }
    w.i32(p.playerId).str(p.nickname);
    w.u8(p.gender).u8(3).str(p.lover).u8(2).str("Friend").i32(11).u8(p.device).i32(p.experience);
    w.i32(13).i32(14).i32(15).i32(16).u8(17).u8(18).i32(19).i32(20).i32(21).i32(22);
    w.i32(5000).i32(600).i16(24).i16(25).i32(26).u8(2).u8(3).i32(29);
    w.u8(30).i32(810001).i32(820001).i32(830001).i32(850001);
    w.i32(static_cast<int32_t>(p.worn.size()));
    for (const int32_t code : p.worn) {
        w.i32(code);
    }
    w.str(p.family);
    // The family block follows only a non-empty name, so the name itself tells the reader whether
    // to expect it.
    if (!p.family.empty()) {
        w.i32(777).i16(255).u8(9).i32(1234).u8(1).str("family text").u8(4);
    }
    w.i32(300).i32(41).i16(42).i32(43).i16(44);
    for (int16_t i = 0; i < 7; ++i) {
        w.i16(static_cast<int16_t>(50 + i));
    }
    // The pet count is one byte, while the worn and extras counts are four; more than 255 pets
    // would wrap it.
    w.i16(45).i32(46).u8(static_cast<uint8_t>(p.pets.size()));
    for (const PetSpec& pet : p.pets) {
        w.i32(pet.id).str(pet.name).i32(pet.kind).str("title").u8(pet.isCurrent).u8(pet.level);
        w.i32(1).i16(2).i16(3).i16(4).u8(2);
        // Thirteen codes, 600000 to 600012, differ so that a slot read out of place shows.
        for (int i = 0; i < 13; ++i) {
            w.i32(600000 + i);
        }
        w.u8(6).i32(8).i32(9);
    }
    w.i32(p.babyId);
    // -1 means no baby, and the block is left out. For the team below, the same role falls to 0.
    if (p.babyId != -1) {
        w.str("Baby").i32(1100001).u8(2).i16(3).u8(4).u8(5);
    }
    w.u8(7).u8(29).i32(30).u8(p.titleByte).i32(15).i32(18).i32(16).i32(17);
    w.i32(p.teamId);
    if (p.teamId != 0) {
        w.str("Team").i16(1).u8(p.teamOrder).i16(2).i16(3).i32(p.mateMarker);
        if (p.mateMarker != -1) {
            w.str("Mate");
        }
    }
    w.u8(2).u8(1).u8(3).u8(4).u8(5).i32(31).u8(32);
    w.i32(33).i32(static_cast<int32_t>(p.extras.size()));
    for (const auto& [value, kind] : p.extras) {
        w.i32(value).u8(kind);
    }
    w.i32(22).i32(p.puzzleCount);
    return w;
}

// The local record as a server's profile leaves it: `nickname` playing on `device`.
inline void ReceiveOwnProfile(CPlayerInfoMgr& players, const std::string& nickname,
                              uint8_t device) {
    // The other fields keep their defaults, so result is 0 and the full profile is written.
    ProfileFields fields;
    fields.nickname   = nickname;
    fields.device     = device;
    MsgWriter profile = Profile(fields);
    players.OnMsg(profile.Get());
}
