/*
 * Starts the avatar's short motions and keeps the flags that tell which of them is running.
 * Emotes, poses and chat words must pass OneShotGuard, which ends the walk and claims oneShotBusy;
 * UpdateMotion watches the model's motion player and releases that flag once the motion has
 * stopped, after which the idle branch takes over. Typed words are looked up in fixed tables, and
 * the row found selects motion, voice and mount sound. Pet commands do not ask the guard: petBusy
 * alone holds them back.
 */
#include "avatar/RoomAvatar.h"

// What an avatar does besides walking: poses and emotes played once, the idle loop with its
// occasional random idle, the chat-word motions with their voices, the commands typed to a pet
// or mount, and the local player's bubble line, which the chat manager turns into requests.
// Words compare as GBK with only ASCII letters case-folded.

#include <cstdio>
#include <string>

#include "avatar/AvatarModel.h"
#include "avatar/Dancer_local.h"
#include "avatar/MotionLib.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"
#include "system/PackFile.h"
#include "system/SceneTime.h"

namespace {

// The index serves twice: PlayChatWordMotion uses it as the entry within the motion category, and
// PlayVoice as the number in the voice file's name.
struct ChatWord {
    std::string_view word;  // UTF-8
    int8_t           index;
};

// One line per index.
// clang-format off
constexpr ChatWord kMaleChatWords[] = {
    {"快点", 0}, {"hurry up", 0}, {"赶紧的", 0}, {"快快快", 0}, {"速度", 0}, {"赶紧", 0},
    {"准备", 0}, {"走", 0}, {"开", 0}, {"KKK", 0}, {"GO", 0}, {"READY", 0},
    {"哈哈", 1}, {"挖哈哈", 1}, {"嗬嗬", 1}, {"挖咔咔", 1},
    {"么么", 2},
    {"生气", 3}, {"怒了", 3}, {"发火", 3}, {"讨厌", 3}, {":(", 3}, {"欠扁", 3},
    {"HI", 4}, {"你好", 4}, {"hello", 4}, {"哈喽", 4}, {"嘿", 4}, {"嗨", 4},
    {"昏", 5}, {"ft", 5}, {"晕", 5}, {"服了", 5}, {"orz", 5}, {"倒", 5}, {"OTL", 5}, {"@ @", 5},
    {"再见", 6}, {"拜拜", 6}, {"88", 6}, {"bye", 6}, {"走了", 6},
    {"打", 7}, {"扁人", 7}, {"我打", 7}, {"踢", 7}, {"T", 7}, {"T人", 7}, {"飞", 7},
    {"拍砖", 7}, {"打PP", 7}, {"kick", 7}, {"874", 7},
};

// The indexes do not mean the same as in the male table: 再见 is 6 there and 5 here. Lookup, motion
// and voice therefore have to use the same gender.
constexpr ChatWord kFemaleChatWords[] = {
    {"呵呵", 0}, {"嘻嘻", 0}, {"嘿嘿", 0}, {":)", 0}, {"^_^", 0}, {"横横", 0}, {"西西", 0},
    {"袄袄", 0}, {"henhen", 0}, {"xixi", 0}, {"aoao", 0},
    {"哈哈", 1}, {"挖哈哈", 1}, {"嗬嗬", 1}, {"挖卡卡", 1}, {"活活", 1},
    {"么么", 2},
    {"生气", 3}, {"怒了", 3}, {"发火", 3}, {"讨厌", 3}, {":(", 3}, {"死开", 3}, {"去死", 3},
    {"滚", 3},
    {"HI", 4}, {"你好", 4}, {"hello", 4}, {"哈啰", 4}, {"好", 4},
    {"再见", 5}, {"拜拜", 5}, {"88", 5}, {"bye", 5}, {"北北", 5}, {"BEI", 5},
    {"难过", 6}, {"55", 6}, {"伤心", 6}, {"呜呜", 6}, {"死了", 6}, {"-_-||", 6}, {"|||", 6},
    {"55555", 6}, {"T_T", 6},
    {"打", 7}, {"扁人", 7}, {"我打", 7}, {"踢", 7}, {"T", 7}, {"T人", 7}, {"飞", 7},
    {"拍砖", 7}, {"打PP", 7}, {"kick", 7}, {"874", 7},
};

// clang-format on

constexpr uint8_t kNoCode = ROOM_AVATAR_NO_COMMAND;

// For kinds below 1000120 the code is itself the motion entry; LevelledPetAction translates it for
// kinds 1000137 to 1000142, and the remaining mounts go by the word instead.
struct PetCommand {
    std::string_view word;
    uint8_t          code;
};

// The order matters because the first matching row wins: 胜利 yields code 3 from its earlier row,
// not kNoCode. The words with only a kNoCode row are there so that FindPetCommand accepts them for
// mounts.
constexpr PetCommand kPetCommands[] = {
    {"问候", 0},       {"问好", 0},       {"招呼", 0},     {"走", 1},         {"走路", 1},
    {"行走", 1},       {"walk", 1},       {"跑", 2},       {"跑步", 2},       {"奔", 2},
    {"奔跑", 2},       {"飞奔", 2},       {"run", 2},      {"胜利", 3},       {"欢呼", 4},
    {"V", 5},          {"灰心", 6},       {"败了", 7},     {"失败", 8},       {"做动作", 9},
    {"做动作2", 10},   {"悲伤", 11},      {"再见", 12},    {"加油", 13},      {"求爱", 14},
    {"倒", 15},        {"OTL", 16},       {"抱", 0},       {"胜利", kNoCode}, {"失败", kNoCode},
    {"欢庆", kNoCode}, {"高兴", kNoCode}, {"怒", kNoCode},
};

// A word here must also stand in kPetCommands, spelled identically, because OnPetCommandWord
// compares the matched row of that table with this one byte for byte.
struct MountWord {
    std::string_view word;
    uint8_t          action;
    bool             rider;  // a pair action: the rider plays the same action with the mount
    int8_t           sound;  // mount sound kind, -1 none
};

constexpr MountWord kMountWords[] = {
    {"悲伤", 7, false, 2},  {"再见", 4, false, -1}, {"加油", 8, false, -1}, {"求爱", 3, false, 6},
    {"倒", 16, false, 3},   {"OTL", 10, false, 0},  {"高兴", 20, false, 4}, {"怒", 21, false, 5},
    {"胜利", 14, true, -1}, {"抱", 9, true, 1},     {"失败", 15, true, -1}, {"欢庆", 11, true, -1},
};

// Pet actions of the levelled pets 1000137-1000142, by command code.
uint8_t LevelledPetAction(uint8_t code) {
    // Neighbouring codes share an action, so 3, 4 and 5 all give 14. Codes 1 and 2 both give 2,
    // the action StartWalk loops for a walking pet, and a code above 10 falls to 0.
    switch (code) {
        case 0:
            return 20;
        case 1:
        case 2:
            return 2;
        case 3:
        case 4:
        case 5:
            return 14;
        case 6:
        case 7:
        case 8:
            return 15;
        case 9:
            return 19;
        case 10:
            return 9;
        default:
            return 0;
    }
}

// The first argument must already be GBK and lower-cased; only the table word is converted and
// folded here. That lets the callers fold the typed word once for a whole search.
bool SameWord(std::string_view typedLower, std::string_view utf8) {
    return typedLower == GbkToLower(Gbk(utf8));
}

}  // namespace

