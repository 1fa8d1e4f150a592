#pragma once

// The one table of message ids, shared by the client and the test server: the client uses the
// constants (MSG_PLAYER_INFO), the test server hands the same table to its scripts as the Lua
// table MSG (MSG.PLAYER_INFO). Add an id here, once, where its work adds it.

#include <cstdint>

// X(name, id): the constant is MSG_<name>. Kept out of clang-format, which would re-align the
// whole table for every id added.
// clang-format off
#define MRV_MESSAGE_IDS(X)                                                                        \
    X(PLAYER_INFO_REQUEST, 2000) /* no fields: asks for the local player's profile */             \
    X(PLAYER_INFO, 2001)         /* the local player's profile */                                 \
    X(CHANNEL_USERS, 2011)                                                                        \
    X(FRIEND_LIST, 2032)                                                                          \
    X(FRIEND_ADDED, 2034)                                                                         \
    X(FRIEND_REMOVED, 2036)                                                                       \
    X(BLACKLIST, 2060)                                                                            \
    X(BLACKLIST_ADDED, 2062)                                                                      \
    X(BLACKLIST_REMOVED, 2064)                                                                    \
    X(FRIEND_ADD, 2033)         /* str name, at most 19 bytes */                                  \
    X(FRIEND_ADDED_BY, 2047)    /* str: a player who added the local player */                    \
    X(ROOM_INVITE_SEND, 2057)   /* str name, at most 16 bytes */                                  \
    X(ROOM_INVITE_RESULT, 2119) /* i32: -1 level below 10, -2 too little G money */               \
    X(BLACKLIST_ADD, 2061)      /* str name */                                                    \
    X(ROOM_INFO_REQUEST, 2084)  /* u8 room */                                                     \
    X(ROOM_INFO, 2085)                                                                            \
    X(ROOM_ITEM_USE, 3044)          /* str target, u32 item code */                               \
    X(CATALOGUE_OTHER, 5001)        /* reaches the catalogue, which ignores it */                 \
    X(CATALOGUE_SETS_REQUEST, 5010) /* int32 set page */                                          \
    X(CATALOGUE_SETS, 5011)                                                                       \
    X(CATALOGUE_STAMP_CHECK, 5012) /* int32 the cached catalogue's stamp */                       \
    X(CATALOGUE_STAMP, 5013)                                                                      \
    X(CATALOGUE_PAGE_REQUEST, 5014) /* int32 cursor: the last record id, 0 first */               \
    X(CATALOGUE_PAGE, 5015)                                                                       \
    X(CERTIFICATE_REQUEST, 6518)                                                                  \
    X(CERTIFICATE_NAMES, 6520)                                                                    \
    X(ITEM_LIST_NEXT, 7000) /* int32 the code of the last item read */                            \
    X(ITEM_LIST, 7001)                                                                            \
    X(ITEM_LIST_APPEND, 7018)                                                                     \
    X(FAMILY_BY_NAME, 7545)                                                                       \
    X(FAMILY_MEMBERS, 7549)                                                                       \
    X(FAMILY_SEARCH, 7527) /* str name, at most 12 bytes */                                       \
    X(FAMILY_SEARCH_RESULT, 7528)                                                                 \
    X(FAMILY_POPULARITY_RANKING_REQUEST, 7535)                                                    \
    X(FAMILY_POPULARITY_RANKING, 7536)                                                            \
    X(FAMILY_HONOUR_RANKING_REQUEST, 7537)                                                        \
    X(FAMILY_HONOUR_RANKING, 7538)                                                                \
    X(FAMILY_TOP_REQUEST, 7539)                                                                   \
    X(FAMILY_TOP, 7540)                                                                           \
    X(FAMILY_DETAILS, 7546) /* i32 result; 0: the family */                                       \
    X(FAMILY_APPLICANTS_REQUEST, 7547) /* i32 family id */                                        \
    X(FAMILY_APPLICANTS, 7548)                                                                    \
    X(FAMILY_INFO_SAVE, 7551) /* u8 open, str introduction, str slogan */                         \
    X(FAMILY_ROOM_PLAYERS, 7586)                                                                  \
    X(FAMILY_CREATE_OPEN, 7500) /* no fields: may the player found a family */                    \
    X(FAMILY_CREATE_OPEN_ACK, 7501) /* i32 result */                                              \
    X(FAMILY_CREATE, 7502) /* str name, str slogan, str intro, u16 emblem */                      \
    X(FAMILY_CREATE_ACK, 7503) /* i32 result */                                                   \
    X(FAMILY_LEAVE, 7506) /* no fields; guarded for a chief */                                    \
    X(FAMILY_LEAVE_ACK, 7507) /* i32 result */                                                    \
    X(FAMILY_APPLY, 7510) /* str family name */                                                   \
    X(FAMILY_APPLY_ACK, 7511) /* i32 result */                                                    \
    X(FAMILY_EXPEL, 7512) /* str member */                                                        \
    X(FAMILY_EXPEL_ACK, 7513) /* i32 result; 0: str member */                                     \
    X(FAMILY_DECIDE, 7514) /* u16 1, u8 approve, str applicant */                                 \
    X(FAMILY_DECIDE_ACK, 7515) /* i32 result; >= 0: u8 decision */                                \
    X(FAMILY_NAME_CHECK, 7525) /* str filtered name */                                            \
    X(FAMILY_NAME_CHECK_ACK, 7526) /* i32 result */                                               \
    X(FAMILY_WITHDRAW, 7531) /* no fields */                                                      \
    X(FAMILY_WITHDRAW_ACK, 7532) /* i32 result */                                                 \
    X(FAMILY_ROOM_ENTER, 7541) /* i32 family id */                                                \
    X(FAMILY_ROOM_ENTER_ACK, 7542) /* i32 result */                                               \
    X(FAMILY_INFO_SAVE_ACK, 7552) /* i32 result */                                                \
    X(FAMILY_ADMIN_APPOINT, 7563) /* u8 appoint, str member */                                    \
    X(FAMILY_ADMIN_APPOINT_ACK, 7564) /* i32 result */                                            \
    X(FAMILY_VICE_APPOINT, 7565) /* u8 appoint, str member */                                     \
    X(FAMILY_VICE_APPOINT_ACK, 7566) /* i32 result */                                             \
    X(FAMILY_TITLE, 7567) /* str member, str title */                                             \
    X(FAMILY_TITLE_ACK, 7568) /* i32 result; 0: str title */                                      \
    X(FAMILY_CHIEF_HANDOVER, 7569) /* str member; guarded */                                      \
    X(FAMILY_CHIEF_HANDOVER_ACK, 7570) /* i32 result */                                           \
    X(FAMILY_SHOP_BUY, 7595) /* i32 item, u8 payer; guarded */                                    \
    X(FAMILY_SHOP_BUY_ACK, 7596) /* i32 result; 0: i32 item */                                    \
    X(OWN_PET_CHANGED, 11011) /* the player manager lets it pass */                               \
    X(MISSION_STATES, 12103)                                                                      \
    X(MISSION_DONE, 12110)                                                                        \
    X(HOUSE_TASKS, 13032)                                                                         \
    X(HOUSE_TASK_STATES, 13034)                                                                   \
    X(HOUSE_TASK_DONE, 13060)                                                                     \
    X(HOUSE_TASK_DONE_B, 13061)                                                                   \
    X(ROOM_FURNITURE_SIT, 4123)  /* i32 1 sofa, 0 bed */                                          \
    X(BABY_STATUS, 11507)        /* u16 experience, u8 stamina, u8 charm, u8 tired */             \
    X(SEAT_BABY_STATUS, 3061)    /* u8 seat, u8 stamina, u8 charm */                              \
    X(SEAT_FAIRY_STATE, 56017)   /* u8 seat, u8 fairy state */                                    \
    X(ROOM_RING_SEED, 3051)      /* i32 result; 0: i32 ring seed */                               \
    X(ROOM_GIFT_PACK_FLAG, 3064) /* i32 gift-pack drop allowed */                                 \
    X(SEAT_SUIT, 3055)           /* u8 seat, i32 suit */                                          \
    X(SEAT_BABY, 3062)           /* u8 seat, i32 baby; not -1: str, i32, u8, u16, u8, u8 */       \
    X(SEAT_PET_MOOD, 3033)       /* u8 seat, u16 mood, u16 fullness */                            \
    X(PET_COMMAND_WORD, 3048)    /* str nickname, i32, u8 word index */                           \
    X(SEAT_SPECIAL_FLAGS, 4099)  /* 16 x {u8 marker, u8 flag 0, u8 flag 6} */                     \
    X(OWN_TITLE, 4093)           /* u8 result; 0: u8 title */                                     \
    X(BADGE_REQUEST, 14000)      /* a nickname: asks for that player's badges */                  \
    X(BADGE_LIST, 14001)                                                                          \
    X(WORN_BADGES, 14004)                                                                         \
    X(CONSTELLATION_MARK, 56016)                                                                  \
    X(STAR_LIST_REQUEST, 63003)                                                                   \
    X(STAR_LIST, 63004)                                                                           \
    X(STAR_DRESS_REQUEST, 63005)                                                                  \
    X(STAR_DRESS, 63006)           /* i32 result; 0: i32 x 8, i32 n, n x {str, i32 x 4} */        \
    X(STAR_WEAR_ITEM, 63013)       /* str star name, i32 item code, i32 kind */                   \
    X(STAR_WEAR_ITEM_RESULT, 63014) /* i32 result */                                              \
    X(STAR_TAKE_OFF_ITEM, 63015)   /* str star name, i32 item code, i32 kind */                   \
    X(STAR_TAKE_OFF_ITEM_RESULT, 63016) /* i32 result */                                          \
    X(STAR_ITEM_BUY, 63019)        /* str star name, i32 goods number */                          \
    X(STAR_ITEM_BUY_RESULT, 63020) /* i32 result; 0: str, i32 x 4 */                              \
    X(CHANNEL_LIST, 1003)                                                                         \
    X(CHAT_LOBBY, 2012) /* a channel line in the match lobby and the hall */                      \
    X(CHAT_LINE, 2013)                                                                            \
    X(WHISPER, 2017)                                                                              \
    X(WHISPER_ECHO, 2018)                                                                         \
    X(WHISPER_LINE, 2019)                                                                         \
    X(SMALL_LOUDSPEAKER, 2045)                                                                    \
    X(SMALL_LOUDSPEAKER_LINE, 2046)                                                               \
    X(CHAT_TIP, 2049)                                                                             \
    X(BIG_LOUDSPEAKER, 2052)                                                                      \
    X(BIG_LOUDSPEAKER_LINE, 2053)                                                                 \
    X(REPLAY_NOTES_REQUEST, 2069)  /* u8 n, n u32 music id + 0x00FFFFFF */                        \
    X(REPLAY_NOTES, 2070)          /* i32 result, u8, 84 + 84 note-setting bytes */               \
    X(SERVER_CONFIG_REQUEST, 2071) /* tag and version of the stored configuration */              \
    X(SERVER_CONFIG_CHUNK, 2072)                                                                  \
    X(JUDGE_SCRIPT_REQUEST, 2102)                                                                 \
    X(JUDGE_SCRIPT_CHUNK, 2103)                                                                   \
    X(LOUDSPEAKER_DIALOG, 2151)                                                                   \
    X(BANNER_OPENED, 2153)                                                                        \
    X(SECURITY_PASSWORD, 2155)                                                                    \
    X(SECURITY_PASSWORD_RESULT, 2156)                                                             \
    X(SECURITY_PASSWORD_ON_OFF, 2157)                                                             \
    X(CHAT_ROOM, 3011)                                                                            \
    X(CHAT_ROOM_LINE, 3012)                                                                       \
    X(INTERACTION, 3034)                                                                          \
    X(MONKEY_EXPRESSION, 3038)                                                                    \
    X(PROP_ACTION, 3040)                                                                          \
    X(ZAZAR_ERADU_EXPRESSION, 3053)                                                               \
    X(KEY_PRESS_COUNT, 4076)                                                                      \
    X(KX_JUDGEMENT, 4080)          /* 26 bytes: seat, finish flags, power, level, grade */        \
    X(KX_JUDGEMENT_ECHO, 4081)     /* 26 bytes: 4080 with the awarded score */                    \
    X(KX_GAME_RESULT, 4083)        /* u32 n, n player entries, u8 flag */                         \
    X(KX_CRAZY_MOVE, 4084)         /* u32 gauge: the crazy gauge cashed in */                     \
    X(KX_SCORE_BONUS, 4085)        /* u8 n, n {u8 seat, i32 value, u8 action, u8 face} */         \
    X(KX_JUDGEMENT_SKIPPED, 4086)  /* no fields: the judgement after a miss */                    \
    X(KX_PET_JUDGEMENT, 4094)      /* 12 bytes: seat, number, level - 3, grade, ... */            \
    X(KX_PET_JUDGEMENT_ECHO, 4095) /* 16 bytes: 4094 with the awarded score */                    \
    X(KX_PET_SKIPPED, 4096)        /* u8 seat: the pet's judgement after a miss */                \
    X(FAMILY_CHAT, 7529)                                                                          \
    X(FAMILY_CHAT_LINE, 7530)                                                                     \
    X(FAMILY_ROOM_CHAT, 7583)                                                                     \
    X(FAMILY_ROOM_CHAT_LINE, 7584)                                                                \
    X(FAMILY_ROOM_CLOCK_REQUEST, 2104)                                                            \
    X(FAMILY_ROOM_CLOCK, 2105) /* str text */                                                     \
    X(FAMILY_ANNOUNCEMENT_SAVE, 7533) /* str text */                                              \
    X(FAMILY_ANNOUNCEMENT_SAVED, 7534) /* i32 result */                                           \
    X(FAMILY_ROOM_LEAVE, 7543) /* i32 family id */                                                \
    X(FAMILY_CHECKIN_LIST_REQUEST, 7553) /* i32 family id */                                      \
    X(FAMILY_CHECKIN_LIST, 7554)                                                                  \
    X(FAMILY_CHECKIN, 7555)                                                                       \
    X(FAMILY_CHECKIN_ACK, 7556) /* i32 result; 0: str today */                                    \
    X(FAMILY_DONATIONS_REQUEST, 7557) /* i32 family id */                                         \
    X(FAMILY_DONATIONS, 7558)                                                                     \
    X(FAMILY_PURCHASES_REQUEST, 7559) /* i32 family id */                                         \
    X(FAMILY_PURCHASES, 7560)                                                                     \
    X(FAMILY_DONATE, 7561) /* i32 family id, i32 amount; guarded */                               \
    X(FAMILY_DONATE_ACK, 7562) /* i32 result; 0: i32 money */                                     \
    X(FAMILY_BOARD_POST, 7571) /* str title, str text */                                          \
    X(FAMILY_BOARD_POSTED, 7572) /* i32 result */                                                 \
    X(FAMILY_BOARD_PIN, 7575) /* i32 id, i32 1 pin | 0 unpin */                                   \
    X(FAMILY_BOARD_PINNED, 7576) /* i32 result */                                                 \
    X(FAMILY_BOARD_DELETE, 7577) /* i32 id */                                                     \
    X(FAMILY_BOARD_DELETED, 7578) /* i32 result */                                                \
    X(FAMILY_BOARD_LIST_REQUEST, 7579)                                                            \
    X(FAMILY_BOARD_LIST, 7580)                                                                    \
    X(FAMILY_BOARD_READ, 7581) /* i32 id */                                                       \
    X(FAMILY_BOARD_TEXT, 7582) /* i32 result; 0: str text */                                      \
    X(FAMILY_ROOM_PLAYERS_REQUEST, 7585)                                                          \
    X(FAMILY_ROOM_STYLES_REQUEST, 7587) /* i32 family id */                                       \
    X(FAMILY_ROOM_STYLES, 7588) /* i32 result; 0: i32 n, n {i32 item, u8 in use} */               \
    X(FAMILY_ROOM_STYLES_SAVE, 7591) /* i32 ids: announcement, cash box, clock, board, check-in */\
    X(FAMILY_ROOM_STYLES_SAVED, 7592) /* i32 result */                                            \
    X(FAMILY_ANNOUNCEMENT_REQUEST, 7593)                                                          \
    X(FAMILY_ANNOUNCEMENT, 7594) /* i32 result; 0: str text */                                    \
    X(EMBLEM_EXCHANGE, 7601) /* i32 kind */                                                       \
    X(EMBLEM_EXCHANGED, 7602) /* i32 result; 0: u8 kind */                                        \
    X(MOUNT_WORD, 11028)                                                                          \
    X(HOUSE_CHAT, 13066)                                                                          \
    X(HOUSE_CHAT_LINE, 13067)                                                                     \
    X(STAR_SPIRIT_GAIN, 56005)                                                                    \
    X(INTIMACY_GAIN, 58001)                                                                       \
    X(SYSTEM_TEXT, 2016)    /* byte board flag (0 the strip), text */                             \
    X(BANNER, 2055)         /* result, type 1..9, sender, receiver, message */                    \
    X(BANNER_DONE, 2056)    /* no fields: the player's own banner has run */                      \
    X(CALL, 2125)           /* result, caller, called, side, kind, message */                     \
    X(VEVIV_CALL, 2134)     /* as CALL */                                                         \
    X(STORAGE_EXPAND, 7008) /* uint32 200 the wardrobe, 400 the item bar */                       \
    X(LOGIN_REQUEST, 1000)  /* account, password, version 10/211, a zero byte */                  \
    X(LOGIN_REPLY, 1001)                                                                          \
    X(CHANNEL_LIST_REQUEST, 1002)                                                                 \
    X(CHANNEL_ENTER, 1004) /* u16 server id, u16 channel number */                                \
    X(CHANNEL_ENTER_REPLY, 1005)                                                                  \
    X(INPUT_DEVICE, 1007) /* u8: 1 keyboard, 0 dance mat */                                       \
    X(TUTORIAL_REQUEST, 1011)                                                                     \
    X(TUTORIAL_PROGRESS, 1012)                                                                    \
    X(TUTORIAL_PASSED, 1013)     /* u8 the passed lesson + 1 */                                   \
    X(TUTORIAL_RECORDED, 1014)   /* no body read */                                               \
    X(NEW_PLAYER_LOOK, 1015)     /* u8 tone, u8 body, u32 hair, coat, pants, shoes */             \
    X(NEW_PLAYER_LOOK_SET, 1016) /* no body read */                                               \
    X(SERVER_NAMES_REQUEST, 1018)                                                                 \
    X(SERVER_NAMES, 1019)                                                                         \
    X(LOGIN_TOKEN_ASK, 1024)                                                                      \
    X(LOGIN_TOKEN, 1025) /* the token's code */                                                   \
    X(LOGIN_CARD_ASK, 1026)                                                                       \
    X(LOGIN_CARD, 1027) /* the cells asked, the three codes joined */                             \
    X(OPTIONS_REQUEST, 2041)                                                                      \
    X(OPTIONS_SAVE, 2039) /* the 44-byte option block */                                          \
    X(OPTIONS, 2042)                                                                              \
    X(LOGIN_ENTERED, 2066)                                                                        \
    X(LOGIN_GO_AHEAD, 2067) /* u8 the stage-12 variant switch */                                  \
    X(ROOM_LIST_REQUEST, 2002)                                                                    \
    X(SERVER_LEAVE, 1009)                                                                         \
    X(CHANNEL_USERS_REQUEST, 2010)                                                                \
    X(CHANNEL_USER_ENTER, 2026) /* a user's profile fields */                                     \
    X(CHANNEL_USER_LEAVE, 2027) /* str nickname */                                                \
    X(USER_STATUS, 2028)        /* str nickname, u8 location, u32 badge */                        \
    X(FRIEND_LIST_REQUEST, 2031)                                                                  \
    X(BLACKLIST_REQUEST, 2059)                                                                    \
    X(REWARD_CHECK, 2073)                                                                         \
    X(ACT_PRIZE_REQUEST, 2088) /* str the prize file's tag */                                     \
    X(ACT_PROGRESS_REQUEST, 2090) /* no fields: the progress counts (2091) */                     \
    X(ACTIVITY_FLAG_REQUEST, 2098)                                                                \
    X(SETTING_TEXTS_REQUEST, 2117)                                                                \
    X(ACT_PLAY_COUNT_REQUEST, 2120) /* no fields: the play count (2121) */                        \
    X(LEVEL_HIDDEN, 2152) /* str nickname, i32 hidden */                                          \
    X(ROOM_JOIN, 3002)    /* u8 room, str password, u8 0 */                                       \
    X(PROMOTER_ANSWER_SENT, 4506)                                                                 \
    X(STUDENT_ANSWER_SENT, 4516)                                                                  \
    X(STUDENT_NOTICE, 4520)                                                                       \
    X(MAIL_LIST_REQUEST, 6000) /* u8 0 */                                                         \
    X(ITEM_LIST_MORE, 7017)    /* i32 0, or no fields */                                          \
    X(FAMILY_REFRESH, 7550)                                                                       \
    X(HALL_ENTER, 7589)                                                                           \
    X(FAMILY_ITEMS, 7590) /* i32 code, [i32 n, n i32] */                                          \
    X(BABY_LIST_REQUEST, 11500)                                                                   \
    X(BABY_ITEMS_REQUEST, 11512)                                                                  \
    X(PET_STATE_REQUEST, 11018)                                                                   \
    X(TASK_LIST_REQUEST, 12100)                                                                   \
    X(TASK_MARKS_REQUEST, 12102)                                                                  \
    X(HOUSE_INFO_REQUEST, 13020)                                                                  \
    X(HOUSE_TASKS_REQUEST, 13031)                                                                 \
    X(HOUSE_TASK_STATES_REQUEST, 13033)                                                           \
    X(HOUSE_GUIDE_TASK_ACCEPT, 13027) /* i32 task id */                                           \
    X(HOUSE_GUIDE_TASK_ACCEPT_REPLY, 13028) /* i32 result */                                      \
    X(HOUSE_GUIDE_TASK_HAND_IN, 13029) /* i32 task id */                                          \
    X(HOUSE_GUIDE_TASK_HAND_IN_REPLY, 13030) /* i32 result */                                     \
    X(HOUSE_TASK_ACCEPT, 13035) /* i32 task id */                                                 \
    X(HOUSE_TASK_ACCEPT_REPLY, 13036) /* i32 result */                                            \
    X(HOUSE_TASK_HAND_IN, 13037) /* i32 task id */                                                \
    X(HOUSE_TASK_HAND_IN_REPLY, 13038) /* i32 result */                                           \
    X(GARDEN_REQUEST, 13041) /* u8 place: 1 the hall, 0 a house room */                           \
    X(EVENT_REQUEST, 57009)  /* str */                                                            \
    X(EVENT_VALUE, 57010)    /* i32 result, i32, i32 value, str name */                           \
    X(ACTIVE_DEGREE_CLOSED, 61006)                                                                \
    X(RAINBOW_TASK, 63301) /* i32 result, 4 u8, 3 i32 */                                          \
    X(ROOM_CREATE_REPLY, 2005)                                                                    \
    X(ROOM_TITLE, 3001)                                                                           \
    X(ROOM_ENTER_REPLY, 3003)                                                                     \
    X(ROOM_PLAYER_ENTERED, 3004)                                                                  \
    X(ROOM_LEAVE_REPLY, 3006)                                                                     \
    X(ROOM_PLAYER_LEFT, 3007)                                                                     \
    X(ROOM_SEAT_STATE, 3009)                                                                      \
    X(ROOM_REMOVED, 3010)                                                                         \
    X(ROOM_SNAPSHOT, 3014)                                                                        \
    X(ROOM_SEAT_MOVE, 3022)                                                                       \
    X(ROOM_FORMATION, 3026)                                                                       \
    X(ROOM_PET, 3032)                                                                             \
    X(ROOM_VALUES, 3037)                                                                          \
    X(ROOM_PLAY_FLAG, 3049)                                                                       \
    X(ROOM_RINGS_REQUEST, 3050) /* two int32: the item codes of the two rings */                  \
    X(ROOM_RINGS, 3052)                                                                           \
    X(ROOM_SEAT_SWAP, 3056)                                                                       \
    X(ROOM_SEAT_VALUE, 3059)                                                                      \
    X(ROOM_SONG_REQUEST, 4000) /* u8 kind, int32 song+mark, u8, u8 */                             \
    X(ROOM_SONG, 4001)                                                                            \
    X(ROOM_SCENE, 4003)                                                                           \
    X(ROOM_TEAM, 4005)                                                                            \
    X(ROOM_MODE, 4007)                                                                            \
    X(ROOM_READY, 4009)                                                                           \
    X(PLAY_RESULTS, 4018) /* the song's results, also the room's item notice */                   \
    X(ROOM_MODE_FLAG, 7522)                                                                       \
    X(IDLE_CHECK, 9100)                                                                           \
    X(IDLE_ANSWER, 9101) /* u8 the chosen row 1-4, 255 none or out of time */                     \
    X(IDLE_RESULT, 9102)                                                                          \
    X(MISSION_TEXT, 14005)                                                                        \
    X(ROOM_ENTER_DONE, 58003) /* no fields: the entry reply was read */                           \
    X(FRIEND_INTIMACY, 58004)                                                                     \
    X(ROOM_LIST, 2003)   /* int32 n, u8 more, n room records */                                   \
    X(ROOM_CREATE, 2004) /* name, password, u8 mode, u8 house */                                  \
    X(ROOM_ADDED, 2006)                                                                           \
    X(ROOM_GONE, 2007)                                                                            \
    X(ROOM_COUNTS, 2009)                                                                          \
    X(ROOM_REPLACED, 2020)                                                                        \
    X(ROOM_SONG_SHOWN, 2023)                                                                      \
    X(ROOM_SETTINGS_SHOWN, 2077)                                                                  \
    X(ROOM_MODE_SHOWN, 2078)                                                                      \
    X(ROOM_BADGE_SHOWN, 2079)                                                                     \
    X(HOUSE_DESCRIPTION, 13021)                                                                   \
    X(PLAY_REPORT, 4014)          /* the segment, group or knock-out report */                    \
    X(PLAY_REPORT_KEYMUSIC, 4106) /* as PLAY_REPORT on a key-music channel */                     \
    X(PLAY_COMBO_RANK, 4035)      /* u16 rank 0..4 of a hundred combo */                          \
    X(PLAY_MILESTONE, 4044)       /* u16 milestone 0..8 */                                        \
    X(PLAY_ITEM_REWARD, 4048)                                                                     \
    X(PLAY_PILL_REPORT, 4054)                                                                     \
    X(PLAY_REVIVE, 4074)                                                                          \
    X(PLAY_BUBBLE_ATTACK, 4108)   /* u32 attack strength */                                       \
    X(MONSTER_ATTACK, 12300)      /* u8 attack kind */                                            \
    X(PLAY_DANCE_END, 4016)       /* u8 1, u8 0, [u8 pet byte or PERFECT rate] */                 \
    X(PLAY_NOTE_BLOCK_SEND, 4023) /* 60 u16 */                                                    \
    X(PLAY_NOTE_BLOCK, 4024)      /* 60 u16 */                                                    \
    X(PLAY_READY, 4027)                                                                           \
    X(PLAY_START, 4028)     /* u32 start moment */                                                \
    X(ACTIVITY_PRIZE, 2097) /* u32 kind; < 2: u32, else u8 u8 */                                  \
    X(PLAY_UNUSED_BYTE, 4030)                                                                     \
    X(PLAY_UNUSED_PAIR, 4111)                                                                     \
    X(MONSTER_UNUSED, 12301) /* u32 v; 0: u8 */                                                   \
    X(PLAY_BONUS_B, 4090)                                                                         \
    X(PLAY_BONUS_C, 63215)                                                                        \
    X(PLAY_BONUS_D, 63500)                                                                        \
    X(PLAY_BONUS_F, 57023)                                                                        \
    X(PLAY_BUBBLE_COUNT, 4110)      /* i32 */                                                     \
    X(PLAY_BUBBLE_FIELD, 4112)      /* 4 x (i32 n, colours - 1 at 2 bits) */                      \
    X(PLAY_SEAT_MILESTONE, 4045)    /* u8 seat, u16 picture */                                    \
    X(PLAY_REVIVE_COUNT, 4075)      /* i32 result; 0: i16 count */                                \
    X(PARTNER_RECORD_REQUEST, 2037) /* str the partner's nickname */                              \
    X(ROOM_INVITE, 2058)            /* str inviter, u8 room, u8 */                                \
    X(LEVEL_PRIZE, 2074)            /* i32 */                                                     \
    X(ONLINE_TIME_PRIZE, 2076)      /* i32 minutes */                                             \
    X(MONEY, 2087)                  /* i32, i32 M, i32 G, i32 P */                                \
    X(ACT_PRIZE_FILE, 2089)         /* i32 flag; not 0/-1: [i32 total], i32 n, n bytes */         \
    X(ACTIVITY_STATE, 2099)         /* i32 */                                                     \
    X(MAIL_LIST, 6001)              /* i32 n, u8, n mails */                                      \
    X(PET_ITEM_LIST_REQUEST, 11014) /* no fields: answered by 11015 */                            \
    X(PLAY_ECHO, 4015)              /* u8 seat, then the seat's report */                         \
    X(PLAY_ECHO_KEYMUSIC, 4107)     /* as PLAY_ECHO on a key-music channel */                     \
    X(PLAY_SEAT_RANK, 4036)         /* u8 seat, u16 rank of a hundred combo */                    \
    X(PLAY_BUBBLE_HIT, 4109)        /* u32 strength of an attack on the field */                  \
    X(PLAY_BUBBLE_LISTS, 4113)      /* 4 x (u32 n, (n + 3) / 4 bytes) */                          \
    X(PLAY_SEAT_POWER, 4047)        /* i32 result; 0: u8 seat, first, span, motion */             \
    X(PLAY_SEAT_DRUM, 4072)   /* i32 result; 0: u8 seat, first, span; sent: u32 first, u8 span */ \
    X(PLAY_ITEM_USED, 4049)   /* u8 user seat, u8 target seat, u8 item, u8 flag */                \
    X(PLAY_ITEM_ENDED, 4051)  /* u8 seat, u8 item */                                              \
    X(PLAY_ITEM_STRUCK, 4053) /* as PLAY_ITEM_USED */                                             \
    X(MATCH_ITEM_ACTS, 4052)  /* u8 caster seat, u8 own seat, u8 item, u8 flag */                 \
    X(MATCH_ITEM_OVER, 4050)  /* u8 own seat, u8 item, u8 hit percent */                          \
    X(PLAY_DEFENCE_COUNT, 4055)  /* u8 seat, u8 item kind, u8 count */                            \
    X(MONSTER_LIFE, 12302)       /* i32 life */                                                   \
    X(MONSTER_STRIKE, 12303)     /* u8 percent */                                                 \
    X(HUNT_CATCH, 12305)         /* i32 result; not -2: i32 ball count */                         \
    X(HUNT_SEAT_HIT, 12306)      /* u8 seat, u8 value */                                          \
    X(PLAY_QUICK_PHRASE, 4031)   /* u8 phrase 0..9 */                                             \
    X(PLAY_SHOWTIME_START, 4046) /* u8 first, u8 count, u8 level, u32 n, 2-bit log */             \
    X(PLAY_HEAL, 4070)           /* i32 life before the heal */                                   \
    X(HUNT_TOOL, 12304)          /* u8 hunting tool 0..2 */                                       \
    X(PLAY_HEAL_COUNT, 4071)     /* u8 unused, u32 heal items left */                             \
    X(SERVER_MOVED, 1010)        /* no fields: back to the server selection */                    \
    X(HEARTBEAT, 2100)           /* no fields: the client's once a minute */                      \
    X(KEEP_ALIVE, 10000)         /* no fields: the server asks, 10001 answers */                  \
    X(KEEP_ALIVE_ACK, 10001)                                                                      \
    X(LOUDSPEAKER_INFO, 2154) /* the loudspeaker dialog's prices and counts */                    \
    X(BANNER_QUEUE_POSITION, 2160)                                                                \
    X(BANNER_SENT, 2161)             /* i32 result */                                             \
    X(BANNER_REQUEST, 2054)          /* i32 card, str receiver, str text, u8 0 */                 \
    X(CALL_REQUEST, 2124)            /* str receiver, str text */                                 \
    X(VEVIV_CALL_REQUEST, 2133)      /* str receiver, str text */                                 \
    X(BANNER_QUEUE_REQUEST, 2159)    /* no fields: answered by 2160 */                            \
    X(PARTNER_CHALLENGE_END, 12021)  /* i32 result */                                             \
    X(PARTNER_SIGN_UP_CANCEL, 12020) /* no fields */                                              \
    X(PARTNER_LOBBY_ENTER, 12025)    /* no fields: the partner channel's lobby is up */           \
    X(PARTNER_LEFT_CHANNEL, 12027)   /* no fields: the partner has left */                        \
    X(MATCH_COUNTDOWN_REQUEST, 2500) /* no fields */                                              \
    X(MATCH_COUNTDOWN, 2501)         /* u32 deadline, server time */                              \
    X(MATCH_LEAVE_LOCK, 2508)        /* no fields: the lobby may not be left */                   \
    X(MATCH_BONUS_REQUEST, 2509)     /* no fields */                                              \
    X(MATCH_BONUS, 2510)             /* u32 bonus */                                              \
    X(FRIEND_LIST_SEEN, 4058)        /* no fields */                                              \
    X(MATCH_TEXTS, 4059)             /* 5 x {i32 result; 0: str} */                               \
    X(PARTNER_CHALLENGE, 12024)      /* the server sends the client into a challenge */           \
    X(MATCH_LOBBY_RETURN, 4118)      /* no fields: back to the match lobby */                     \
    X(ROOM_LEAVE, 3005)                                                                           \
    X(STAGE_DECISION, 4056)    /* u8 1 go on to the next stage, 0 stop */                         \
    X(LOVER_WINNERS, 4042)     /* 6 u8: 254 the seat's player won, 255 not */                     \
    X(PARTNER_CONTINUE, 4117)  /* u32 1 go on challenging, 0 stop */                              \
    X(PARTNER_UNDECIDED, 4119) /* no fields: the master's, nobody placed */                       \
    X(GIFT_ENVELOPE, 2106)     /* u32 item code, str receiver */                                  \
    X(GIFT_ENVELOPE_ANSWER, 2107)                                                                 \
    X(GIFT_ENVELOPE_OVER, 2108)                                                                   \
    X(GIFT_CHOCOLATE, 2114) /* u32 item code, str receiver, u32 count */                          \
    X(GIFT_CHOCOLATE_OVER, 2115)                                                                  \
    X(GIFT_COUNT, 2162) /* i32 result; 0: i32 gifts left */                                       \
    X(GIFT_ROSE_OVER, 57017)                                                                      \
    X(GIFT_ROSE, 57024)                       /* str receiver, price field by the price kind */   \
    X(GIFT_ROSE_ANSWER, 57025)                /* i32 result */                                    \
    X(GIFT_RECORDS, 2111)                     /* u32 n, n {u32 code, str, str, u8 value} */       \
    X(GIFT_RECORDS_REPEATED, 2116)            /* u32 n, n {u32 code, str, str, u32 times} */      \
    X(GIFT_CHOICES, 57018)                    /* u32 n, n {str chooser, str chosen} */            \
    X(PLAY_TURN_PLATE, 4026)                  /* u8 ceremony pose per seat below the count */     \
    X(FRIENDSHIPS, 58002)                     /* u32 n, up to 5 {str name, u8 level} */           \
    X(ROOM_SETTINGS_REQUEST, 3000)            /* str name, str password, u8 mode */               \
    X(ROOM_SCENE_REQUEST, 4002)               /* u32 scene, u8 random */                          \
    X(ROOM_ANGEL_FLOWER_REQUEST, 3063)        /* no fields: the room's angel-flower values */     \
    X(ROOM_SEATS_BUILT, 4039)                 /* no fields: the room's figures stand */           \
    X(ROOM_CHAT_READY, 2048)                  /* no fields: the room's chat is bound */           \
    X(ROOM_PARTNER_CHANNEL_READY, 4120)       /* no fields: a partner channel's room */           \
    X(ROOM_ENTRY_FINISHED, 56004)             /* no fields: the room is built */                  \
    X(ROOM_MODE_REQUEST, 4006)                /* u8 kind, u8 team mode, u8 style, u8 flag */      \
    X(ROOM_SONG_FAVOURITE_ADD, 3015)          /* i32 song+mark */                                 \
    X(ROOM_SONG_FAVOURITE_ADD_REPLY, 3016)    /* i32 result */                                    \
    X(ROOM_SONG_FAVOURITE_REMOVE, 3017)       /* i32 song+mark */                                 \
    X(ROOM_SONG_FAVOURITE_REMOVE_REPLY, 3018) /* i32 result */                                    \
    X(ROOM_SONG_FAVOURITES_REQUEST, 3019)                                                         \
    X(ROOM_SONG_FAVOURITES, 3020)     /* i32 n, n i32 song+mark */                                \
    X(ROOM_FORMATION_REQUEST, 3025)   /* i32 random flag + 2 x formation */                       \
    X(ROOM_SPECTATORS_REQUEST, 3027)  /* i32 spectator places */                                  \
    X(ROOM_SEAT_TOGGLE, 3021)         /* no fields: play seat <-> spectator seat */               \
    X(ROOM_SEAT_TOGGLE_REFUSED, 3023) /* i32 result */                                            \
    X(ROOM_OUTFIT, 3024)              /* u8 seat, outfit, i32 n, n item codes */                  \
    X(HUNT_UPDATE, 3058)                                                                          \
    X(ROOM_TEAM_REQUEST, 4004)  /* i32 team */                                                    \
    X(ROOM_READY_REQUEST, 4008) /* u8 speed, u8 drop kind, u8 currency */                         \
    X(ROOM_START, 4010)         /* u8 drop kind, u8 currency */                                   \
    X(ROOM_START_ACK, 4011)     /* i32 result; 0: the started game */                             \
    X(MATCH_START_ACK, 4041)    /* i32 result; the match starts */                                \
    /* match play: the five rounds */                                                             \
    X(MATCH_SONG_ASK, 2503)  /* u8 round: the song of that round, please */                       \
    X(MATCH_SONG_DATA, 2504) /* i32 error, u32 id, u8 level, 84 B x2, [items] */                  \
    X(MATCH_READY, 2506)     /* 6 x (u8 round, u32 time, u8 event): the match starts */           \
    X(MATCH_ITEM_RESULT, 2507)                                                                    \
    X(MATCH_SONGS_LOADED, 2511) /* no fields: all five rounds are loaded */                       \
    X(MATCH_STAGE_READY, 2512)  /* no fields: the stage match starts */                           \
    X(MATCH_STAGE_OUT, 4057)    /* u8 n, n x (u8 seat, u8 stays) */                               \
    X(MATCH_STAGE_RESULT, 4060)                                                                   \
    X(MATCH_STAGE_RANKS, 4063)                                                                    \
    X(MATCH_SPECIAL_NOTES, 4068)     /* 5 x 60 u16: the rounds' note settings */                  \
    X(MATCH_SPECIAL_NOTES_ACK, 4069) /* 5 x 120 B */                                              \
    X(ROOM_START_TEAM, 4012)         /* u8, u8, i32 x5, u8 x6, u8 */                              \
    X(ROOM_START_TEAM_ACK, 4013)                                                                  \
    X(ROOM_WALK, 4034)         /* u8 seat, u8 facing, u8 move, f32 x3 */                          \
    X(ROOM_START_COUPLE, 4037) /* u8 drop kind, u8 currency */                                    \
    X(ROOM_START_COUPLE_ACK, 4038)                                                                \
    X(ROOM_MODE_REFUSED, 4064) /* i32 result */                                                   \
    X(ROOM_START_BEAT_BATTLE_ACK, 4079)                                                           \
    X(ROOM_START_HUNT_ACK, 4101)                                                                  \
    X(ROOM_START_HUNT_TEAM_ACK, 4103)                                                             \
    X(ROOM_START_HUNT_COUPLE_ACK, 4105)                                                           \
    X(ROOM_COUNTDOWN, 4114)        /* no fields: the 30-second start countdown */                 \
    X(ROOM_FURNITURE_ACK, 4124)    /* i32 result; 0: u8 place */                                  \
    X(ROOM_FURNITURE_LEAVE, 4125)  /* no fields */                                                \
    X(ROOM_FURNITURE_SEATED, 4127) /* str nickname, u8 place */                                   \
    X(ROOM_FURNITURE_ROSE, 4128)   /* str nickname */                                             \
    X(ROOM_NOTE_SPEED, 4130)       /* u8 note speed index */                                      \
    X(ROOM_WALK_REQUEST, 4033)     /* u8 direction, u8 kind 0 start 1 stop, f32 x3 */             \
    X(PLAY_SONG_END, 4129)         /* u32 bonus count: the song is over, the results please */    \
    X(PLAY_LEFT, 3013)             /* no fields: the client has left play */                      \
    /* the player information panel */                                                            \
    X(FRIEND_REMOVE, 2035) /* str nickname */                                                     \
    X(PLAYER_RECORD, 2038) /* the record 2037 asked for */                                        \
    X(PRIVACY_SAVE, 2043)  /* u8 u8 u8 u8 age, str city, IM, constellation */                     \
    X(RADAR_SEARCH, 2050)  /* str nickname */                                                     \
    X(RADAR_RESULT, 2051)                                                                         \
    X(MAIL_SEND, 6004) /* str friend, str title, str text, u8 kind: the mail system's layout */   \
    X(MAIL_SENT, 6005) /* i32 result */                                                           \
    X(MAIL_CONTENT_REQUEST, 6002) /* i32 mail id */                                               \
    X(MAIL_CONTENT, 6003) /* i32 id, i32 r; text, attachment, kind */                             \
    X(MAIL_DELETE, 6006) /* i32 mail id */                                                        \
    X(MAIL_DELETED, 6007) /* i32 mail id, i32 result */                                           \
    X(MAIL_DELETE_ALL, 6008) /* u8 0 */                                                           \
    X(MAIL_DELETED_ALL, 6009) /* i32 */                                                           \
    X(MAIL_TAKE_ATTACHMENT, 6012) /* i32 mail id[, str partner name] */                           \
    X(MAIL_ATTACHMENT_TAKEN, 6013) /* i32 mail id, i32 result */                                  \
    X(FAMILY_MAIL_SEND, 7520) /* str title, str text */                                           \
    X(FAMILY_MAIL_SENT, 7521) /* i32 result */                                                    \
    X(MAIL_BILL_ANSWER, 5018) /* i32 mail id, u8 1 pay / 0 refuse */                              \
    X(MAIL_BILL_ANSWERED, 5019) /* i32 result; 0: i32 fame */                                     \
    X(BLACKLIST_REMOVE, 2063)         /* str nickname */                                          \
    X(PANEL_BACKGROUND_REQUEST, 2169) /* str nickname */                                          \
    X(PANEL_BACKGROUND, 2170)         /* i32 background id */                                     \
    X(PUZZLE_MERGE, 3502)             /* u8 puzzle */                                             \
    X(PUZZLE_MERGED, 3503)                                                                        \
    X(PROMOTER_APPLY, 4500)                                                                       \
    X(PROMOTER_APPLIED, 4501)                                                                     \
    X(STUDENT_ENLIST, 4502) /* str nickname */                                                    \
    X(STUDENT_ENLISTED, 4503)                                                                     \
    X(STUDENT_FIRE, 4508) /* str nickname */                                                      \
    X(STUDENT_FIRED, 4509)                                                                        \
    X(PROMOTER_QUIT, 4510)                                                                        \
    X(PROMOTER_QUITTED, 4511)                                                                     \
    X(STUDENT_APPLY, 4512) /* str the promoter */                                                 \
    X(STUDENT_APPLIED, 4513)                                                                      \
    X(STUDENT_QUIT, 4518)                                                                         \
    X(STUDENT_QUITTED, 4519)                                                                      \
    X(STUDENT_LIST, 4521)                                                                         \
    X(PROMOTER_INFO_REQUEST, 4522)                                                                \
    X(PROMOTER_INFO, 4523)                                                                        \
    X(POINT_EXCHANGE, 4524)  /* u8 kind, u8 step */                                               \
    X(POINT_EXCHANGED, 4525) /* i32 result; 0: i32 points */                                      \
    X(POINT_QUERY, 4526)                                                                          \
    X(POINT_COUNT, 4527) /* i32 result; 0: i32 points */                                          \
    X(SHOP_BUY, 5002)    /* i32 item code, u8, u8, ...: guarded */                                \
    X(SHOP_BOUGHT, 5003)                                                                          \
    X(SHOP_GIFT, 5008) /* str to, str title, str text, i32 option, u8 0: guarded */               \
    X(SHOP_GIVEN, 5009)                                                                           \
    X(SHOP_BILL, 5016) /* str payer, i32 option[, str partner]: guarded */                        \
    X(SHOP_BILLED, 5017)                                                                          \
    X(BAG_BUY, 5020) /* i32 n, n x i32 option: guarded */                                         \
    X(BAG_BOUGHT, 5021)                                                                           \
    X(BAG_BULLETIN_REQUEST, 5023)                                                                 \
    X(BAG_BULLETIN, 5024)                                                                         \
    X(SHOP_WORN_ITEMS, 5026) /* u32 n, n x u32 item code */                                       \
    X(PET_DISCOUNT, 5022)    /* u8 status, i32 value in tenths */                                 \
    X(SHOP_BALANCE_REQUEST, 5028)                                                                 \
    X(PURCHASE_REFRESH, 2086)                                                                     \
    X(ITEM_USE, 7002)  /* i32 item code */                                                        \
    X(ITEM_USED, 7003) /* i32 result; 0: i32 n, n owned items, ... */                             \
    X(ITEM_USED_SEEN, 5025)                                                                       \
    X(ITEM_SOLD, 5005)      /* u16 slot, i32 result */                                            \
    X(ITEM_DISCARDED, 7020) /* u8 result */                                                       \
    X(ITEM_DELETE, 7019) /* i32 code: guarded */                                                  \
    X(ITEM_SELL, 5004) /* u16 slot */                                                             \
    X(ITEM_SALE_PRICE, 5007) /* i32 result; 0: str name, i32 price */                             \
    X(ITEM_RENEW, 7010)   /* u32 price option id, or u16 position: guarded */                     \
    X(ITEM_RENEWED, 7011) /* i32 result; 0: i32 fame, i32 code */                                 \
    X(CLOTHES_TRADE_IN, 4121) /* i32 code */                                                      \
    X(CLOTHES_TRADED_IN, 4122) /* i32 result */                                                   \
    X(LUCKY_BAG_EXCHANGE, 2112) /* u8 bag 0..2 */                                                 \
    X(LUCKY_BAG_PRIZE, 2113) /* i32 result; 0: i32 prize */                                       \
    X(GROW_LOTTERY_DRAW, 13096) /* i32 fruit */                                                   \
    X(GROW_LOTTERY_RESULT, 13097) /* i32 result; 0: i32 */                                        \
    X(ITEM_EVENT_GIFT, 2126)                                                                      \
    X(SNOWFLAKE_EXCHANGE, 63502)                                                                  \
    /* the inventory's use results and reward notices */                                          \
    X(TREASURE_BOX_OPENED, 7016)     /* u8 result; 0: u8 form, ... */                             \
    X(ATTRIBUTE_CARD_USED, 2163)     /* i32 result; 0: u8 kind[, i32 amount unless kind 3] */     \
    X(SNOWFLAKE_EXCHANGED, 63503)    /* i32 result */                                             \
    X(SPIRIT_LIMIT_CARD_USED, 56012) /* i32 result */                                             \
    X(RICE_BALL_EATEN, 2138)         /* i32 item code */                                          \
    X(ALCHEMY_MATERIAL_GAINED, 2142) /* i32 item code */                                          \
    X(EVENT_GIFT_GAINED, 2127)       /* i32 result; 0: i32 item code */                           \
    X(TITLE_CHOOSE, 4092)            /* i32 card; u8 title row, or i32 255 for none */            \
    X(SHOP_BALANCE, 5029)    /* i32 result; 0: i32 H balance */                                   \
    X(FLASH_SALE_BUY, 59000) /* u32 product: guarded */                                           \
    X(FLASH_SALE_BOUGHT, 59001)                                                                   \
    X(FLASH_SALE_POLL, 59004)                                                                     \
    X(FLASH_SALE_STATE, 59005) /* i32; 0: u8 phase, ... */                                        \
    X(FLASH_SALE_GIFT, 59006)  /* str to, str title, str text, u32 product */                     \
    X(FLASH_SALE_GIVEN, 59007)                                                                    \
    X(VOUCHER_COUNT_REQUEST, 63442)                                                               \
    X(VOUCHER_COUNT, 63443) /* i32 result; 0: u8 vouchers */                                      \
    X(FLASH_SALE_PHASE_SEEN, 59002)                                                               \
    X(FLASH_SALE_INFO, 59003) /* i32; 0: u8 phase; phase <= 7: 9 x u32 */                         \
    X(COUPON_OFFER, 5027)     /* u8 discount in tenths */                                         \
    X(STORAGE_EXPANDED, 7009) /* i32 kind, i32; 0: i32 cost, i32 capacity */                      \
    X(EMBLEM_LIST, 7598)                                                                          \
    X(ACTIVE_DEGREE_REQUEST, 62135)                                                               \
    X(ACTIVE_DEGREE_INFO, 62136) /* i32; 0: i32 exp, u16 level, 8 x u8, i32 s, str, 2 x i32 */    \
    X(EVENT_SIGN_UP, 61000)                                                                       \
    X(EVENT_SIGN_UP_ACK, 61001) /* i32 result */                                                  \
    X(EVENT_CONTEST_LIST_REQUEST, 61002)                                                          \
    X(EVENT_CONTEST_LIST, 61003) /* i32 sign-up s, i32 result, i32 n, n entries */                \
    X(EVENT_GIVE_FLOWER, 61004) /* i32 contest, str name, i32 flowers */                          \
    X(EVENT_GIVE_FLOWER_ACK, 61005) /* i32 result */                                              \
    X(EVENT_FLOWER_RANK_REQUEST, 61007) /* i32 contest */                                         \
    X(EVENT_FLOWER_RANK, 61008) /* i32; 0: i32 total, i32 m, m entries */                         \
    X(EVENT_MY_BETS_REQUEST, 61009) /* str nickname */                                            \
    X(EVENT_MY_BETS, 61010)    /* i32; 0: i32 k, k entries */                                     \
    X(PET_STATE, 11019)       /* u8, i32, 3 x u16 */                                              \
    X(ANGEL_CERTIFY, 12202)   /* u8 level + 1 */                                                  \
    X(ANGEL_CERTIFIED, 12203) /* i32 code */                                                      \
    X(MONSTER_BOOK_REQUEST, 12309)                                                                \
    X(MONSTER_BOOK, 12310)                                                                        \
    X(SHARED_HOUSE_INFO_REQUEST, 13090) /* i32 house id */                                        \
    X(BADGE_EQUIPPED, 14003)                                                                      \
    /* --- collections: emblems and badges --- */                                                 \
    X(EMBLEM_LIST_REQUEST, 7597) /* str nickname */                                               \
    X(BADGE_EQUIP, 14002)        /* i32 honour code, u8 1 equip 0 take off */                     \
    X(ACHIEVEMENT_REQUEST, 54120) /* str nickname */                                              \
    X(ACHIEVEMENT_LIST, 54121)                                                                    \
    X(ACHIEVEMENT_EQUIP, 54122)                                                                   \
    X(ACHIEVEMENT_EQUIPPED, 54123)                                                                \
    X(ACHIEVEMENT_UNEQUIP, 54124)                                                                 \
    X(ACHIEVEMENT_UNEQUIPPED, 54125)                                                              \
    X(CONSTELLATION_REQUEST, 56000) /* str nickname */                                            \
    X(CONSTELLATION_INFO, 56001)                                                                  \
    X(TRIAL_QUERY, 56006) /* u8 constellation */                                                  \
    X(TRIAL_INFO, 56007)                                                                          \
    X(TRIAL_ACCEPT, 56008) /* u8 constellation */                                                 \
    X(TRIAL_ACCEPTED, 56009)                                                                      \
    X(TRIAL_CLAIM, 56010)  /* u8 constellation */                                                 \
    X(TRIAL_PASSED, 56011)                                                                        \
    X(STAR_LIGHT, 56013) /* u8 constellation, u8 star */                                          \
    X(STAR_LIT, 56014)                                                                            \
    X(SUMMON, 56015) /* u8 sign or 255; i32 12, 13 */                                             \
    X(NOBLES_STATE_REQUEST, 63401)                                                                \
    X(NOBLES_STATE, 63402)                                                                        \
    X(NOBLES_USERS, 63404)                                                                        \
    X(NOBLES_BUY_CONFUSE, 63411) /* guarded */                                                    \
    X(NOBLES_CONFUSE_BOUGHT, 63412)                                                               \
    X(NOBLES_BUY_RESCUE, 63413) /* guarded */                                                     \
    X(NOBLES_RESCUE_BOUGHT, 63414)                                                                \
    X(NOBLES_BUY_SLOT, 63415) /* guarded */                                                       \
    X(NOBLES_SLOT_BOUGHT, 63416)                                                                  \
    X(NOBLES_TORMENT, 63417)                                                                      \
    X(NOBLES_TORMENTED, 63418)                                                                    \
    X(NOBLES_RELEASE, 63419)                                                                      \
    X(NOBLES_RELEASED, 63420)                                                                     \
    X(NOBLES_CURSE, 63421)                                                                        \
    X(NOBLES_INTERACTION, 63422)                                                                  \
    X(NOBLES_RESCUE_TAB, 63423)                                                                   \
    X(NOBLES_FRIEND_INTERACTIONS, 63424)                                                          \
    X(NOBLES_USE_PROPS, 63425)                                                                    \
    X(NOBLES_RESCUED, 63426)                                                                      \
    X(NOBLES_EVENT, 63431)                                                                        \
    X(NOBLES_FRIEND_EVENT, 63432)                                                                 \
    X(NOBLES_FLED, 63434)                                                                         \
    X(NOBLES_ATTENDANT_FLED, 63436)                                                               \
    X(NOBLES_USER_INFO, 63438)                                                                    \
    X(NOBLES_SCORE, 63439) /* i32 result; 0: i32 score */                                         \
    X(VOUCHER_EXCHANGE, 63440)                                                                    \
    X(VOUCHER_EXCHANGED, 63441)                                                                   \
    /* --- nobles game --- */                                                                     \
    X(NOBLES_USERS_REQUEST, 63403)                                                                \
    X(NOBLES_FREE_DUE, 63433) /* a servant's own term ran out */                                  \
    X(NOBLES_ATTENDANT_DUE, 63435) /* str servant: a servant's term ran out */                    \
    X(PROMOTER_INVITE, 4504)        /* str promoter, i32 value */                                 \
    X(PROMOTER_INVITE_ANSWER, 4505) /* u8 refused, str promoter, i32 value */                     \
    X(STUDENT_ENLIST_RESULT, 4507)  /* str name, u8 refused; 0: u8 code */                        \
    X(STUDENT_APPLY_ASK, 4514)      /* str applicant */                                           \
    X(STUDENT_APPLY_ANSWER, 4515)   /* u8 refused, str applicant */                               \
    X(STUDENT_APPLY_RESULT, 4517)   /* str promoter, u8 refused; 0: u8 code */                    \
    X(PROMOTER_FLAGS, 4528)         /* str name, u8 student, u8 promoter */                       \
    X(COUPLE_APPLY_ASK, 6501)       /* u8 kind, i32 code; 1: str applicant, u8 ring, str vow */   \
    X(COUPLE_APPLY_ANSWER, 6504)    /* u8 accept, str applicant, u8 ring, u8 kind, str vow */     \
    X(COUPLE_APPLY_RESULT, 6505)    /* u8 answer, u8 kind, i32 code; 1: str name */               \
    X(RING_CHANGE_ASK, 6507)        /* i32 code; 1: u8 kind, u8 ring */                           \
    X(RING_CHANGE_ANSWER, 6510)     /* u8 accept, u8 ring, u8 kind */                             \
    X(RING_CHANGE_RESULT, 6511)     /* u8 kind, u8 answer, i32 code; 1: u8 ring */                \
    X(COUPLE_APPLY, 6500)           /* str target, str vow, u8 ring, i32 kind */                  \
    X(COUPLE_BREAK, 6502)           /* str, empty */                                              \
    X(COUPLE_BREAK_RESULT, 6503)    /* u8 kind, i32 code */                                       \
    X(RING_CHANGE, 6506)            /* u8 ring, str item name, u8 1 or i32 0 */                   \
    X(COUPLE_NOTE, 6512)            /* not sent by the client */                                  \
    X(COUPLE_NOTE_RESULT, 6513)     /* u8 code; 1, 2: str, u8, str; 3: u8, str */                 \
    X(COUPLE_INFO_REQUEST, 6514)    /* no fields */                                               \
    X(COUPLE_INFO, 6515)            /* i32 code; 0: the couple page */                            \
    X(COUPLE_HONOUR, 6516)          /* u8 badge 1-5 */                                            \
    X(COUPLE_HONOUR_RESULT, 6517)   /* i32 code; 0: u8 badge */                                   \
    X(CERTIFICATE, 6519)            /* i32 code; 0: the certificate */                            \
    X(CERTIFICATE_NAMES_RESULT, 6521) /* i32 code */                                              \
    X(COHABIT_INVITE_SEND, 13000)   /* str nick, u8 house type 1-3 */                             \
    X(COHABIT_INVITE_RESULT, 13001) /* i32 code; 0/1: str name */                                 \
    X(COHABIT_INVITE, 13002)        /* str inviter, u8 */                                         \
    X(COHABIT_INVITE_ANSWER, 13003) /* u8 accept, str inviter, u8 */                              \
    X(COHABIT_INVITE_SENT, 13004)                                                                 \
    X(COHABIT_ENTER, 13005)                                                                       \
    X(COHABIT_HOUSE_READY, 13006) /* i32 code; 0: the house, residents and pots */                \
    X(COHABIT_ROOM_REQUEST, 13012)                                                                \
    X(COHABIT_POSTS, 13013)         /* i32 n, u8, n x {i32, str, u8, str, str} */                 \
    X(ROOMMATE_POST_TEXT_REQUEST, 13014) /* i32 post id */                                        \
    X(ROOMMATE_POST_TEXT, 13015)    /* i32 code; 0: str content */                                \
    X(ROOMMATE_POST_CREATE, 13016)  /* str title, str content */                                  \
    X(ROOMMATE_POST_CREATED, 13017) /* i32 code; 0: i32 post id, str, str title */                \
    X(ROOMMATE_POST_EDIT, 13018)    /* str title, str content */                                  \
    X(ROOMMATE_POST_EDITED, 13019)  /* i32 code; 0: i32 post id, str, str title */                \
    X(GARDEN, 13042)                /* i32 code; 0: the plants and the garden bytes */            \
    X(COHABIT_JOINED, 13056)        /* i32 code */                                                \
    X(NOBLES_TARGET_REQUEST, 63405) /* str nickname */                                            \
    X(NOBLES_TARGET, 63406)         /* i32 code; 0: i32 x 3 */                                    \
    X(NOBLES_CONFUSE, 63407)        /* str nickname */                                            \
    X(NOBLES_CONFUSED, 63408)       /* i32 code */                                                \
    X(NOBLES_RESCUE, 63409)         /* str nickname */                                            \
    X(NOBLES_RESCUE_DONE, 63410)    /* i32 code */                                                \
    X(PLAY_KNOCKED_OUT, 4019)       /* a round contestant's life ran out, after its report */     \
    X(PLAY_ROUND_FINISHED, 4020)    /* u8 seat: that contestant's round is over */                \
    X(PLAY_ROUND_DONE, 4021)        /* both round result motions have ended */                    \
    X(PLAY_NEXT_ROUND, 4022)        /* u32 start moment of the next round */                      \
    X(PLAY_PUNISHMENT, 4025)        /* u8 ceremony pose per seat, 255 none */                     \
    X(PLAY_ROUND_POSE, 4032)        /* u8 seat, u8 pose */                                        \
    X(ROOM_ITEM_ACTION_ACK, 3041)   /* i32 result; 0: u8 action, i32 mask, 6 u8 */                \
    X(ROOM_ITEM_ACTION, 3042)       /* u8, u8 action, i32 mask, u8 user seat, 6 u8 */             \
    X(ROOM_ITEM_USE_ACK, 3045)      /* i32 result; 0: str, i32 code, i32 left */                  \
    X(ROOM_ITEM_USED, 3046)         /* str, i32 code; 101198: i32 mask */                         \
    X(ROOM_TITLE_CHANGED, 3047)     /* str nickname, u8 title */                                  \
    X(CATCH_BALL_CHOICE, 3057)      /* i32 ball item code, 0x7FFFFFFF none */                     \
    X(ROOM_ACHIEVEMENTS, 3060)      /* u8 seat, i32 n, n {i32, str, u8 slot} */                   \
    X(BATTLE_ATTACK_BUY, 3065)      /* u8 attack item 1-12 */                                     \
    X(BATTLE_ATTACK_BOUGHT, 3066)   /* i32 result; 0: u8 item, i32 G */                           \
    X(BATTLE_DEFENCE_BUY, 3067)     /* u8 defence item 1-3 */                                     \
    X(BATTLE_DEFENCE_BOUGHT, 3068)  /* i32 result; 0: u8 item, i32 G */                           \
    X(BATTLE_ATTACK_SELL, 3069)     /* no fields */                                               \
    X(BATTLE_ATTACK_SOLD, 3070)     /* i32 result; 0: u8 item, i32 G */                           \
    X(BATTLE_DEFENCE_SELL, 3071)    /* no fields */                                               \
    X(BATTLE_DEFENCE_SOLD, 3072)    /* i32 result; 0: u8 item, i32 G */                           \
    X(BATTLE_ROLE_REQUEST, 3073)    /* u8 role */                                                 \
    X(BATTLE_ROLE, 3074)            /* u8 seat, u8 role */                                        \
    X(SEAT_STATUS_ITEMS, 2141)      /* str nickname, 3 i32 */                                     \
    X(BOSS_NOTICE_REQUEST, 2167)    /* no fields */                                               \
    X(ITEM_DEPART_REQUEST, 2143)    /* u32 item code: split a permanent item */                   \
    X(ITEM_DEPART_ACK, 2144)        /* i32 result; 0: 3 x (u8 material, u8 count) */              \
    X(ROOM_CHART_BYTE, 58005)       /* u8 */                                                      \
    X(ITEM_SHOW, 14006)             /* u8 seat, u8 on, i32 code */                                \
    X(ITEM_SHOW_REQUEST, 14007)     /* no fields: answered by 14006 */                            \
    X(BABY_STATE_REQUEST, 11506)    /* no fields */                                               \
    X(ROOM_IGNORED_VALUE, 4126)     /* i32, read and dropped */                                   \
    X(PET_ADVENTURE, 11013)         /* i32 result; 0: i32 kind; 0: i32 event; 1: items, G */      \
    X(PET_ITEM_LIST, 11015)         /* the pet dialog's item list */                              \
    X(PET_LEVEL, 11025)             /* i32 result; 0: i32 pet id, u8 level */                     \
    X(PET_ACTION_ANSWER, 11029)     /* i32 result; 0: u8 action, u8 check */                      \
    X(PET_CHARGE_ACK, 11001)        /* i32 result, i32, i32 M spent */                            \
    X(PET_ABANDON, 11002)           /* i32 pet id; guarded */                                     \
    X(PET_ABANDONED, 11003)         /* i32 result, i32 */                                         \
    X(PET_USE_ITEM, 11004)          /* i32 item, i32 pet id[, str new name] */                    \
    X(PET_ITEM_USED, 11005)         /* i32 result; -11: i32 minutes; 0: items */                  \
    X(PET_STATE_CHANGE, 11006)      /* i32 pet id, u8 0|1, or i32 3 */                            \
    X(PET_STATE_CHANGED, 11007)     /* i32 result, i32 */                                         \
    X(PET_STORAGE_EXPAND, 11008)    /* not sent by this client */                                 \
    X(PET_STORAGE_EXPANDED, 11009)  /* i32 kind, i32 result; 0: i32 G, i32 size */                \
    X(PET_LIST_REQUEST, 11010)      /* no fields: answered by 11011 */                            \
    X(PET_ITEM_SELL, 11016)         /* i32 item code */                                           \
    X(PET_ITEM_SOLD, 11017)         /* u16, i32 result */                                         \
    X(PET_RENEW, 11020)             /* i32 pet id; guarded */                                     \
    X(PET_RENEWED, 11021)           /* i32, i32 result; 0: i32 fame */                            \
    X(PET_RECALL, 11022)            /* no fields */                                               \
    X(PET_RECALLED, 11023)          /* i32 result */                                              \
    X(PET_EVOLVE, 11024)            /* i32 pet id; guarded */                                     \
    X(PET_LEARN_MOTION, 11026)      /* i32 pet id, u8 move; guarded */                            \
    X(PET_MOTION_LEARNED, 11027)    /* i32 result; 0: i32 pet id, u8 move */                      \
    X(ACT_PRIZE_CHOICE, 2094)       /* i32 activity, i32 prize, i32 kind */                       \
    X(SETTING_TEXTS, 2118)          /* u8, str, str */                                            \
    X(BOSS_VALUES, 2164)            /* i32, i32 */                                                \
    X(BOSS_TIME_CLEAR, 2165)                                                                      \
    X(BOSS_VALUE2, 2166) /* i32 */                                                                \
    X(BOSS_STATE, 2168)  /* i32, i32, i32 seconds */                                              \
    X(PARTNER_MONEY, 12003)                                                                       \
    X(PARTNER_PRIZE_EXCHANGE, 12016) /* i32 prize id */                                           \
    X(TASK_LIST, 12101)              /* 3 x i32 task id, u8 reward kind */                        \
    X(RAINBOW_REQUEST, 63300)                                                                     \
    X(INTER_MOTION_INVITE, 2128)          /* u8 seat, str nickname, i32 card, u8 variant */       \
    X(INTER_MOTION_INVITED, 2129)         /* i32; 0: str, u8 accepted, i32, u8, u8 seat */        \
    X(INTER_MOTION_ANSWER, 2130)          /* u8 accepted, u8 echo, i32, u8, u8 own seat */        \
    X(INTER_MOTION_ASK, 2131)             /* str inviter, u8 echo, i32 card, u8 variant */        \
    X(INTER_MOTION_START, 2132)           /* str inviter, str invited, i32 card, u8 */            \
    X(ROOM_KICK, 3008)                    /* u8 seat from a seat control, i32 from a 3D pick */   \
    X(OWN_POSE, 3035)                     /* i32; 0: u8 pose */                                   \
    X(SEAT_POSE, 3036)                    /* u8 seat, u8 pose */                                  \
    X(MONKEY_EXPRESSION_SHOWN, 3039)      /* i32; 0: str, u8, u8 */                               \
    X(ZAZAR_ERADU_EXPRESSION_SHOWN, 3054) /* i32; 0: str, u8 */                                   \
    X(SNOWBALL_THROWN, 63504)                                                                     \
    X(HOUSE_RESIDENT_ENTERED, 13007) /* u8 index; < 2: resident record */                         \
    X(HOUSE_LEAVE_REPLY, 13023)      /* i32 code */                                               \
    X(HOUSE_RESIDENT_LEFT, 13024)    /* u8 index */                                               \
    X(HOUSE_DECORATION_REPLY, 13053) /* i32 code; 0: u8 scene, i32 wallpaper, i32 decoration */   \
    X(HOUSE_DECORATION, 13070)       /* u8 scene, i32 wallpaper, i32 decoration */                \
    X(HOUSE_DISSOLVE_REPLY, 13009)   /* i32 code */                                               \
    X(HOUSE_DISSOLVE_CANCEL_REPLY, 13011) /* i32 code */                                          \
    X(HOUSE_DISSOLVE, 13008)         /* no fields; guarded: costs 1000 M */                       \
    X(HOUSE_DISSOLVE_CANCEL, 13010)  /* no fields */                                              \
    X(HOUSE_LEAVE, 13022)            /* no fields */                                              \
    X(HOUSE_RESIDENT_MOVE, 13026)    /* u8 seat, u8 dir, u8 moving, 3 f32 */                      \
    X(HOUSE_MOVE, 13025)             /* u8 dir, u8 moving, 3 f32 */                               \
    X(HOUSE_SIT, 13075)              /* i32 1 sofa, 0 bed */                                      \
    X(HOUSE_STAND_UP, 13077)         /* no fields */                                              \
    X(HOUSE_RESIDENT_DRESS, 13057)                                                                \
    X(HOUSE_RESIDENT_PET, 13058)     /* u8 seat, i32 pet id, ... */                               \
    X(HOUSE_PET_VALUES, 13059)       /* u8 seat, 2 u16 */                                         \
    X(HOUSE_PET_COMMAND, 13068)      /* str name, i32, u8 */                                      \
    X(HOUSE_EMOTE, 13069)            /* u8 seat, u8 emote */                                      \
    X(HOUSE_POSE, 13072)             /* u8 seat, u8 pose */                                       \
    X(HOUSE_SEAT_REPLY, 13076)       /* i32 code; 0: u8 spot */                                   \
    X(HOUSE_STAND_UP_REPLY, 13078)   /* i32 */                                                    \
    X(HOUSE_SEATED, 13079)           /* str name, u8 spot */                                      \
    X(HOUSE_STOOD_UP, 13080)         /* str name */                                               \
    X(HOUSE_RESIDENT_BADGES, 13081)  /* u8 seat, i32 n, n badges */                               \
    X(HOUSE_BABY_VALUES, 13087)      /* u8 seat, u8, u8 */                                        \
    X(HOUSE_RESIDENT_BABY, 13088)    /* u8 seat, i32 baby id, ... */                              \
    X(GARDEN_PLANT_STAGES, 13089)    /* u8 n, n (u8 pot, u8 stage) */                             \
    X(HOUSE_PHOTO_BOOTH_REPLY, 13102) /* i32 code */                                              \
    X(HOUSE_PHOTO_INVITE, 13103)     /* str inviter */                                            \
    X(HOUSE_PHOTO_BOOTH_OPEN, 13105) /* i32 code */                                               \
    X(HOUSE_PHOTO_ANSWER, 13106)     /* str name, u8 answer */                                    \
    X(HOUSE_STYLE_BUY, 13052)        /* u32 section 1, u32 wallpaper, u32 effect: one set */      \
    X(COHABIT_HOUSE_INFO_REQUEST, 2080) /* str the player whose house */                          \
    X(COHABIT_HOUSE_INFO, 2081) /* i32 r, i32 id; id: house, i32 n, n pots, i32 harvests */       \
    X(GARDEN_PLANTED, 13040)         /* i32 code; 0: pot entry, i32 cost, u8 currency, u8 */      \
    X(GARDEN_CARE, 13043)            /* u8 pot, u8 action, u8 place, u8 0, str nick, u8, u8 */    \
    X(GARDEN_CARED,                                                                               \
      13044) /* i32 code; 0: u8 pot, u8 action, i32 A, i32 B, u8 own, u8 C, u8, u8 */             \
    X(GARDEN_CO_INVITED, 13045) /* i32 code */                                                    \
    X(GARDEN_CO_INVITE, 13065)  /* u8, u8: echoed in the answer */                                \
    X(GARDEN_CO_ANSWER, 13064)  /* u8 accepted, u8, u8 */                                         \
    X(GARDEN_CO_CANCEL, 13071)  /* no fields */                                                   \
    X(GARDEN_CO_START, 13047)   /* i32 code; 0: u8 value, u8 game */                              \
    X(GARDEN_CO_RESULT,                                                                           \
      13049) /* i32 code; 0: u8 pot, u8 action, u8 double, u8, i32 A, i32 B, u8 C, u8, u8 */      \
    X(GARDEN_HARVEST, 13050)   /* str nick, u8 pot, u8 type, i32 place */                         \
    X(GARDEN_HARVESTED, 13051) /* i32 code; 0: u8 pot, u8 type, u8 co, u8 */                      \
    X(GARDEN_POT_CHANGED,                                                                         \
      13062) /* u8 pot, u8 type, u8 stage, i32, u8 x 4, i32, u8, u8 previous, u8 */               \
    X(GARDEN_PLANT_REMOVED, 13063) /* i32 code, u8 pot, u8 */                                     \
    X(GARDEN_WATERED, 13073)       /* str nick, u8 pot */                                         \
    X(GARDEN_REWARD, 13083)        /* i32 code; 0: i32 */                                         \
    X(GARDEN_POT_LEVEL, 13086)     /* i32 pot item: 0, 101053, 101054 */                          \
    X(GARDEN_PLANT, 13039)        /* u8 kind, u8 pot, u8 payment, u8 in-house; guarded */         \
    X(GARDEN_CO_ASK, 13046)       /* u8 pot, u8 action */                                         \
    X(GARDEN_GAME_RESULT, 13048)  /* u8 pot, u8 2, u8 double, u8 won, u8 level, u8, u8 */         \
    X(GARDEN_REMOVE, 13074)       /* u8 pot, u8 in-house */                                       \
    X(GARDEN_COLLECT, 13082)      /* u8 plant, u8 shared */                                       \
    X(GARDEN_REWARD_ANSWER, 13084) /* u8 collect, u8 in-house */                                  \
    /* the rainbow task's requests */                                                             \
    X(RAINBOW_ACCEPT, 63302) /* u8 mission */                                                     \
    X(RAINBOW_SUBMIT, 63304) /* u8 mission, u8 quick, u8 second mission */                        \
    /* the shared house's photo booth */                                                         \
    X(PHOTO_BOOTH_REQUEST, 13101)  /* no fields */                                                \
    X(PHOTO_INVITE_ANSWER, 13104)  /* u8 accepted */                                              \
    X(PHOTO_TRY_ON, 13107)         /* i32 slot, i32 code */                                       \
    X(PHOTO_TRY_ON_ACK, 13108)     /* i32 code */                                                 \
    X(PHOTO_TRY_ON_SEEN, 13109)    /* i32 slot, i32 code */                                       \
    X(PHOTO_POSE, 13110)           /* i32 pose */                                                 \
    X(PHOTO_POSE_ACK, 13111)       /* i32 code */                                                 \
    X(PHOTO_POSE_SEEN, 13112)      /* i32 pose */                                                 \
    X(PHOTO_BACKGROUND, 13113)     /* i32 background */                                           \
    X(PHOTO_BACKGROUND_ACK, 13114) /* i32 code */                                                 \
    X(PHOTO_BACKGROUND_SEEN, 13115) /* i32 background */                                          \
    X(PHOTO_TAKE, 13116)           /* the photo; guarded */                                       \
    X(PHOTO_TAKE_ACK, 13117)       /* i32 code */                                                 \
    X(PHOTO_PARTNER_LEFT, 13118)   /* no fields */                                                \
    X(PHOTO_MOVE, 13119)           /* 3 f32 */                                                    \
    X(PHOTO_MOVE_ACK, 13120)       /* i32 code */                                                 \
    X(PHOTO_MOVE_SEEN, 13121)      /* 3 f32 */                                                    \
    X(PHOTO_FLIP, 13125)           /* u8 flag */                                                  \
    X(PHOTO_FLIP_ACK, 13126)       /* i32 code */                                                 \
    X(PHOTO_FLIP_SEEN, 13127)      /* u8 flag */                                                  \
    X(PHOTO_TURN, 13128)           /* 3 f32 yaw, pitch, zoom */                                   \
    X(PHOTO_TURN_ACK, 13129)       /* i32 code */                                                 \
    X(PHOTO_TURN_SEEN, 13130)      /* 3 f32 */                                                    \
    X(PHOTO_LEAVE, 13131)          /* no fields */                                                \
    X(PHOTO_CLOSED, 13132)         /* no fields */                                                \
    X(PHOTO_CLOSED_B, 13133)       /* no fields */                                                \
    X(BANGLE_BUY, 15000)           /* i32 bangle; guarded */                                      \
    X(BANGLE_BUY_ACK, 15001)       /* i32 code */                                                 \
    X(BANGLE_BOX_BUY, 15002)       /* i32 box; guarded */                                         \
    X(BANGLE_BOX_BUY_ACK, 15003)   /* i32 code */                                                 \
    X(BANGLE_GIFTS, 15004)         /* no fields */                                                \
    X(BANGLE_GIFTS_ACK, 15005)     /* i32 n, n {str giver, str receiver, i32 bangle} */           \
    X(BANGLE_GIVE, 15006)          /* i32 index, str friend; guarded */                           \
    X(BANGLE_GIVE_ACK, 15007)      /* i32 code */                                                 \
    X(BANGLE_WORKSHOP, 15008)      /* i32 index */                                                \
    X(BANGLE_WORKSHOP_ACK, 15009)  /* i32 code; 0: bangle, text, progress, 3 rewards */           \
    X(BANGLE_BOXES, 15010)         /* i32 first */                                                \
    X(BANGLE_BOXES_ACK, 15011)     /* i32 code; 0: i32 n, n {i32 box, i32} */                     \
    X(BANGLE_SHOW, 15012)          /* i32 kind, i32 index */                                      \
    X(BANGLE_SHOW_ACK, 15013)      /* i32 code; 0: kind, bangle[, i32, 2 str] */                  \
    X(BANGLE_ENGRAVE, 15014)       /* i32 index, str text; guarded */                             \
    X(BANGLE_ENGRAVE_ACK, 15015)   /* i32 code */                                                 \
    X(BANGLE_FORGE, 15016)         /* i32 index, i32 currency; guarded */                         \
    X(BANGLE_FORGE_ACK, 15017)     /* i32 code; 0: i32 outcome */                                 \
    X(BANGLE_WEAR, 15018)          /* i32 kind, i32 index, i32 wear */                            \
    X(BANGLE_WEAR_ACK, 15019)      /* i32 code */                                                 \
    X(BANGLE_BOX_WEAR, 15020)      /* i32 box index, i32 wear */                                  \
    X(BANGLE_BOX_WEAR_ACK, 15021)  /* i32 code */                                                 \
    X(BANGLE_COUNTS, 15022)        /* no fields */                                                \
    X(BANGLE_COUNTS_ACK, 15023)    /* i32 code; 0: 4 i32 counts */                                \
    X(BANGLE_REWARD, 15024)        /* i32 index, i32 reward */                                    \
    X(BANGLE_REWARD_ACK, 15025)    /* i32 code */                                                 \
    X(BANGLE_CATALOGUE, 15026)     /* no fields */                                                \
    X(BANGLE_CATALOGUE_ACK, 15027) /* i32 code; 0: i32 n, n {id, currency, price} */              \
    X(BANGLE_BOX_CATALOGUE, 15028) /* no fields */                                                \
    X(BANGLE_BOX_CATALOGUE_ACK, 15029)/* as 15027 */                                              \
    X(BANGLE_WORN_BOX, 15030)      /* no fields */                                                \
    X(BANGLE_WORN_BOX_ACK, 15031)  /* i32 box */                                                  \
    X(BANGLE_OTHER_COUNTS, 15032)  /* str name */                                                 \
    X(BANGLE_OTHER_COUNTS_ACK, 15033)/* i32 code; 0: 4 i32 counts */                              \
    X(BANGLE_OTHER_SHOW, 15034)    /* str name, i32 kind, i32 index */                            \
    X(BANGLE_OTHER_SHOW_ACK, 15035)/* as 15013 */                                                 \
    X(BANGLE_OTHER_BOX, 15036)     /* str name */                                                 \
    X(BANGLE_OTHER_BOX_ACK, 15037) /* i32 box */                                                  \
    X(ANGEL_INFO_REQUEST, 57000)      /* no fields */                                             \
    X(ANGEL_INFO, 57001)              /* i32; 0: u8, i32, u8, i32, i32 bouquets, u8 rule */       \
    X(ANGEL_WISH, 57007)              /* u8 angel, u8 3, u8 quick, u8, u8, str wish */            \
    X(ANGEL_WISH_ACK, 57008)          /* i32; 0: u8, i32 R; R >= 0 str item, else i32 */          \
    X(WISH_LIST_REQUEST, 57011)       /* u8 side, page (u8 0 first, then u32) */                  \
    X(WISH_LIST, 57012)               /* i32; 0: u8, i32 total, u8, i32 n, n {3 str} */           \
    X(WISH_GIFT_LIST_REQUEST, 57013)  /* page (u8 0 first, then u32) */                           \
    X(WISH_GIFT_LIST, 57014)          /* i32; 0: i32 total, u8, i32 n, n {3 str} */               \
    X(ANGEL_GIFTS_REQUEST, 57019)     /* no fields */                                             \
    X(ANGEL_GIFTS, 57020)             /* 11 {i32 male, i32 female} */                             \
    X(BABY_LIST, 11501)               /* i32; 0: u8 n, n babies */                                \
    X(BABY_NURTURE, 11502)            /* i32 item */                                              \
    X(BABY_NURTURE_ACK, 11503)        /* i32 */                                                   \
    X(BABY_NAME, 11504)               /* i32 id, str name */                                      \
    X(BABY_NAME_ACK, 11505)           /* i32 */                                                   \
    X(BABY_CARRY, 11508)              /* i32 id */                                                \
    X(BABY_CARRY_ACK, 11509)          /* i32 */                                                   \
    X(BABY_UNCARRY, 11510)            /* i32 id */                                                \
    X(BABY_UNCARRY_ACK, 11511)        /* i32 */                                                   \
    X(BABY_ITEMS, 11513)              /* i32 n, n items */                                        \
    X(BABY_USE_ITEM, 11514)           /* i32 item, i32 id */                                      \
    X(BABY_USE_ITEM_ACK, 11515)       /* i32; 0: u8 effect */                                     \
    X(ACT_PROGRESS, 2091)           /* i32, i32 packed counts */                                  \
    X(ACT_PRIZE_NOTICE, 2093)       /* no fields */                                               \
    X(ACT_PRIZE_CHOICE_ACK, 2095)   /* i32 result; 0: i32 kind, str */                            \
    X(ACT_PLAY_COUNT, 2121)         /* u8 present; not 0: 4 u8 count */                           \
    X(ACT_PRIZE_WON, 2123)          /* i32 result; 0: str name; else i32 */                       \
    X(TASK_ACCEPT, 12104)           /* i32 task id */                                             \
    X(TASK_ACCEPT_ACK, 12105)       /* i32 result */                                              \
    X(TASK_SUBMIT, 12106)           /* i32 task id */                                             \
    X(TASK_SUBMIT_ACK, 12107)       /* i32 result, u8 token kind */                               \
    X(AWARD_EXCHANGE, 12108)        /* u8 row number */                                           \
    X(AWARD_EXCHANGE_ACK, 12109)    /* i32 result */                                              \
    X(RANK_REWARD_DRAW, 55016)      /* i32 pack */                                                \
    X(RANK_REWARD_DRAW_ACK, 55017)  /* i32 result */                                              \
    X(RANK_REWARD_LIST_REQUEST, 55018) /* i32 pack */                                             \
    X(RANK_REWARD_LIST, 55019)      /* i32 result; 0: 6 rewards */                                \
    X(GARDEN_LOG_REQUEST, 13092)     /* no fields: the own garden's visit log */                  \
    X(GARDEN_LOG, 13093)             /* i32 n, n {str, u8 kind, u8 stolen, str visitor} */        \
    X(GARDEN_FRIENDS_REQUEST, 13094) /* no fields: the friends' trees */                          \
    X(GARDEN_FRIENDS, 13095)         /* i32 n, n {str name, u8 water, u8 gain, i32 growth} */     \
    X(MONSTER_TAME, 12307)           /* u8 monster id, [str pet name] */                          \
    X(MONSTER_TAME_ACK, 12308)       /* i32 result, 1 failed */                                   \
    X(MONSTER_DELAY_CARD, 12311)     /* not read */                                               \
    X(RAINBOW_PAY, 63308)    /* i32 cost kind; guarded */                                         \
    X(TREASURE_STATE_REQUEST, 63201)    /* no fields */                                           \
    X(TREASURE_STATE, 63202)            /* i32 result; 0: the whole game */                       \
    X(TREASURE_FLIP, 63203)             /* no fields: turn every jar over */                      \
    X(TREASURE_FLIP_ACK, 63204)         /* i32 result; 0: i32 x 9 jars */                         \
    X(TREASURE_REFRESH, 63205)          /* no fields; guarded */                                  \
    X(TREASURE_REFRESH_ACK, 63206)      /* i32 result; 0: i32 x 9 jars */                         \
    X(TREASURE_EXCHANGE, 63207)         /* i32 prize 0..4 */                                      \
    X(TREASURE_EXCHANGE_ACK, 63208)     /* i32 result */                                          \
    X(TREASURE_BUY_CHANCES, 63209)      /* i32 chances 1..5; guarded */                           \
    X(TREASURE_BUY_CHANCES_ACK, 63210)  /* i32 result; 0: i32 bought */                           \
    X(TREASURE_SMASH, 63211)            /* i32 jar 0..8 */                                        \
    X(TREASURE_SMASH_ACK, 63212)        /* i32 result; 0: i32 outcome */                          \
    X(TREASURE_DEVIL_AWAY, 63217)       /* no fields; guarded */                                  \
    X(TREASURE_DEVIL_AWAY_ACK, 63218)   /* i32 result */                                          \
    X(REFINE, 2136)          /* u32 item, u8 L, M, H, protection, k, recipe */                    \
    X(REFINE_ACK, 2137)      /* i32 result, u8 recipe, u8 long, u8 progress */                    \
    X(REFINE_INFO_REQUEST, 2139) /* no fields: the held alchemy materials */                      \
    X(REFINE_INFO, 2140)     /* u8 progress, u8 n, n {u8 kind, u8 count} */                        \
    X(LOVETREE_STATE_REQUEST, 16000)                                                              \
    X(LOVETREE_STATE, 16001)   /* i32 code; 0: i32 x3, 4 {i32, i32}, i32 x5 */                    \
    X(LOVETREE_REFRESH, 16002) /* guarded unless free */                                          \
    X(LOVETREE_REFRESHED, 16003)                                                                  \
    X(LOVETREE_LIGHT, 16004) /* i32 candidate 0..4 */                                             \
    X(LOVETREE_LIT, 16005)                                                                        \
    X(LOVETREE_PRIZES_REQUEST, 16006)                                                             \
    X(LOVETREE_PRIZES, 16007) /* i32 code; 0: 10 x i32 x6 */                                      \
    X(LOVETREE_PRIZE_DRAW, 16008) /* i32 prize index */                                           \
    X(LOVETREE_PRIZE_DRAWN, 16009)                                                                \
    X(LOVETREE_EXCHANGE_LIST_REQUEST, 16010)                                                      \
    X(LOVETREE_EXCHANGE_LIST, 16011)                                                              \
    X(LOVETREE_EXCHANGE, 16012) /* i32 record index */                                            \
    X(LOVETREE_EXCHANGED, 16013)                                                                  \
    X(LOVETREE_GLOW, 16014) /* no fields: the tree lights up */                                    \
    X(PARTNER_QUERY, 12000) /* no fields: answered by 12001 */                                    \
    X(PARTNER_TEAM_INFO, 12001) /* i32; 0: the partner record */                                  \
    X(PARTNER_CREATE, 12002) /* str team name; guarded */                                         \
    X(PARTNER_CHECK_NAME, 12004) /* str team name */                                              \
    X(PARTNER_CHECK_NAME_ACK, 12005) /* i32 result */                                             \
    X(PARTNER_TRANSFER, 12006) /* no fields */                                                    \
    X(PARTNER_TRANSFER_ACK, 12007) /* i32 result */                                               \
    X(PARTNER_DISSOLVE, 12008) /* no fields */                                                    \
    X(PARTNER_DISSOLVE_ACK, 12009) /* i32 result */                                               \
    X(PARTNER_INVITE, 12010) /* str invitee */                                                    \
    X(PARTNER_INVITE_ACK, 12011) /* i32; 0: str member */                                         \
    X(PARTNER_INVITATION, 12012) /* u32 team, str name, u16, str inviter */                       \
    X(PARTNER_INVITE_ANSWER, 12013) /* u8 yes, u32, str, u16, str */                              \
    X(PARTNER_KICK, 12014) /* no fields */                                                        \
    X(PARTNER_KICK_ACK, 12015) /* i32 result */                                                   \
    X(PARTNER_PRIZE_EXCHANGE_ACK, 12017) /* i32; 0: u16 tokens A, u16 B */                        \
    X(PARTNER_SIGN_UP, 12018) /* no fields */                                                     \
    X(PARTNER_SIGN_UP_ACK, 12019) /* i32; -4: i32 minutes */                                      \
    X(PARTNER_LEAVE, 12022) /* no fields */                                                       \
    X(PARTNER_LEAVE_ACK, 12023) /* i32 result */                                                  \
    X(PARTNER_SPARE_REQUEST, 12026) /* no fields; no screen sends it */                           \
    X(PARTNER_TEAM_DISSOLVED, 12028) /* not read: the captain dissolved */                        \
    X(CUP_PICK, 4115) /* u8 result byte: the prize cup */                                         \
    X(CUP_PRIZE, 4116) /* i32 kind, i32 amount */                                                  \
    /* the rainbow task, growth wings and puzzle pieces */                                        \
    X(RAINBOW_ACCEPT_ACK, 63303) /* i32 result; 0: u8 colour */                                   \
    X(RAINBOW_SUBMIT_ACK, 63305) /* i32 result; 0: u8 colour, u8 fast, u8 ring */                 \
    X(RAINBOW_PAY_ACK, 63309) /* i32 result; 0: u8 kind, u8 colour, i32 bonus, i32 min */         \
    X(RAINBOW_RESET, 63306) /* no fields; guarded */                                              \
    X(RAINBOW_RESET_ACK, 63307) /* i32 result */                                                  \
    X(RAINBOW_SKIP_WAIT, 63310) /* no fields; guarded */                                          \
    X(RAINBOW_SKIP_WAIT_ACK, 63311) /* i32 result */                                              \
    X(RAINBOW_KEEP, 63312) /* no fields; guarded */                                               \
    X(RAINBOW_KEEP_ACK, 63313) /* i32 result */                                                   \
    X(RAINBOW_COOLDOWN_REQUEST, 63314) /* no fields */                                            \
    X(RAINBOW_COOLDOWN, 63315) /* i32 cooldown minutes */                                         \
    X(WINGS_STATE_REQUEST, 7021) /* i32 wings */                                                  \
    X(WINGS_STATE, 7022) /* i32 base code, i32 level, i32 growth */                               \
    X(WINGS_COMPLETE, 7023) /* i32 wings, i32 task; guarded */                                    \
    X(WINGS_COMPLETE_ACK, 7024) /* i32 result */                                                  \
    X(WINGS_BUY, 7025) /* i32 wings, i32 extra task; guarded */                                   \
    X(WINGS_BUY_ACK, 7026) /* i32 result */                                                       \
    X(WINGS_LEVEL_UP, 7027) /* i32 wings */                                                       \
    X(WINGS_LEVEL_UP_ACK, 7028) /* i32 result; 0: i32 base code */                                \
    X(WINGS_EXTRA_REQUEST, 7029) /* i32 wings */                                                  \
    X(WINGS_EXTRA, 7030) /* 2 i32 extra task states */                                            \
    X(WINGS_LIST_REQUEST, 7031) /* no fields */                                                   \
    X(WINGS_LIST, 7032) /* i32 n, n i32 wings */                                                  \
    X(WINGS_TASKS_REQUEST, 7033) /* i32 wings */                                                  \
    X(WINGS_TASKS, 7034) /* task count i32 states */                                              \
    X(PIECES_REQUEST, 62001) /* no fields */                                                      \
    X(PIECES, 62002) /* i32 result; 0: u32 n, n {u32 code, u32, u32 count} */                     \
    X(PIECE_TASK_REQUEST, 62003) /* no fields */                                                  \
    X(PIECE_TASK, 62004) /* i32 result; 0: task block, i32 count, 6 i32 */                        \
    X(PIECE_TASK_ACCEPT, 62005) /* no fields; guarded from the sixth */                           \
    X(PIECE_TASK_ACCEPT_ACK, 62006) /* i32 result */                                              \
    X(PIECE_TASK_SUBMIT, 62007) /* no fields */                                                   \
    X(PIECE_TASK_SUBMIT_ACK, 62008) /* i32 result; 0: task block */                               \
    X(PIECE_TASK_ABANDON, 62009) /* no fields */                                                  \
    X(PIECE_TASK_ABANDON_ACK, 62010) /* i32 result; 0: task block */                              \
    X(PIECE_TASK_CHANGE, 62011) /* no fields; guarded */                                          \
    X(PIECE_TASK_CHANGE_ACK, 62012) /* i32 result; 0: task block */                               \
    X(PIECE_TO_ELEMENT, 62015) /* i32 raw piece */                                                \
    X(PIECE_TO_ELEMENT_ACK, 62016) /* i32 result; 0: i32 element */                               \
    X(PIECE_PRICES_REQUEST, 62017) /* no fields */                                                \
    X(PIECE_PRICES, 62018) /* i32 result; 0: 7 i32 */                                             \
    X(PIECE_TRANSFORM, 62019) /* i32 raw piece, i32 target or 255; guarded */                     \
    X(PIECE_TRANSFORM_ACK, 62020) /* i32 result; 0: i32 raw piece */                              \
    X(PUZZLE_EXCHANGE, 62021) /* i32 puzzle id */                                                 \
    X(PUZZLE_EXCHANGE_ACK, 62022) /* i32 result */                                                 \
    X(AGENCY_COMPANY_REQUEST, 63001) /* no fields: the own company */                              \
    X(AGENCY_COMPANY, 63002) /* i32 result; 0: i32 coins, level, exp, satisfaction, evaluation */  \
    X(AGENCY_ACADEMY_REQUEST, 63021) /* no fields */                                               \
    X(AGENCY_ACADEMY_LIST, 63022) /* i32 result; 0: i32 level, n, n {str, i32 hours, secs, kind} */\
    X(AGENCY_HELP_STUDY, 63025) /* str owner, str star */                                          \
    X(AGENCY_HELP_STUDY_RESULT, 63026) /* i32 result; 0: u8, str; 1: str */                        \
    X(AGENCY_STUDY_NOTICE, 63028) /* i32 result; 1: str, i32 exp; 0: str */                        \
    X(AGENCY_RESEARCH_REQUEST, 63029) /* no fields */                                              \
    X(AGENCY_RESEARCH_LIST, 63030) /* i32 result; 0: i32 level, i32 per group, research, secs */   \
    X(AGENCY_RESEARCH_SPEEDUP_RESULT, 63034) /* i32 result; 0: i32 M, secs */                      \
    X(AGENCY_STOCK_REQUEST, 63035) /* no fields */                                                 \
    X(AGENCY_STOCK_LIST, 63036) /* i32 result; 0: i32 n, n {i32 row, star, kind, stock} */         \
    X(AGENCY_PRODUCTION_REQUEST, 63037) /* no fields */                                            \
    X(AGENCY_PRODUCTION_LIST, 63038) /* i32 result; 0: i32 n, n {i32 star, str, i32 x 4} */        \
    X(AGENCY_STUDY_CHECK, 63043) /* str star */                                                    \
    X(AGENCY_STUDY_RESULT, 63044) /* i32 result; 0: str, i32 secs[, i32 exp when 0] */             \
    X(AGENCY_PRODUCTION_CHECK, 63045) /* str owner, i32 star */                                    \
    X(AGENCY_PRODUCTION_RESULT, 63046) /* i32 result; 0: str, i32 star, secs */                    \
    X(AGENCY_HARVEST, 63047) /* str owner, i32 star */                                             \
    X(AGENCY_HARVEST_RESULT, 63048) /* i32 result; 0: str, i32 star, amount; 1, 2, 6: str, i32 */  \
    X(AGENCY_FORCED_HARVEST, 63049) /* i32 star */                                                 \
    X(AGENCY_FORCED_HARVEST_RESULT, 63050) /* i32 result; 0: i32 star */                           \
    X(AGENCY_PRODUCTION_STARTED, 63053) /* str owner, u8, i32 star, str, i32 kind, qty, secs */    \
    X(AGENCY_CUSTOMER_KINDS_REQUEST, 63054) /* no fields */                                        \
    X(AGENCY_CUSTOMER_KINDS, 63055) /* i32 result; 0: i32 n, n {i32 key, value, kind} */           \
    X(AGENCY_CUSTOMER_SERVED, 63056) /* i32 key, i32 action */                                     \
    X(AGENCY_NEW_CUSTOMER, 63057) /* i32 result; 0: i32 slot, i32, i32, u8 opened */               \
    X(AGENCY_SHOP_STATUS_REQUEST, 63058) /* no fields */                                           \
    X(AGENCY_SHOP_STATUS, 63059) /* i32 result; 0: u8 up, i32 x 3, n, n stock rows */              \
    X(AGENCY_FACILITY_REQUEST, 63060) /* no fields */                                              \
    X(AGENCY_FACILITY_LEVELS, 63061) /* i32 result; 3 x {i32 level, secs} */                       \
    X(AGENCY_UPGRADE, 63062) /* i32 facility kind (3 the company) */                               \
    X(AGENCY_UPGRADE_RESULT, 63063) /* i32 result; 0: i32 spent */                                 \
    X(AGENCY_RESEARCH_CHECK, 63064) /* no fields */                                                \
    X(AGENCY_RESEARCH_RESULT, 63065) /* i32 result; 0: i32 secs */                                 \
    X(AGENCY_FRIEND_COMPANIES_REQUEST, 63066) /* i32 n, n str */                                   \
    X(AGENCY_FRIEND_COMPANIES, 63067) /* i32 result; 0: i32 n, n companies */                      \
    X(AGENCY_FACILITY_CHECK, 63070) /* i32 facility kind */                                        \
    X(AGENCY_FACILITY_CHECK_RESULT, 63071) /* i32 result; 0: i32 kind, secs */                     \
    X(AGENCY_COMPANY_STARS_REQUEST, 63072) /* str owner */                                         \
    X(AGENCY_COMPANY_STARS, 63073) /* i32 result; 0: i32 n, n stars */                             \
    X(AGENCY_STREET_RESULT, 63077) /* i32 result; 0: str, i32 state */                             \
    X(AGENCY_PRODUCTION_SPEEDUP_RESULT, 63089) /* i32 result; 0: i32 star, secs, M; 3: i32 star */ \
    X(AGENCY_SATISFACTION, 63090) /* i32 satisfaction, no result */                                \
    X(AGENCY_LEAVE, 63091) /* no fields: the agency is left */                                     \
    X(AGENCY_SATISFACTION_BOUGHT, 63093) /* i32 result; 0: u8, i32 M, satisfaction */              \
    X(AGENCY_STUDY, 63023) /* i32 classroom, hours, n, n str */                                    \
    X(AGENCY_STUDY_STARTED, 63024) /* i32 result; 0: i32 kind, cost, M */                          \
    X(AGENCY_RESEARCH, 63031) /* i32 group + 1, level */                                           \
    X(AGENCY_RESEARCH_STARTED, 63032) /* i32 result; 0: i32 group + 1, M */                        \
    X(AGENCY_RESEARCH_SPEEDUP, 63033) /* i32 choice (row + 1) */                                   \
    X(AGENCY_STUDY_STOP, 63039) /* str star */                                                     \
    X(AGENCY_STUDY_STOPPED, 63040) /* i32 result; 0: str, i32 exp */                               \
    X(AGENCY_STUDY_STOP_ALL, 63041) /* no fields */                                                \
    X(AGENCY_STUDY_STOPPED_ALL, 63042) /* i32 result; 0: i32 n, n {str, i32 exp} */                \
    X(AGENCY_PRODUCE, 63051) /* i32 star, kind, minutes */                                         \
    X(AGENCY_PRODUCE_RESULT, 63052) /* i32 result; 0: i32 star, kind, qty, cost, minutes, secs */  \
    X(AGENCY_UPGRADE_SPEEDUP, 63068) /* i32 facility kind, choice (row + 1) */                     \
    X(AGENCY_UPGRADE_SPEEDUP_RESULT, 63069) /* i32 result; 0: i32 M, secs */                       \
    X(AGENCY_RESEARCH_CANCEL, 63078) /* no fields */                                               \
    X(AGENCY_RESEARCH_CANCELLED, 63079) /* i32 result */                                           \
    X(AGENCY_PRODUCTION_SPEEDUP, 63088) /* i32 star, i32 row */                                    \
    X(AGENCY_SCOUT_REPORT_REQUEST, 63007) /* no fields */                                          \
    X(AGENCY_SCOUT_REPORT, 63008) /* i32 result; 0: i32, u32 secs, 4 candidates */                 \
    X(AGENCY_SIGN_STAR, 63009) /* str candidate name */                                            \
    X(AGENCY_SIGN_STAR_RESULT, 63010) /* i32 result; 0: candidate, i32 star id */                  \
    X(AGENCY_NEW_REPORT, 63011) /* i32 1 paid (guarded) or 0 due */                                \
    X(AGENCY_NEW_REPORT_RESULT, 63012) /* i32 result; 0: 4 candidates; 2: u32 secs */              \
    X(AGENCY_RELEASE_STAR, 63080) /* str star name */                                              \
    X(AGENCY_RELEASE_STAR_RESULT, 63081) /* i32 result */                                          \
    X(AGENCY_STAR_LEVEL_UP, 63082) /* str star name */                                             \
    X(AGENCY_STAR_LEVEL_UP_RESULT, 63083) /* i32 result; 0: str, i32 level, f32 x 3 */             \
    X(AGENCY_LEVEL_RANK_REQUEST, 63084) /* i32 page index */                                       \
    X(AGENCY_LEVEL_RANK, 63085) /* i32 result; 0: i32 total, own entry, k entries */               \
    X(AGENCY_MONEY_RANK_REQUEST, 63086) /* i32 page index */                                       \
    X(AGENCY_MONEY_RANK, 63087) /* i32 result; 0: i32 total, own entry, k entries */               \
    X(RANK_INTEGRATE_PAGE, 55000)    /* i32 page index, 0-based */                                \
    X(RANK_OWN_PLACE_REQUEST, 55014) /* i32 ranking kind 0..8 */                                  \
    X(RANK_INTEGRATE_PAGE_ACK, 55001) /* u8 n, n 60-byte Integrate rows */                        \
    X(RANK_LEVEL_PAGE, 55002)        /* i32 page index */                                         \
    X(RANK_LEVEL_PAGE_ACK, 55003)    /* u8 n, n 32-byte rows */                                   \
    X(RANK_ANGEL_PAGE, 55004)        /* i32 page index */                                         \
    X(RANK_ANGEL_PAGE_ACK, 55005)    /* u8 n, n 36-byte rows */                                   \
    X(RANK_WIN_PAGE, 55006)          /* i32 page index */                                         \
    X(RANK_WIN_PAGE_ACK, 55007)      /* u8 n, n 36-byte rows */                                   \
    X(RANK_CHARM_PAGE, 55008)        /* i32 page index */                                         \
    X(RANK_CHARM_PAGE_ACK, 55009)    /* u8 n, n 32-byte rows */                                   \
    X(RANK_ONLINE_PAGE, 55010)       /* i32 page index */                                         \
    X(RANK_ONLINE_PAGE_ACK, 55011)   /* u8 n, n 32-byte rows */                                   \
    X(RANK_FAMOUS_PAGE, 55012)       /* i32 page index */                                         \
    X(RANK_FAMOUS_PAGE_ACK, 55013)   /* u8 n, n 32-byte rows */                                   \
    X(RANK_OWN_PLACE, 55015)         /* i32 result; 0: the kind's row */                          \
    X(RANK_ADMIRE_PAGE, 55022)       /* i32 page index */                                         \
    X(RANK_ADMIRE_PAGE_ACK, 55023)   /* u8 n, n 32-byte rows */                                   \
    X(RANK_INTIMATE_PAGE, 55024)     /* i32 page index */                                         \
    X(RANK_INTIMATE_PAGE_ACK, 55025) /* i32 n, n rows by field */                                 \
    X(RANK_TOTAL_REQUEST, 55020)     /* no fields */                                              \
    X(AGENCY_DAILY_GRADE_REQUEST, 63074) /* no fields */                                           \
    X(AGENCY_DAILY_GRADE, 63075) /* i32 n, n {u32 num, den, gross, rec, film, mag; str} */         \
    X(AGENCY_BUY_SATISFACTION, 63092) /* u8 package 0..2 */                                        \
    X(RANK_TOTAL, 55021)             /* i32 the Integrate row total */
// clang-format on

#define MRV_MESSAGE_ID_CONSTANT(name, id) constexpr uint16_t MSG_##name = id;
MRV_MESSAGE_IDS(MRV_MESSAGE_ID_CONSTANT)
#undef MRV_MESSAGE_ID_CONSTANT

struct MessageIdName {
    const char* name;  // without the MSG_ prefix
    uint16_t    id;
};

#define MRV_MESSAGE_ID_ROW(name, id) MessageIdName{#name, id},
inline constexpr MessageIdName MESSAGE_ID_TABLE[] = {MRV_MESSAGE_IDS(MRV_MESSAGE_ID_ROW)};
#undef MRV_MESSAGE_ID_ROW
