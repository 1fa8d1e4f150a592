# A part of the sample installation folder (content/BuildGame.cmake):
# the installation's sound effects under "SE\": a tone for every name the client plays. The
# tool is slow to start, so each group of tones is one run of it.
file(MAKE_DIRECTORY ${GAME}/SE)

# tones(NAME HZ MS ...): a tone of HZ for MS milliseconds under each NAME.
function(tones)
  set(args "")
  while(ARGN)
    list(POP_FRONT ARGN name hz ms)
    list(APPEND args ${hz} ${ms} ${GAME}/SE/${name}.wav)
  endwhile()
  run(${BANKBUILDER} tone ${args})
endfunction()

# tone_series(HZ STEP MS NAME...): a family of tones, each name a step above the one before it,
# so that no two sound alike.
function(tone_series hz step ms)
  set(args "")
  foreach(name ${ARGN})
    list(APPEND args ${hz} ${ms} ${GAME}/SE/${name}.wav)
    math(EXPR hz "${hz} + ${step}")
  endforeach()
  run(${BANKBUILDER} tone ${args})
endfunction()

# The chat-word voices of the room avatars: a short rising tone per word, lower for men.
tone_series(196 22 400 MAN_0 MAN_1 MAN_2 MAN_3 MAN_4 MAN_5 MAN_6)
tone_series(392 44 400 WOMAN_0 WOMAN_1 WOMAN_2 WOMAN_3 WOMAN_4 WOMAN_5 WOMAN_6)

# The interface's sound effects on the way from the login to a song: short tones, high for a
# click, lower for a panel that closes than for one that opens, longer for a mail and the start,
# low for a warning; in a move-up song, a bright one as the pet cheers and a dull one for a
# missed segment.
tones("SE_0001;1320;40" "SE_0004;990;60" "Interfacein;660;90" "Interfaceout;520;90"
      "Frameextrude;780;70" "Frameround;740;120" "Mail;1180;150" "Start;880;250"
      "VOICE_0003;440;300" "VOICE_0018;550;300" "Warning;330;300" "petgo;1046;120"
      "MoveUpMiss;262;200"
      # Lover mode: the song's end, the camera's shutter and the best couples' chime.
      "SE_0025;784;400" "SE_0018;1568;60" "SE_0019;1046;500"
      # The stages' ambience during a song: a long low hum, now and then, by scene.
      "SE_0030;196;900" "SE_0031;175;900" "SE_0033;165;900" "VOICE_0017;147;900")

# The worm game: a low tone for a worm that got through, a bright one for a caught worm, a
# click for a lane key and a long soft tone that loops while the game lasts.
tones("m-miss;220;250" "spring;1320;90" "blank;880;30" "music_1;523;2000")

# The rest of the effect table, a family of tones a group. The screens' other numbered effects:
# short clicks.
tone_series(700 23 70 SE_0002 SE_0003 SE_0005 SE_0006 SE_0007 SE_0008 SE_0009 SE_0010 SE_0011
            SE_0012 SE_0013 SE_0014 SE_0015 SE_0016 SE_0017 SE_0020 SE_0021 SE_0022 SE_0023
            SE_0024 SE_0026 SE_0027 SE_0028 SE_0029 SE_0032 SE_0034 SE_0035 SE_0036)
# The announcer's other calls (combo counts, the rounds' starts and ends): longer, in a voice's
# range.
tone_series(220 11 350 VOICE_0001 VOICE_0002 VOICE_0004 VOICE_0005 VOICE_0006 VOICE_0007
            VOICE_0008 VOICE_0009 VOICE_0010 VOICE_0011 VOICE_0012 VOICE_0013 VOICE_0014
            VOICE_0015 VOICE_0016 VOICE_0019 VOICE_0020 VOICE_0021 VOICE_0022 VOICE_0023
            VOICE_0024 VOICE_0025 VOICE_0026 VOICE_0027 VOICE_0028 VOICE_0029)
# The lucky draw's wheel and the show time of a song.
tone_series(880 40 150 bingo notbingo pullhove pulldown pullup fireworks rollspeedup roll
            rollspeeddown rollstop rollflash readygo_showtime showtimeenegy showtime
            showtimeactive showtimeboom electricity showtimewarning showtimeend countroll)
# The chat bells, lower for men.
tone_series(587 66 300 man_lingdang1 man_lingdang2 man_lingdang3)
tone_series(1175 66 300 woman_lingdang1 woman_lingdang2 woman_lingdang3)
# Items in a song: used, failed, caught, and each item's own.
tone_series(1000 30 120 useitem0 useitem1 useitem2 ItemUseFaild itemlogo zhan getitem0 getitem1
            getitem2 itemwarning item1 item2 item3 item4 item5 item6 item7 item8 item9 item10
            item11 item12 item13 item14 item15)
