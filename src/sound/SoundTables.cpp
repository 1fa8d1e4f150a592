/*
 * Turns game numbers into sound files through fixed tables and a few mapping functions. Two steps
 * are kept apart: MapBgmKind, PetVoiceEffect and PetActionEffect turn a kind into an index, and
 * the Get functions turn an index into a name, or null outside the table. An index is a position
 * in its array, and code elsewhere uses these positions as plain numbers, so a name inserted in
 * the middle would shift the meaning of those after it. The functions keep no state; the random
 * choice comes from the caller's generator.
 */
#include "sound/SoundTables.h"

#include <array>

namespace {

// clang-format off
constexpr std::array<const char*, SOUND_EFFECT_COUNT> SOUND_EFFECT_FILES = {
    "SE\\SE_0001.wav",  // 0
    "SE\\SE_0002.wav",  // 1
    "SE\\SE_0003.wav",  // 2
    "SE\\SE_0004.wav",  // 3
    "SE\\SE_0005.wav",  // 4
    "SE\\SE_0006.wav",  // 5
    "SE\\SE_0007.wav",  // 6
    "SE\\SE_0008.wav",  // 7
    "SE\\SE_0009.wav",  // 8
    "SE\\SE_0010.wav",  // 9
    "SE\\SE_0011.wav",  // 10
    "SE\\SE_0012.wav",  // 11
    "SE\\SE_0013.wav",  // 12
    "SE\\SE_0014.wav",  // 13
    "SE\\SE_0015.wav",  // 14
    "SE\\VOICE_0001.wav",  // 15
    "SE\\SE_0016.wav",  // 16
    "SE\\SE_0017.wav",  // 17
    "SE\\SE_0018.wav",  // 18
    "SE\\SE_0019.wav",  // 19
    "SE\\SE_0020.wav",  // 20
    "SE\\SE_0021.wav",  // 21
    "SE\\SE_0022.wav",  // 22
    "SE\\SE_0023.wav",  // 23
    "SE\\SE_0024.wav",  // 24
    "SE\\SE_0025.wav",  // 25
    "SE\\SE_0026.wav",  // 26
    "SE\\SE_0027.wav",  // 27
    "SE\\SE_0028.wav",  // 28
    "SE\\SE_0029.wav",  // 29
    "SE\\SE_0030.wav",  // 30
    "SE\\SE_0031.wav",  // 31
    "SE\\SE_0032.wav",  // 32
    "SE\\SE_0033.wav",  // 33
    "SE\\SE_0034.wav",  // 34
    "SE\\SE_0035.wav",  // 35
    "SE\\SE_0036.wav",  // 36
    "SE\\VOICE_0002.wav",  // 37
    "SE\\VOICE_0003.wav",  // 38
    "SE\\VOICE_0004.wav",  // 39
    "SE\\VOICE_0005.wav",  // 40
    "SE\\VOICE_0006.wav",  // 41
    "SE\\VOICE_0007.wav",  // 42
    "SE\\VOICE_0008.wav",  // 43
    "SE\\VOICE_0009.wav",  // 44
    "SE\\VOICE_0010.wav",  // 45
    "SE\\VOICE_0011.wav",  // 46
    "SE\\VOICE_0012.wav",  // 47
    "SE\\VOICE_0013.wav",  // 48
    "SE\\VOICE_0014.wav",  // 49
    "SE\\VOICE_0015.wav",  // 50
    "SE\\VOICE_0016.wav",  // 51
    "SE\\VOICE_0017.wav",  // 52
    "SE\\VOICE_0018.wav",  // 53
    "SE\\VOICE_0019.wav",  // 54
    "SE\\VOICE_0020.wav",  // 55
    "SE\\VOICE_0021.wav",  // 56
    "SE\\VOICE_0022.wav",  // 57
    "SE\\VOICE_0023.wav",  // 58
    "SE\\VOICE_0024.wav",  // 59
    "SE\\VOICE_0025.wav",  // 60
    "SE\\VOICE_0026.wav",  // 61
    "SE\\VOICE_0027.wav",  // 62
    "SE\\VOICE_0028.wav",  // 63
    "SE\\VOICE_0029.wav",  // 64
    "SE\\bingo.wav",  // 65
    "SE\\notbingo.wav",  // 66
    "SE\\pullhove.wav",  // 67
    "SE\\pulldown.wav",  // 68
    "SE\\pullup.wav",  // 69
    "SE\\fireworks.wav",  // 70
    "SE\\rollspeedup.wav",  // 71
    "SE\\roll.wav",  // 72
    "SE\\rollspeeddown.wav",  // 73
    "SE\\rollstop.wav",  // 74
    "SE\\rollflash.wav",  // 75
    "SE\\readygo_showtime.wav",  // 76
    "SE\\showtimeenegy.wav",  // 77
    "SE\\showtime.wav",  // 78
    "SE\\showtimeactive.wav",  // 79
    "SE\\showtimeboom.wav",  // 80
    "SE\\electricity.wav",  // 81
    "SE\\showtimewarning.wav",  // 82
    "SE\\showtimeend.wav",  // 83
    "SE\\countroll.wav",  // 84
    "SE\\man_lingdang1.wav",  // 85
    "SE\\man_lingdang2.wav",  // 86
    "SE\\man_lingdang3.wav",  // 87
    "SE\\woman_lingdang1.wav",  // 88
    "SE\\woman_lingdang2.wav",  // 89
    "SE\\woman_lingdang3.wav",  // 90
    "SE\\useitem0.wav",  // 91
    "SE\\useitem1.wav",  // 92
    "SE\\useitem2.wav",  // 93
    "SE\\ItemUseFaild.wav",  // 94
    "SE\\itemlogo.wav",  // 95
    "SE\\zhan.wav",  // 96
    "SE\\getitem0.wav",  // 97
    "SE\\getitem1.wav",  // 98
    "SE\\getitem2.wav",  // 99
    "SE\\itemwarning.wav",  // 100
    "SE\\item1.wav",  // 101
    "SE\\item2.wav",  // 102
    "SE\\item3.wav",  // 103
    "SE\\item4.wav",  // 104
    "SE\\item5.wav",  // 105
    "SE\\item6.wav",  // 106
    "SE\\item7.wav",  // 107
    "SE\\item8.wav",  // 108
    "SE\\item9.wav",  // 109
    "SE\\item10.wav",  // 110
    "SE\\item11.wav",  // 111
    "SE\\item12.wav",  // 112
    "SE\\item13.wav",  // 113
    "SE\\item14.wav",  // 114
    "SE\\item15.wav",  // 115
    "SE\\petgo.wav",  // 116
    "SE\\cooky.wav",  // 117
    "SE\\stage1.wav",  // 118
    "SE\\stage2.wav",  // 119
    "SE\\stage3.wav",  // 120
    "SE\\pet_mouse.wav",  // 121
    "SE\\pet_wolf.wav",  // 122
    "SE\\pet_cat.wav",  // 123
    "SE\\pet_rabbite.wav",  // 124
    "SE\\pet_palm.wav",  // 125
    "SE\\pet_pand.wav",  // 126
    "SE\\pet_pig.wav",  // 127
    "SE\\pet_dog.wav",  // 128
    "SE\\pet_monkey.wav",  // 129
    "SE\\pet_yoximale.wav",  // 130
    "SE\\pet_yoxifemale.wav",  // 131
    "SE\\pet_lion.wav",  // 132
    "SE\\pet_bwolf.wav",  // 133
    "SE\\pet_mwolf.wav",  // 134
    "SE\\pet_Liumangtu.wav",  // 135
    "SE\\pet_hamster.wav",  // 136
    "SE\\mu_yang.wav",  // 137
    "SE\\gong_yang.wav",  // 138
    "SE\\duck.wav",  // 139
    "SE\\Petglad.wav",  // 140
    "SE\\Petblue.wav",  // 141
    "SE\\Petchange.wav",  // 142
    "SE\\Petexplore.wav",  // 143
    "SE\\gongzhu_1.wav",  // 144
    "SE\\gongzhu_2.wav",  // 145
    "SE\\gongzhu_3.wav",  // 146
    "SE\\maonv_1.wav",  // 147
    "SE\\maonv_2.wav",  // 148
    "SE\\maonv_3.wav",  // 149
    "SE\\jinhua_texiao.wav",  // 150
    "SE\\OTL-GIRL-3.wav",  // 151
    "SE\\OTL-MAONV-3.wav",  // 152
    "SE\\BAO-GIRL-3.wav",  // 153
    "SE\\BAO-GIRL-2.wav",  // 154
    "SE\\BAO-MAONV-3.wav",  // 155
    "SE\\BAO-MAONV-2.wav",  // 156
    "SE\\BEISHANG-GIRL-3.wav",  // 157
    "SE\\BEISHANG-GIRL-1.wav",  // 158
    "SE\\BEISHANG-GIRL-2.wav",  // 159
    "SE\\BEISHANG-MAONV-3.wav",  // 160
    "SE\\BEISHANG-MAONV-1.wav",  // 161
    "SE\\BEISHANG-MAONV-2.wav",  // 162
    "SE\\DAO-GIRL-3.wav",  // 163
    "SE\\DAO-GIRL-2.wav",  // 164
    "SE\\DAO-MAONV-3.wav",  // 165
    "SE\\DAO-MAONV-2.wav",  // 166
    "SE\\GAOXING-GIRL-3.wav",  // 167
    "SE\\GAOXING-GIRL-1.wav",  // 168
    "SE\\GAOXING-GIRL-2.wav",  // 169
    "SE\\GAOXING-MAONV-3.wav",  // 170
    "SE\\GAOXING-MAONV-1.wav",  // 171
    "SE\\GAOXING-MAONV-2.wav",  // 172
    "SE\\NU-GIRL-3.wav",  // 173
    "SE\\NU-GIRL-2.wav",  // 174
    "SE\\NU-MAONV-3.wav",  // 175
    "SE\\NU-MAONV-2.wav",  // 176
    "SE\\QIUAI-GIRL-3.wav",  // 177
    "SE\\QIUAI-GIRL-1.wav",  // 178
    "SE\\QIUAI-GIRL-2.wav",  // 179
    "SE\\QIUAI-MAONV-3.wav",  // 180
    "SE\\QIUAI-MAONV-1.wav",  // 181
    "SE\\QIUAI-MAONV-2.wav",  // 182
    "SE\\man_dongganguangbo.wav",  // 183
    "SE\\woman_dongganguangbo.wav",  // 184
    "SE\\man_thankyou.wav",  // 185
    "SE\\woman_thankyou.wav",  // 186
    "SE\\man_cold.wav",  // 187
    "SE\\woman_cold.wav",  // 188
    "SE\\man_kanjianwolema.wav",  // 189
    "SE\\woman_kanjianwolema.wav",  // 190
    "SE\\Flute_boy.wav",  // 191
    "SE\\Flute_girl.wav",  // 192
    "SE\\MoveUpNotes.wav",  // 193
    "SE\\MoveUpMiss.wav",  // 194
    "SE\\MoveUpGood.wav",  // 195
    "SE\\MoveUpPerfect.wav",  // 196
    "SE\\MoveUpPerfectX2.wav",  // 197
    "SE\\MoveUpPerfectX4.wav",  // 198
    "SE\\MoveUpLevelUp.wav",  // 199
    "SE\\don0_1.wav",  // 200
    "SE\\don0_2.wav",  // 201
    "SE\\don0_3.wav",  // 202
    "SE\\don1_1.wav",  // 203
    "SE\\don1_2.wav",  // 204
    "SE\\don1_3.wav",  // 205
    "SE\\don2_1.wav",  // 206
    "SE\\don2_2.wav",  // 207
    "SE\\don2_3.wav",  // 208
    "SE\\don3_1.wav",  // 209
    "SE\\don3_2.wav",  // 210
    "SE\\don3_3.wav",  // 211
    "SE\\don4_1.wav",  // 212
    "SE\\don4_2.wav",  // 213
    "SE\\don4_3.wav",  // 214
    "SE\\taigulogo.wav",  // 215
    "SE\\effect_m.wav",  // 216
    "SE\\effect_b.wav",  // 217
    "SE\\effect_c.wav",  // 218
    "SE\\effect_g.wav",  // 219
    "SE\\effect_p1.wav",  // 220
    "SE\\effect_p2.wav",  // 221
    "SE\\effect_p3.wav",  // 222
    "SE\\effect_a.wav",  // 223
    "SE\\ready.wav",  // 224
    "SE\\comeon.wav",  // 225
    "SE\\pUp.wav",  // 226
    "SE\\pDown.wav",  // 227
    "SE\\Buttonfloat.wav",  // 228
    "SE\\Menufloat.wav",  // 229
    "SE\\Interfaceout.wav",  // 230
    "SE\\Interfacein.wav",  // 231
    "SE\\Run.wav",  // 232
    "SE\\Frameround.wav",  // 233
    "SE\\Frameextrude.wav",  // 234
    "SE\\Warning.wav",  // 235
    "SE\\Bubble.wav",  // 236
    "SE\\Announce.wav",  // 237
    "SE\\Mail.wav",  // 238
    "SE\\Start.wav",  // 239
    "SE\\RoomReady.wav",  // 240
    "SE\\Avatarfloat.wav",  // 241
    "SE\\pay.wav",  // 242
    "SE\\Puton.wav",  // 243
    "SE\\Communityplay.wav",  // 244
    "SE\\Communityfamily.wav",  // 245
    "SE\\Communitywedding.wav",  // 246
    "SE\\Communityranking.wav",  // 247
    "SE\\Communitycabin.wav",  // 248
    "SE\\Cabinfloat.wav",  // 249
    "SE\\Weddingpet.wav",  // 250
    "SE\\ling_sheng.wav",  // 251
    "SE\\ti_shi.wav",  // 252
    "SE\\yin_zhang.wav",  // 253
    "SE\\cai_dai.wav",  // 254
    "SE\\fx1.wav",  // 255
    "SE\\huodongduijiang.wav",  // 256
    "SE\\cow.wav",  // 257
    "SE\\hongbao_chuxian2.wav",  // 258
    "SE\\hongbao_guanghuan1.wav",  // 259
    "SE\\hongbao_open3.wav",  // 260
    "SE\\jiangpinduihuan.wav",  // 261
    "SE\\hongbaoshangsheng.wav",  // 262
    "SE\\wuya.wav",  // 263
    "SE\\bubble1.wav",  // 264
    "SE\\bubble2.wav",  // 265
    "SE\\bubble3.wav",  // 266
    "SE\\bubblefall.wav",  // 267
    "SE\\bubbleattack.wav",  // 268
    "SE\\india-one.wav",  // 269
    "SE\\india-two.wav",  // 270
    "SE\\don0_1.wav",  // 271
    "SE\\m-miss.wav",  // 272
    "SE\\spring.wav",  // 273
    "SE\\music_1.wav",  // 274
    "SE\\blank.wav",  // 275
    "SE\\fill_color.wav",  // 276
    "SE\\music_easy.wav",  // 277
    "SE\\music_normal.wav",  // 278
    "SE\\music_hard.wav",  // 279
    "SE\\fill_color_fail.wav",  // 280
    "SE\\fill_color_succeed.wav",  // 281
    "SE\\tianwu-LOGO.wav",  // 282
    "SE\\jingyantiao.wav",  // 283
    "SE\\renzhengguocheng.wav",  // 284
    "SE\\renzheng.wav",  // 285
    "SE\\shengli.wav",  // 286
    "SE\\shibai.wav",  // 287
    "SE\\huapen1.wav",  // 288
    "SE\\huapen2.wav",  // 289
    "SE\\huapen3.wav",  // 290
    "SE\\huapen4.wav",  // 291
    "SE\\huapen5.wav",  // 292
    "SE\\huapen6.wav",  // 293
    "SE\\takepictures.wav",  // 294
    "SE\\UPGRATE.wav",  // 295
    "SE\\REBATE.wav",  // 296
    "SE\\horn.wav",  // 297
    "SE\\luotuo.wav",  // 298
    "SE\\pangxie.wav",  // 299
    "SE\\xiaozhu.wav",  // 300
    "SE\\fuguicao_red.wav",  // 301
    "SE\\fuguicao_gold.wav",  // 302
    "SE\\daxiang.wav",  // 303
    "SE\\tubaobao_femeal.wav",  // 304
    "SE\\tubaobao_meal.wav",  // 305
    "SE\\quan.wav",  // 306
    "SE\\panghou.wav",  // 307
    "SE\\mao.wav",  // 308
    "SE\\yang.wav",  // 309
    "SE\\changhou.wav",  // 310
    "SE\\xianren_green.wav",  // 311
    "SE\\xianren_brown.wav",  // 312
    "SE\\bianselong_yellow.wav",  // 313
    "SE\\bianselong_red.wav",  // 314
    "SE\\hema.wav",  // 315
    "SE\\renzhe_red.wav",  // 316
    "SE\\renzhe_green.wav",  // 317
    "SE\\xiaobin_red.wav",  // 318
    "SE\\xiaobin_silver.wav",  // 319
    "SE\\laoban.wav",  // 320
    "SE\\spring_my_life.wav",  // 321
    "SE\\launch_atk.wav",  // 322
    "SE\\atk_monster.wav",  // 323
    "SE\\catch_success.wav",  // 324
    "SE\\catch_failed.wav",  // 325
    "SE\\qinmidu_up.wav",  // 326
    "SE\\NewLeanChange.wav",  // 327
    "SE\\SweetCall.wav",  // 328
    "SE\\PrettyBaby_w.wav",  // 329
    "SE\\NaughtyBaby_m.wav",  // 330
    "SE\\lingquStart.wav",  // 331
    "SE\\lingquStop.wav",  // 332
    "SE\\lianjinchengong.wav",  // 333
    "SE\\lianjinshibai.wav",  // 334
    "SE\\lianjinguocheng.wav",  // 335
    "SE\\jiangshi1.wav",  // 336
    "SE\\jiangshi2.wav",  // 337
    "SE\\jiangshi3.wav",  // 338
    "SE\\horn_zula.wav",  // 339
    "SE\\qmhj.wav",  // 340
    "SE\\nanguanan.wav",  // 341
    "SE\\nanguanv.wav",  // 342
    "SE\\Company.wav",  // 343
    "SE\\Heart.wav",  // 344
    "SE\\SellUp.wav",  // 345
    "SE\\StockLow.wav",  // 346
    "SE\\Update.wav",  // 347
    "SE\\WingUP.ogg",  // 348
    "SE\\Bangle.ogg",  // 349
    "SE\\DRAWOK.ogg",  // 350
    "SE\\LOVEBTN.ogg",  // 351
    "SE\\PRIZEOK.ogg",  // 352
};

// Positions 0 to 11 are four lessons of three files each, so lesson 2 starts at 2 * 3 = 6 with
// BGM_TEACHING200.ogg. Positions 12, 13 and 14 are the ones MapBgmKind returns by number.
// BGM_TITLES is read with the same index, so both lists must keep the same order. Too many names
// would not compile, but too few would leave null pointers at the end.
constexpr std::array<const char*, BGM_TRACK_COUNT> BGM_FILES = {
    "BGM\\BGM_TEACHING000.ogg", "BGM\\BGM_TEACHING011.ogg", "BGM\\BGM_TEACHING010.ogg",
    "BGM\\BGM_TEACHING100.ogg", "BGM\\BGM_TEACHING111.ogg", "BGM\\BGM_TEACHING110.ogg",
    "BGM\\BGM_TEACHING200.ogg", "BGM\\BGM_TEACHING211.ogg", "BGM\\BGM_TEACHING210.ogg",
    "BGM\\BGM_TEACHING300.ogg", "BGM\\BGM_TEACHING311.ogg", "BGM\\BGM_TEACHING310.ogg",
    "BGM\\BMG_000.ogg",         "BGM\\BMG_001.ogg",         "BGM\\BMG_Company.ogg",
    "BGM\\BMG_002.ogg",         "BGM\\BMG_003.ogg",         "BGM\\BMG_004.ogg",
    "BGM\\BMG_005.ogg",         "BGM\\BMG_006.ogg",
};

// What the screens' music banners name: every track has a title, the lessons' cues too (a
// screen whose music is switched off still names the player's first track).
constexpr std::array<const char*, BGM_TRACK_COUNT> BGM_TITLES = {
    "Marivo Band - First Steps",      "Marivo Band - First Steps (Well Done)",
    "Marivo Band - First Steps (Once More)",
    "Marivo Band - On the Beat",      "Marivo Band - On the Beat (Well Done)",
    "Marivo Band - On the Beat (Once More)",
    "Marivo Band - Double Time",      "Marivo Band - Double Time (Well Done)",
    "Marivo Band - Double Time (Once More)",
    "Marivo Band - Full Routine",     "Marivo Band - Full Routine (Well Done)",
    "Marivo Band - Full Routine (Once More)",
    "Marivo Band - Welcome Home",
    "Marivo Band - Match Point",
    "Marivo Band - In Good Company",
    "Marivo Band - Morning Steps",
    "Neon Avenue - Spin the Floor",
    "Luna Park - Sweet Rotation",
    "The Stage Lights - Heartbeat Parade",
    "Echo Garden - Last Dance Tonight",
};
// clang-format on

}  // namespace