// Matches the whole word, not a part of a longer line, and returns -1 when the table of that
// gender lacks it.
int32_t CRoomAvatar::FindChatWord(std::string_view word, bool male) {
    const std::string lower = GbkToLower(word);
    for (const ChatWord& w : male ? std::span<const ChatWord>(kMaleChatWords)
                                  : std::span<const ChatWord>(kFemaleChatWords)) {
        if (SameWord(lower, w.word)) {
            return w.index;
        }
    }
    return -1;
}

// Leaves both outputs untouched when it returns false. The row index is returned beside the code
// because several rows share kNoCode and mounts have to tell them apart.
bool CRoomAvatar::FindPetCommand(std::string_view word, uint8_t* code, int32_t* index) {
    const std::string lower = GbkToLower(word);
    for (size_t i = 0; i < std::size(kPetCommands); ++i) {
        if (SameWord(lower, kPetCommands[i].word)) {
            *code  = kPetCommands[i].code;
            *index = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

// Without a motion player the answer is false, so a state that waits for its motion to end goes on
// waiting rather than ending at once.
bool CRoomAvatar::ModelMotionStopped() const {
    const CMotionPlayer* const p = DancerMotionPlayer(model);
    return p != nullptr && !p->IsPlaying();
}

// Plays one fixed entry, whereas PlayCategory draws a random one from the category. Does nothing
// until both the model and the motion library exist.
void CRoomAvatar::PlayCategoryEntry(int32_t category, uint32_t entry, bool male, int32_t loop,
                                    int32_t restart) {
    if (model != nullptr && g_pMotionLib != nullptr) {
        model->PlayMotion(g_pMotionLib->GetMotion(category, entry, male), loop, restart, 0, 0, -1,
                          -1);
    }
}

// Returning true has already changed the state: the walk is over and oneShotBusy is taken, so the
// caller should go on to start its action. A held motionLock refuses before anything is touched,
// while a refusal for one of the other reasons still drops the pending emoteRequested.
bool CRoomAvatar::OneShotGuard() {
    if (motionLock != 0) {
        return false;
    }
    emoteRequested = 0;
    if (oneShotBusy != 0 || interaction != 0 || couplePoseBusy != 0) {
        return false;
    }
    walkState   = 0;
    oneShotBusy = 1;
    return true;
}

void CRoomAvatar::PlayEmote(int32_t emote, uint8_t emoteGender) {
    if (!OneShotGuard()) {
        return;
    }
    const bool male    = emoteGender == 1;
    // Numbers from 26 up are shifted down by one, so emote 27 plays entry 26 and emotes 25 and 26
    // share entry 25.
    uint32_t   entry   = static_cast<uint32_t>(emote < 26 ? emote : emote - 1);
    int32_t    restart = 1;
    // Emote 34 borrows the body motion of emote 13 and differs from it in its particle effect.
    if (emote == 34) {
        entry = 13;
    }
    if (emote == 4 || emote == 13 || emote == 34) {
        restart = 0;
    }
    // Emote 19 has no body motion, only its sound and timed effect. A negative number must not get
    // this far either, since as an unsigned entry it would become huge.
    if (emote != 19 && emote >= 0) {
        PlayCategoryEntry(37, entry, male, 0, restart);
    }
    // Effects on emitter 1 that a timed effect then places.
    const auto effect = [this](int32_t number, int32_t timedKind) {
        // The emitter is shared by these emotes, so the effect left by the previous one is removed
        // before the new one is created.
        EmitterReset(emitters[1]);
        EmitterCreate(emitters[1], number, 2, 0, nullptr);
        // Kind 0 starts no timed effect; emote 34 passes it and starts a trail instead.
        if (timedKind != 0) {
            StartTimedEffect(timedKind);
        }
    };
    const uint32_t now = SceneNowMs();
    switch (emote) {
        case 3:
            RoomAvatarSound(emoteGender == 1 ? 191 : 192);
            break;
        case 4:
            StartHandTrail();
            break;
        case 5:
            RoomAvatarSound(emoteGender != 0 ? 269 : 270);
            break;
        case 13:
            EmitterCreate(emitters[1], 257, 2, 0, nullptr);
            EmitterCreate(emitters[1], 258, 2, 0, nullptr);
            StartTrail();
            actionStartTime = now;
            break;
        case 16:
            RoomAvatarSound(254);
            effect(197, 16);
            break;
        case 17:
            RoomAvatarSound(254);
            break;
        case 18:
            RoomAvatarSound(338);
            break;
        case 19:
            RoomAvatarSound(254);
            StartTimedEffect(19);
            break;
        case 20:
            RoomAvatarSound(254);
            effect(200, 20);
            break;
        case 21:
            effect(207, 21);
            break;
        case 22:
            effect(205, 22);
            break;
        case 23:
        case 24:
            RoomAvatarSound(339);
            break;
        case 25:
            RoomAvatarSound(341);
            break;
        case 26:
            RoomAvatarSound(342);
            break;
        case 27:
            effect(232, 27);
            break;
        case 34:
            effect(585, 0);
            StartTrail();
            actionStartTime = now;
            break;
        default:
            break;
    }
}

// Takes its motions from category 36 with the pose number as the entry; the guard and the later
// release of oneShotBusy work as for emotes.
void CRoomAvatar::PlayPose(uint8_t pose, uint8_t poseGender) {
    if (!OneShotGuard()) {
        return;
    }
    const bool male = poseGender == 1;
    // Pose 16 plays no body motion. Its effect is set at a point 40 units down the hand bone's
    // negative x axis, carried into the world by the bone's matrix, and without a hand bone it is
    // left unplaced here.
    if (pose == 16) {
        EmitterReset(emitters[1]);
        EmitterCreate(emitters[1], 237, 2, 0, nullptr);
        StartTimedEffect(216);
        if (handBone != nullptr) {
            const Vec3 at = Vec3TransformCoord({-40.0f, 0.0f, 0.0f}, handBone->world);
            EmitterPlace(emitters[1], at, {}, {10.0f, 10.0f, 10.0f});
        }
        return;
    }
    PlayCategoryEntry(36, pose, male, 0, 1);
    switch (pose) {
        case 3:
            RoomAvatarSound(male ? 189 : 190);
            break;
        case 7:
            RoomAvatarSound(male ? 187 : 188);
            break;
        case 10:
            RoomAvatarSound(male ? 183 : 184);
            break;
        case 11:
            RoomAvatarSound(male ? 185 : 186);
            break;
        default:
            break;
    }
}

// Icons 1 to 15 map to effects 129 to 143. Another number, such as 0, just removes the icon on
// show, because the reset comes before the range check.
void CRoomAvatar::ShowEmoteEffect(int32_t n) {
    EmitterReset(emitters[9]);
    emoteIconShown = n >= 1 && n <= 15 ? 1 : 0;
    if (emoteIconShown != 0) {
        EmitterCreate(emitters[9], 128 + n, 2, 0, nullptr);
    }
}

void CRoomAvatar::PlayChatWordMotion(std::string_view word) {
    const int32_t index = FindChatWord(word, gender == 1);
    // The lookup has to come before the guard: OneShotGuard ends the walk and marks the avatar
    // busy, which an ordinary word must not do.
    if (index < 0 || !OneShotGuard()) {
        return;
    }
    // Indexed by the figure, which must be 0 to 4 unless it is ROOM_AVATAR_NO_FIGURE. Figures 0
    // and 3 keep category 24, the one used without a figure, and the others use 25.
    static constexpr int16_t kChatWordFigure[5] = {24, 25, 25, 24, 25};
    const int32_t category = figure != ROOM_AVATAR_NO_FIGURE ? kChatWordFigure[figure] : 24;
    PlayCategoryEntry(category, static_cast<uint32_t>(index), gender == 1, 0, 1);
    PlayVoice(index, gender == 1);
}

void CRoomAvatar::PlayVoice(int32_t index, bool male) {
    if (index < 0 || index > 6 || !GetRoomAvatarHooks().playVoice) {
        return;  // index 7 has no voice
    }
    // The range check above keeps the number to one digit, so the longest name, SE\WOMAN_6.wav,
    // takes 14 characters and its terminator.
    char path[32];
    std::snprintf(path, sizeof(path), male ? "SE\\MAN_%d.wav" : "SE\\WOMAN_%d.wav", index);
    GetRoomAvatarHooks().playVoice(path);
}

void CRoomAvatar::ShowChatBubble(std::string_view text) {
    // The text is kept in the member even without a bubble object; OnChatLine clears that same
    // member.
    bubbleText.assign(text);
    if (bubble != nullptr) {
        bubble->Say(bubbleText);
    }
    RoomAvatarSound(236);
}

// Three families of carried pet take different paths. Kinds below 1000120 play a library motion by
// code, 1000137 to 1000142 play a translated action at the pet's stage, and other kinds from
// 1000122 up go through kMountWords. A command is ignored while petBusy is set, so commands do not
// queue.
void CRoomAvatar::OnPetCommandWord(std::string_view word) {
    const CAvatarInfo* const pet = player != nullptr ? player->GetCarriedPet() : nullptr;
    if (pet == nullptr || petBusy != 0) {
        return;
    }
    uint8_t code  = kNoCode;
    int32_t index = -1;
    if (!FindPetCommand(word, &code, &index)) {
        return;
    }
    const uint32_t kind = static_cast<uint32_t>(pet->kind);
    const bool     male = gender == 1;
    if (pet->kind < 1000120) {
        // These pets answer codes 0 to 10 only. The check precedes every state change, so a word
        // such as 悲伤, code 11, leaves a walk running.
        if (code > 10) {
            return;
        }
        emoteRequested = 0;
        walkState      = 0;
        if (petModel != nullptr && g_pMotionLib != nullptr) {
            petModel->PlayMotion(g_pMotionLib->GetKindMotion(7, kind, code), 0, 1, 0, 0, -1, -1);
        }
        petBusy   = 1;
        petMoving = 0;
        return;
    }
    emoteRequested = 0;
    walkState      = 0;
    oneShotBusy    = 1;
    if (pet->kind >= 1000137 && pet->kind <= 1000142) {
        if (petModel != nullptr) {
            // The pack stays current until this block ends, so the motion has to be requested
            // inside it.
            const CScopedPack pets("Datas\\petmotion.bin");
            petModel->PlayPetMotion(LevelledPetAction(code), kind, pet->stage, 0, 1, male);
        }
        petBusy   = 1;
        petMoving = 0;
        return;
    }
    if (pet->kind < 1000122) {
        return;
    }
    // Uses the table's own spelling rather than the typed text, which may differ in letter case
    // and is GBK; kMountWords can then be compared directly.
    const std::string_view matched = kPetCommands[index].word;
    for (const MountWord& m : kMountWords) {
        if (m.word != matched) {
            continue;
        }
        // Selected by hand rather than by a scope, because both the mount's and the rider's motion
        // are requested under it. An early exit added before ResetCurrentPack would leave this
        // pack current for later loads.
        SetCurrentPack("Datas\\petmotion.bin");
        if (petModel != nullptr) {
            petModel->PlayPetMotion(m.action, kind, pet->stage, 0, 1, male);
        }
        petMoving = 0;
        petBusy   = 1;
        if (m.sound >= 0 && GetRoomAvatarHooks().playMountSound) {
            GetRoomAvatarHooks().playMountSound(m.sound, pet->kind, pet->stage);
        }
        // For a pair action both models are set relative to one spot. The rider goes to the
        // avatar's position plus modelOffset, and the mount 30 units along negative x and 10 along
        // negative z of the rider's own axes, with the same rotation. Turning the offset by the
        // rider's rotation keeps the two aligned whichever way they face.
        if (m.rider) {
            modeFlags[ROOM_AVATAR_SEATED] = 0;
            if (model != nullptr) {
                const Vec3 seat = position + modelOffset;
                model->SetPosition(seat);
                if (petModel != nullptr) {
                    const Quat   turn = model->GetLocalRotation();
                    const Matrix r    = MatrixRotationQuaternion(turn);
                    petModel->SetPosition(seat + Vec3TransformCoord({-30.0f, 0.0f, -10.0f}, r));
                    petModel->SetRotation(turn);
                }
                model->PlayPetPlayMotion(m.action, kind, pet->stage, 0, 1, male);
            }
        }
        ResetCurrentPack();
        break;
    }
}

// The line also stays in bubbleText when there is no chat manager, since the missing manager fails
// the test first.
void CRoomAvatar::OnChatLine(const std::string& line) {
    if (g_pChatSysMgr != nullptr && g_pChatSysMgr->SendBubbleLine(line, *this)) {
        bubbleText.clear();  // a dance keyword is not shown
    }
}

// The branches form a priority order: lock, one-shot, interaction, then idling. Just one runs per
// call, so a one-shot that ends now reaches the idle branch on the next call at the earliest. The
// pet is updated whichever branch ran.
void CRoomAvatar::UpdateMotion() {
    // Done ahead of the branches because WalkCategory and IdleCategory test flag 0, together with
    // the seated flag, before the mode table.
    if (modeFlags[8] != 0 && modeFlags[1] != 0) {
        modeFlags[0] = 0;
    }
    if (motionLock != 0) {
        if (ModelMotionStopped()) {
            motionLock = 0;
        }
    } else if (oneShotBusy != 0) {
        if (ModelMotionStopped()) {
            oneShotBusy = 0;
            // A couple pose is released here along with the one-shot, and the held control is
            // switched back on; until then couplePoseBusy blocks new walks and one-shots.
            if (couplePoseBusy != 0) {
                couplePoseBusy = 0;
                if (GetRoomAvatarHooks().enableHeldControl) {
                    GetRoomAvatarHooks().enableHeldControl(true);
                }
            }
        }
    } else if (interaction != 0 || noLift != 0) {
        if (ModelMotionStopped()) {
            modeFlags[ROOM_AVATAR_SEATED] = 1;
            interaction                   = 0;
        }
    } else if (walkState == 0) {
        const uint32_t now = SceneNowMs();
        if (randomIdlePlaying != 0) {
            if (ModelMotionStopped()) {
                // The two categories differ only for a figure. Figure 1 with flag 10 set idles in
                // category 17 through IdleFigureCategory, where IdleCategory would give 29.
                const bool seatedLike =
                    modeFlags[0] != 0 || modeFlags[10] != 0 || modeFlags[11] != 0;
                PlayCategory(seatedLike ? IdleFigureCategory() : IdleCategory(), 1, 1);
                randomIdlePlaying = 0;
            }
        } else {
            // 0xFFFFFFFF marks a time that has not been set yet.
            if (randomIdleCheckTime == 0xFFFFFFFFu) {
                randomIdleCheckTime = now;
            }
            const CMotionPlayer* const p = DancerMotionPlayer(model);
            if (p != nullptr && p->IsAtEnd()) {
                randomIdleCheckTime = now;
                // The remainders 51 to 99 pass, 49 of the 100 possible. The random idle is started
                // without looping, so its player comes to a stop and the branch above can restore
                // the loop.
                if (CrtRand() % 100 > 50) {
                    randomIdlePlaying = 1;
                    PlayCategory(IdleCategory(), 0, 1);
                }
            }
        }
    }
    UpdatePetMotion();
}

void CRoomAvatar::PlayPetIdle() {
    if (ModelMotionStopped()) {
        // Set before the category is chosen: with flag 0 also set, it makes IdleCategory answer
        // 45.
        modeFlags[ROOM_AVATAR_SEATED] = 1;
        const int32_t saved           = figure;
        // IdleCategory reads the member, so the figure is hidden for the length of that call. With
        // figure 1 and flag 10 it then gives 46 instead of 29. The value must be restored before
        // anything else looks at the figure.
        figure                        = ROOM_AVATAR_NO_FIGURE;  // the mode's own idle
        const int32_t category        = IdleCategory();
        figure                        = saved;
        PlayCategory(category, 1, 1);
    }
    const CMotionPlayer* const p = DancerMotionPlayer(petModel);
    if (p != nullptr && !p->IsPlaying()) {
        PlayPetIdleMotion();
    }
}