# The pets' voices and moods, and a pet that grows.
tone_series(600 17 200 cooky stage1 stage2 stage3 pet_mouse pet_wolf pet_cat pet_rabbite
            pet_palm pet_pand pet_pig pet_dog pet_monkey pet_yoximale pet_yoxifemale pet_lion
            pet_bwolf pet_mwolf pet_Liumangtu pet_hamster mu_yang gong_yang duck Petglad Petblue
            Petchange Petexplore gongzhu_1 gongzhu_2 gongzhu_3 maonv_1 maonv_2 maonv_3
            jinhua_texiao)
# The two dancing pets' actions.
tone_series(500 13 250 OTL-GIRL-3 OTL-MAONV-3 BAO-GIRL-3 BAO-GIRL-2 BAO-MAONV-3 BAO-MAONV-2
            BEISHANG-GIRL-3 BEISHANG-GIRL-1 BEISHANG-GIRL-2 BEISHANG-MAONV-3 BEISHANG-MAONV-1
            BEISHANG-MAONV-2 DAO-GIRL-3 DAO-GIRL-2 DAO-MAONV-3 DAO-MAONV-2 GAOXING-GIRL-3
            GAOXING-GIRL-1 GAOXING-GIRL-2 GAOXING-MAONV-3 GAOXING-MAONV-1 GAOXING-MAONV-2
            NU-GIRL-3 NU-GIRL-2 NU-MAONV-3 NU-MAONV-2 QIUAI-GIRL-3 QIUAI-GIRL-1 QIUAI-GIRL-2
            QIUAI-MAONV-3 QIUAI-MAONV-1 QIUAI-MAONV-2)
# The voice items' phrases, a man's then a woman's, and the flutes.
tone_series(277 37 450 man_dongganguangbo woman_dongganguangbo man_thankyou woman_thankyou
            man_cold woman_cold man_kanjianwolema woman_kanjianwolema)
tone_series(523 523 600 Flute_boy Flute_girl)
# The move-up song's grades, rising with the grade.
tone_series(659 110 120 MoveUpNotes MoveUpGood MoveUpPerfect MoveUpPerfectX2 MoveUpPerfectX4
            MoveUpLevelUp)
# The drum mode: low short beats and its logo.
tone_series(110 9 80 don0_1 don0_2 don0_3 don1_1 don1_2 don1_3 don2_1 don2_2 don2_3 don3_1
            don3_2 don3_3 don4_1 don4_2 don4_3 taigulogo)
# Judgements and calls of the other modes.
tone_series(700 45 100 effect_m effect_b effect_c effect_g effect_p1 effect_p2 effect_p3 effect_a
            ready comeon pUp pDown)
# The interface on the way through the lobby, rooms and the world: very short for a hover.
tone_series(1400 50 50 Buttonfloat Menufloat Run Bubble Announce RoomReady Avatarfloat pay Puton
            Communityplay Communityfamily Communitywedding Communityranking Communitycabin
            Cabinfloat Weddingpet)
# The world's events, prizes and red envelopes.
tone_series(740 35 180 ling_sheng ti_shi yin_zhang cai_dai fx1 huodongduijiang cow
            hongbao_chuxian2 hongbao_guanghuan1 hongbao_open3 jiangpinduihuan hongbaoshangsheng
            wuya)
# The bubble game, falling as the bubbles do, and the Indian dance's calls.
tone_series(1200 -60 100 bubble1 bubble2 bubble3 bubblefall bubbleattack india-one india-two)
# The colouring game: a dab, a long loop a level, and its end.
tones("fill_color;1100;60" "music_easy;392;2000" "music_normal;440;2000"
      "music_hard;494;2000" "fill_color_fail;247;300" "fill_color_succeed;1318;300")
# Dance certificates, the flower pots of the garden, photos and the shop's moments.
tone_series(520 31 160 tianwu-LOGO jingyantiao renzhengguocheng renzheng shengli shibai huapen1
            huapen2 huapen3 huapen4 huapen5 huapen6 takepictures UPGRATE REBATE horn)
# The garden pets' voices.
tone_series(330 19 220 luotuo pangxie xiaozhu fuguicao_red fuguicao_gold daxiang
            tubaobao_femeal tubaobao_meal quan panghou mao yang changhou xianren_green
            xianren_brown bianselong_yellow bianselong_red hema renzhe_red renzhe_green
            xiaobin_red xiaobin_silver laoban)
# Monster hunts, babies, the gift draw, alchemy, the company and the last additions.
tone_series(900 21 130 spring_my_life launch_atk atk_monster catch_success catch_failed
            qinmidu_up NewLeanChange SweetCall PrettyBaby_w NaughtyBaby_m lingquStart lingquStop
            lianjinchengong lianjinshibai lianjinguocheng jiangshi1 jiangshi2 jiangshi3 horn_zula
            qmhj nanguanan nanguanv Company Heart SellUp StockLow Update)
# The effects the table names as Ogg Vorbis.
foreach(effect "WingUP;1568" "Bangle;1397" "DRAWOK;1245" "LOVEBTN;1109" "PRIZEOK;988")
  list(GET effect 0 name)
  list(GET effect 1 hz)
  run(${MUSICPACK} tone 0.4 ${GAME}/SE/${name}.ogg ${hz})
endforeach()