// Null is the table's way of saying that an index is not an effect, and PlaySE, PlayLoopSE and
// PlayAmbientSE test for it before they play. Index 0 gives SE_0001.wav and index -1 gives null.
// The pointer refers to a string literal, so it stays valid for the whole run and must not be
// freed. Two indexes may share a file, as 200 and 271 do.
const char* GetSoundEffectFile(int index) {
    return index >= 0 && index < SOUND_EFFECT_COUNT ? SOUND_EFFECT_FILES[index] : nullptr;
}

// Takes a track index, not a music kind: a kind has to go through MapBgmKind first. Kind 1, for
// example, becomes track 13 and then BMG_001.ogg, while passing 1 straight in would give the
// lesson file BGM_TEACHING011.ogg.
const char* GetBgmFile(int index) {
    return index >= 0 && index < BGM_TRACK_COUNT ? BGM_FILES[index] : nullptr;
}

// Uses the same range test as GetBgmFile, so an index that has a file entry also has a title
// entry, and one outside the table gives null for both.
const char* GetBgmTitle(int index) {
    return index >= 0 && index < BGM_TRACK_COUNT ? BGM_TITLES[index] : nullptr;
}

// Kinds fall into three groups: a few fixed ones, those from 100 up that name a track directly,
// and the rest, which get a random track. The order of the tests matters, because the last line
// takes whatever the earlier ones let through. The result is nullopt only for a direct kind past
// the end of the table.
std::optional<int> MapBgmKind(int32_t kind, const std::function<uint32_t()>& draw) {
    // Each negative kind gives the same track, BMG_000.ogg, without using up a random number.
    if (kind < 0) {
        return 12;
    }
    if (kind == 1) {
        return 13;
    }
    // Here the kind happens to equal its track number, BMG_Company.ogg. That does not hold for its
    // neighbours: kind 13 goes on to the random choice and does not give track 13.
    if (kind == 14) {
        return 14;
    }
    if (kind >= 100) {
        // The offset of 100 keeps direct track numbers clear of the small kinds. Kind 100 gives
        // track 0, kind 112 gives track 12 and kind 119 gives track 19, the last name listed.
        if (kind - 100 >= BGM_TRACK_COUNT) {
            return std::nullopt;
        }
        return kind - 100;
    }
    // Reached by kind 0 and by the other kinds below 100 that have no fixed track. The remainder
    // is taken while the draw is still unsigned, so a draw above the int range cannot turn into a
    // negative track. This is the one place where draw is called, so it must hold a callable
    // function by then.
    return BGM_RANDOM_FIRST + static_cast<int>(draw() % BGM_RANDOM_COUNT);
}

// Finds the voice of a pet as an index into the effect table. Single kinds are listed in the
// switch; two runs of consecutive kinds are worked out by offset below it. The variant matters for
// 1000122 and 1000123 alone.
int PetVoiceEffect(int32_t petKind, int32_t variant) {
    switch (petKind) {
        case 1000000:
            return 121;
        case 1000001:
            return 123;
        case 1000002:
            return 125;
        case 1000003:
            return 128;
        case 1000004:
            return 122;
        case 1000005:
            return 129;
        case 1000006:
            return 126;
        case 1000007:
            return 127;
        // These three kinds share one voice, pet_rabbite.wav.
        case 1000008:
        case 1000200:
        case 1000201:
            return 124;
        case 1000122:
            // Variants 1, 2 and 3 give 147, 148 and 149, the files maonv_1.wav to maonv_3.wav.
            // Another variant is returned unchanged as the index, so 0 gives effect 0.
            return variant >= 1 && variant <= 3 ? 146 + variant : variant;
        case 1000123:
            // The same scheme three places earlier: variants 1 to 3 give 144 to 146, the gongzhu
            // files.
            return variant >= 1 && variant <= 3 ? 143 + variant : variant;
        default:
            break;
    }
    // Ten kinds in a row match ten effects in a row: 1000009 gives 130, pet_yoximale.wav, and
    // 1000018 gives 139, duck.wav. Moving one of these table entries would give some of these pets
    // the wrong voice.
    if (petKind >= 1000009 && petKind <= 1000018) {
        return 130 + (petKind - 1000009);
    }
    // Another run, of 23 kinds: 1000145 gives 298, luotuo.wav, and 1000167 gives 298 + 22 = 320,
    // laoban.wav. Extending the range needs matching files straight after 320 in the table, where
    // other effects stand now.
    if (petKind >= 1000145 && petKind <= 1000167) {
        return 298 + (petKind - 1000145);
    }
    // A kind that is not listed gets index 0, which is a real entry, SE_0001.wav, and not a mark
    // for silence.
    return 0;
}

// Picks an effect from the action, the kind and the variant. Only 1000122 and 1000123 have such
// sounds; for another kind nullopt tells PlayPetActionSE to play nothing. For these two the result
// always holds a value.
std::optional<int> PetActionEffect(int32_t action, int32_t petKind, int32_t variant) {
    if (petKind != 1000122 && petKind != 1000123) {
        return std::nullopt;
    }
    const bool    maonv = petKind == 1000122;
    // Just the low eight bits count from here on: a variant of 257 is treated as 1, and -1 becomes
    // 255. It also keeps the value from being negative when it is used as an index below.
    const uint8_t v     = static_cast<uint8_t>(variant);  // compared as a byte
    // Per action, the effects of variants 1, 2 and 3 (0 where the action has none).
    struct SRow {
        int maonv[3];
        int girl[3];
    };
    // The row number is the action, so row 0 must stay in place to keep action 1 at index 1, even
    // though action 0 is answered before the table is read. Numbers within a row are not
    // ascending, because the effect table lists the file ending in 3 before those ending in 1 and
    // 2.
    static constexpr SRow ROWS[] = {
        {{152, 152, 152}, {151, 151, 151}},  // 0: the same for every variant
        {{0, 156, 155}, {0, 154, 153}},     {{161, 162, 160}, {158, 159, 157}},
        {{0, 166, 165}, {0, 164, 163}},     {{171, 172, 170}, {168, 169, 167}},
        {{0, 176, 175}, {0, 174, 173}},     {{181, 182, 180}, {178, 179, 177}},
    };
    // Action 0 has one file for each of the two kinds, so the variant is not looked at, not even
    // when it is outside 1 to 3.
    if (action == 0) {
        return maonv ? 152 : 151;
    }
    // Both limits protect the array reads below: the action must have a row, and v - 1 must be 0,
    // 1 or 2.
    if (action >= 1 && action <= 6 && v >= 1 && v <= 3) {
        const SRow& row    = ROWS[action];
        // For action 2, kind 1000122 and variant 3, this reads ROWS[2].maonv[2], which is 160,
        // BEISHANG-MAONV-3.wav. For action 6, kind 1000123 and variant 2, it reads
        // ROWS[6].girl[1], which is 179, QIUAI-GIRL-2.wav.
        const int   effect = maonv ? row.maonv[v - 1] : row.girl[v - 1];
        // A 0 in the table marks a missing file and is not returned as an effect. Actions 1, 3 and
        // 5 have it for variant 1.
        if (effect != 0) {
            return effect;
        }
    }
    // Reached by an action outside 0 to 6, a variant outside 1 to 3, or a 0 in the table. The
    // variant byte itself is then the index: action 1 with variant 1 gives effect 1.
    return v;
}
