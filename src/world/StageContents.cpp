// What each scene id builds: map objects in node order and texture lists, the order the scene
// routines and stage objects index. The table is text compiled in:
//   id | objects | lists
// An entry goes on over lines that start with a space. An object is
// [folder\]stem[:mesh][+m[:motion]][@x,y,z][*scale][!add|!one|!col][~]; a token
// ending in '\' sets the folder of the tokens after it; "pot" is a house plant pot; "=" before a
// stem takes the pack from the scene's own archive. +m plays the mesh's namesake motion; ~ keeps
// the object unlinked. A list is OBJECT:name,name,... (OBJECT the map object whose pack holds the
// textures, '-' the scene's archive); "{001..032}" in a token counts through its range, and
// names without an extension get ".dds".

#include <cstdlib>
#include <map>
#include <sstream>

#include "world/StageScene.h"

namespace {

// The number before a list's colon counts objects from 0 after ranges are expanded. Pots count,
// folder tokens don't. In entry 49 the eight names from rank to exit are 0 to 7,
// backgoundbuild{001..009} takes 8 to 16, and light is therefore 17, the owner of the first list.
// Adding or removing an object in the middle means renumbering the lists that follow it. Every
// entry needs both bars, even with no lists.
const char* const STAGE_TABLE = R"(
0 | huishou+m@-56.555,101.897,275.672 zhaopai+m@-183.498,2.294,239.456 |
4 | sea_up sea_down chuan+m@-125,-33,519 beach:lang.msh sea | 0:b{001..032} ; 1:a{001..032}
5 | christmas+m@105,-33,236 merrychristmas | 1:merrychristmas{001..004} ; 0:christmas{001..004}
7 | sky+m@7.935,0,38.449 |
8 | jinzita+m zimu+m |
9 | guatan+m@-45.79,0,0 guatan+m@129.21,0,-83 guatan+m@-95.79,0,50*0.65 guatan+m@179.21,0,-83*0.65
    |
10 | house house@2168,0,0 mao+m@-140.636,69.757,170.121 qiqiu+m mao1+m@140.636,69.754,170.121 |
11 | screen caidai dengguang dideng dingdeng+m ding+m jiguang laba+m | 3:{343..346} ; 6:{01..09}_
    ; 2:guangx1_,guangx11
12 | fifa_guanggao fifa_renqun fifa_shanguang fifa_qiubei+m | 1:{001..009} ; 2:s{001..004}_
13 | fifanight_guanggao:fifa_guanggao.msh fifanight_renqun:fifa_renqun.msh
    fifanight_shanguang:fifa_shanguang.msh fifa_qiubei+m | 1:fifanight_renqun{001..009} ;
    2:s{001..004}_
14 | 14_haidi\ guang+m shanhu-bai shanhu-hong shanhu-lv shanhuzhi-bai shanhuzhi-hong shanhuzhi-lv
    sea_screen+m tv+m | 7:sea_screen{001..028}
15 | 15_donghua\ UV:15_UV.msh hua:15_hua.msh+m shu1:15_shu1.msh+m@-145.149,38.736,419.705
    shu2:15_shu2.msh+m@-79.26,40.744,433.129 shu3:15_shu3.msh+m@-18.138,40.17,435.768
    shu4:15_shu4.msh+m@133.498,38.343,415.02 |
16 | 16\di\ {1..21}:di{1..21}.msh+m 16\fangzi\ {1..5} {7..10} chengshi!add deng2 paizi xintiandi
    16\ sky+m@0,-120,0 jiguang{1..3}+m |
17 | 17_ditie\ dianshi die1+m die2+m diguang+m fushou1+m fushou2+m guangquan+m laba1+m laba2+m
    sky+m zhan+m zhuzi+m | 0:dianshi{001..030}
18 | 18_Boat\ beijing+m guajian1+m guajian2+m nihong qiao+m boat_screen shuimo water zhuandeng |
    3:nihong{001..012} ; 5:boat_screen{001..004} ; 6:shuimo{001..005} ; 7:water{001..010}
19 | pk\ guang{1..4}+m laba{1..11}+m shan zhuan+m | 15:Pkobj_deng_{001..003}
20 | 19_subway\ vt1:tv1.msh vt6:tv6.msh SUBWAY04 | 1:19_subway_vt6{01..24}
21 | saloon\laba\ {1..12}:laba{1..12}.msh+m saloon\deng\ {1..12}:deng{1..12}.msh saloon\ zhumen+m
    | 12:saloon_001,saloon_001
22 | fenmu\ dong1:guang4.msh gui:laba11.msh+m lanhuo:shan.msh gui2:laba12.msh+m sheguang+m
    sheguang2+m sheguang3+m dong2:donghua2.msh | 0:FenMuobj_Dong_mubei01_,FenMuobj_Dong_mubei02_ ;
    7:FenMuobj_Dong2_mubei01_,FenMuobj_Dong2_mubei02_ ; 1:FenMuobj_gui_gui01_,FenMuobj_gui_gui02_
    ; 3:FenMuobj_gui2_gui01_,FenMuobj_gui2_gui02_
23 | jiaoshi\ chuanghu chuanghufanse laba{1..10}+m |
24 | xuejing\ donghua+m biaodonghua | 1:Xuejing_Donghua_biao{01..05}_
25 | chuntian\ donghua:chuntiandonghua.msh huteidonghua:hudeichuntiandonghua.msh+m
    hudiedonghua{2..4}:hudeichuntiandonghua{2..4}.msh+m caodonghua:caochuntiandonghua.msh+m |
    1:chuntian_hudei{10..13} ; 2:chuntian_hudei{20..23} ; 3:chuntian_hudei{30..33} ;
    4:chuntian_hudei{40..43}
26 | lanqiuchang\ che{1..4}+m deng{1..3}+m huo laba{1..4}+m xiaodeng | 7:lanqiuchang_huo{001..009}
    ; 12:lanqiuchang_xiaodeng{001..003}
28 | niaochao\ chuan+m deng{1..4}:deng{1..4}_.msh feichuan+m pengshui:pengshui_.msh | 1:001_,
    niaochao_deng1002_,niaochao_deng1003_ ; 2:001_,niaochao_deng2002_,niaochao_deng2003_ ; 3:001_,
    niaochao_deng3002_ ; 4:001_,niaochao_deng4002_
29 | jiku\ jiuba pingmu | 0:00014,{0002..0008}_
30 | katonggonglu\ fengchedonghua:kongtongfengche.msh+m |
31 | =donghua =lightblue1 =lightblue2 | -:donghua{001..004} ; -:lightblue1{001..003} ;
    -:lightblue2{001..003}
32 | XinZuo\ water lawn |
34 | mapobj_34:donghua.msh | 0:shengdan_1,shengdan_2
37 | xuhuan\ feichuan+m guanghuan+m muxing pingmu01:pingmu1.msh pingmu02:pingmu2.msh
    pingmu03:pingmu3.msh+m shuixing feichuan2+m | 3:Xuhuan{1..8} ; 4:Xuhuan_pingmu{21..29}
38 | MonsterFire1!one MonsterFire2!one | 0:MonsterFire{1..10}
39 | pot pot pot cohabitFirst\furniture\ pc bed chest pic babybed sofa wall |
40 | pot pot pot pot CohabitSecondary\ diannaozuo cuang babybed shafa yigui yinxiang photo table
    qiangzhi |
41 | pot pot pot pot pot pot CohabitSenior\ diannao bedzhuangshi bed shafa babybed wutai yigui
    soundbox photo wall |
44 | candynormal:Room_scene.msh |
45 | candynight\ deng lang:Room_scene.msh tang1 tang2 xin | 0:deng{001..006} ; 2:tang1{001..004} ;
    3:tang2{001..018} ; 4:xin{001..003}
46 | MerryRoomA\ hunli_A:hunliA.msh |
47 | MerryRoomB\ hunli_B:hunliB.msh hunli_Bhua:hunliBhua.msh |
48 | MerryRoomC\ hunli_C:hunliC.msh hunli_Chua:hunliChua.msh |
49 | CommunityHall\ rank playzone wedding shop dance family house:com_house.msh exit
    backgoundbuild{001..009}!one light screen window!col guangzhu1+m@0,0,100!one~
    guangzhu2+m@0,0,100!one~ guangzhu3+m!one~ star{01..03}+m~ paideng{1..3} yanhua{1..3}!one~
    binqinlin
    binjilin1+m binjilin2+m bus1+m bus2 car cardonghua qiqiu+m renwu reqiqiu+m UFO+m:ufo.mot |
    17:001,light02,light03 ; 18:shequ001,screen{02..08} ; 26:pai01,paideng1_{02..14},paideng1_13,
    paideng1_14,paideng1_13,paideng1_14,paideng1_13,paideng1_14,paideng1_15,paideng1_16 ;
    27:dapai01,paideng2_02,dapai01,paideng2_{02..09} ; 28:paideng301,paideng3_{02..09} ;
    29:yanhua1_{02..12} ; 30:yanhua2_{02..13},yanhua2_13,yanhua2_13,yanhua2_13,yanhua2_13 ;
    31:yanhua3_{02..13} ; 35:shequ_bs01,shequ_bs02 ; 36:shequ_bss01,shequ_bss02 ; 38:shequ_xqc01,
    shequ_xqc02
50 | 3dhouse\ coumputer:computer.msh pot | 0:House_computer{000..019}
52 | Room_obj\ taizi~ |
53 | Room_obj\ taizi~ |
54 | Room_night_obj\ lang:Room_scene.msh tang1 tang2 xin deng | 1:tang1{001..004} ;
    2:tang2{001..018} ; 3:xin001,xin001,xin001,xin001,xin001,xin001,xin003,xin002,xin003 ;
    4:deng{001..006}
55 | VevivStar\ ware1:star.msh+m ware_tree:tree.msh+m |
56 | VevivStar\ ware2_1:Mword.msh+m ware2_2:Film.msh+m ware_tree:tree.msh+m |
57 | VevivStar\ ware3_1:Laba1.msh+m ware3_2:Laba2.msh+m ware3_3:Laba3.msh+m ware3_4:Door.msh+m
    ware_tree:tree.msh+m |
58 | VevivStar\ ware4_1:Ball.msh+m ware4_2:Camera.msh+m ware_tree:tree.msh+m |
59 | VevivStar\ ware5_1:Ball.msh+m ware5_2:Star.msh+m ware_tree:tree.msh+m |
256 | wutai\ BEIJINGBAN bujingdonghua dengdai1+m dengdai2+m diannaodeng{1..4}+m guanzhongdonghua
    hongqiudaoying hongqiunei hongqiuwai laba{1..8}+m | 0:beijingban{001..006} ;
    1:bujing{001..008} ; 8:guanzhong{001..004}
)";

// Strips spaces and tabs only; a text of nothing else comes back empty, which StageSplit relies on
// to drop blank parts.
std::string StageTrim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Empty parts vanish, so runs of spaces from indented continuation lines and a separator at the
// end do no harm. The other side of this is that a part's position shifts when one before it is
// blank.
std::vector<std::string> StageSplit(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string              part;
    std::istringstream       in(text);
    while (std::getline(in, part, separator)) {
        part = StageTrim(part);
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

// "a{01..03}b{1..3}" -> a01b1, a02b2, a03b3: every range in a token counts in step with the
// first; each keeps the width of its own first bound.
std::vector<std::string> ExpandRanges(const std::string& token) {
    // A token without a brace passes through as a single result. With one, it must hold the full
    // form {low..high}, as the searches below take the dots and the closing brace for granted.
    const size_t open = token.find('{');
    if (open == std::string::npos) {
        return {token};
    }
    const size_t             dots  = token.find("..", open);
    const size_t             close = token.find('}', open);
    // The first range alone decides how many tokens come out. The upper bound of a later range is
    // never read, so ranges in one token should have equal lengths.
    const int                first = std::atoi(token.substr(open + 1, dots - open - 1).c_str());
    const int                last  = std::atoi(token.substr(dots + 2, close - dots - 2).c_str());
    std::vector<std::string> out;
    for (int value = first; value <= last; ++value) {
        std::string expanded;
        size_t      at = 0;
        while (true) {
            const size_t o = token.find('{', at);
            if (o == std::string::npos) {
                expanded += token.substr(at);
                break;
            }
            const size_t      d       = token.find("..", o);
            const size_t      c       = token.find('}', o);
            const std::string lowText = token.substr(o + 1, d - o - 1);
            const int         low     = std::atoi(lowText.c_str());
            // Moves each range by the same step from its own low bound. For "x{3..5}y{08..10}" the
            // second round has value 4, a step of 1, so the parts become 4 and 8 + 1 = 9, padded
            // to "09": x4y09.
            std::string       number  = std::to_string(low + (value - first));
            // Pads up to the width of the low bound but never cuts, so {1..12} gives 1 to 12 and
            // {01..12} gives 01 to 12.
            while (number.size() < lowText.size()) {
                number.insert(0, "0");
            }
            expanded += token.substr(at, o - at) + number;
            at = c + 1;
        }
        out.push_back(expanded);
    }
    return out;
}

// Peels the suffixes off from the back, each step cutting the token at its mark, so they must be
// written in the order ~ last, then !, *, @ and +m before it. "guatan+m@-95.79,0,50*0.65" gives up
// scale 0.65, then the position -95.79, 0, 50, then the motion mark, and leaves the stem guatan
// with guatan.msh and guatan.mot.
MapObjectDef ParseObject(std::string token, const std::string& folder) {
    MapObjectDef object;
    object.folder = folder;
    // Has to be first, as the mark is the token's last character and would otherwise end up in the
    // blend word. The token must not be empty, which StageSplit ensures.
    if (token.back() == '~') {
        object.unlinked = true;
        token.pop_back();
    }
    if (const size_t bang = token.find('!'); bang != std::string::npos) {
        const std::string blend = token.substr(bang + 1);
        // Any word other than add or one selects SourceColour, including a misspelt one. Without
        // the mark the definition's default blend stays.
        object.blend            = blend == "add"   ? MapObjectBlend::Additive
                                  : blend == "one" ? MapObjectBlend::OneOne
                                                   : MapObjectBlend::SourceColour;
        token.resize(bang);
    }
    if (const size_t star = token.find('*'); star != std::string::npos) {
        object.scale = std::strtof(token.c_str() + star + 1, nullptr);
        token.resize(star);
    }
    if (const size_t at = token.find('@'); at != std::string::npos) {
        // All three numbers must be present, because they are indexed without a count check and
        // StageSplit drops blank ones; write a zero out as 0.
        const std::vector<std::string> xyz = StageSplit(token.substr(at + 1), ',');
        object.x                           = std::strtof(xyz[0].c_str(), nullptr);
        object.y                           = std::strtof(xyz[1].c_str(), nullptr);
        object.z                           = std::strtof(xyz[2].c_str(), nullptr);
        token.resize(at);
    }
    std::string motion;
    bool        hasMotion = false;
    // Taken before the search for the mesh colon. In "UFO+m:ufo.mot" the colon belongs to the
    // motion, and cutting here keeps it from being read as a mesh name.
    if (const size_t plus = token.find("+m"); plus != std::string::npos) {
        hasMotion = true;
        if (plus + 2 < token.size() && token[plus + 2] == ':') {
            motion = token.substr(plus + 3);
        }
        token.resize(plus);
    }
    // The folder is cleared because it is a place among the map object packs, and this stem is
    // looked for in the scene's own archive.
    if (token[0] == '=') {
        object.ownArchive = true;
        object.folder.clear();
        token.erase(0, 1);
    }
    if (const size_t colon = token.find(':'); colon != std::string::npos) {
        object.mesh = token.substr(colon + 1);
        token.resize(colon);
    }
    object.stem = token;
    // Must precede the motion default, which is built from the mesh name.
    if (object.mesh.empty()) {
        object.mesh = object.stem + ".msh";
    }
    // The default motion follows the mesh, not the stem: "hua:15_hua.msh+m" plays 15_hua.mot.
    if (hasMotion) {
        object.motion =
            motion.empty() ? object.mesh.substr(0, object.mesh.rfind('.')) + ".mot" : motion;
    }
    return object;
}

// Object words are handled from left to right, with the folder as the only state carried from one
// to the next. Lists are parsed on their own and refer to objects by number, so nothing here
// checks that the number exists.
StageContents ParseContents(const std::string& objects, const std::string& lists) {
    StageContents contents;
    std::string   folder;
    for (const std::string& word : StageSplit(objects, ' ')) {
        if (word.back() == '\\') {
            folder = word;
            continue;
        }
        // Expansion comes before parsing so that stem, mesh and suffixes are all per object:
        // "{1..21}:di{1..21}.msh+m" first becomes "1:di1.msh+m", "2:di2.msh+m" and so on.
        for (const std::string& token : ExpandRanges(word)) {
            // Only the bare word matches; "pot" with a suffix would be parsed as an ordinary
            // object. A pot still takes a number, so in entry 39 the three pots are 0 to 2 and pc
            // is 3.
            if (token == "pot") {
                MapObjectDef pot;
                pot.plantPot = true;
                contents.objects.push_back(pot);
            } else {
                contents.objects.push_back(ParseObject(token, folder));
            }
        }
    }
    for (const std::string& list : StageSplit(lists, ';')) {
        const size_t      colon = list.find(':');
        TextureListDef    def;
        const std::string owner = list.substr(0, colon);
        def.packObject          = owner == "-" ? -1 : std::atoi(owner.c_str());
        // Names keep their written order and repeats stay, as in entry 21, where saloon_001 fills
        // both places of the list. Merging equal names would shift the positions after them.
        for (const std::string& name : StageSplit(list.substr(colon + 1), ',')) {
            for (std::string expanded : ExpandRanges(name)) {
                // A dot anywhere in the expanded name counts as an extension. The test comes after
                // expansion because the range itself is written with dots.
                if (expanded.find('.') == std::string::npos) {
                    expanded += ".dds";
                }
                def.names.push_back(expanded);
            }
        }
        contents.lists.push_back(std::move(def));
    }
    return contents;
}

// Parses the whole text once, on the first call, and hands out the same map from then on. The
// reference stays valid for the rest of the run.
const std::map<int32_t, StageContents>& ContentTable() {
    static const std::map<int32_t, StageContents> table = [] {
        std::map<int32_t, StageContents> parsed;
        // An entry goes on over the lines that start with a space.
        std::string joined;
        // Lines are joined before they are split, since an entry's second bar can stand on a
        // continuation line, as in entry 9. At the last line break at[1] is the terminating zero,
        // so looking ahead stays inside the text.
        for (const char* at = STAGE_TABLE; *at != '\0'; ++at) {
            const bool continued = *at == '\n' && at[1] == ' ';
            joined += continued ? ' ' : *at;
        }
        std::istringstream in(joined);
        std::string        line;
        while (std::getline(in, line)) {
            const size_t bar1 = line.find('|');
            // Skips the empty line that the text begins with, right after the opening of the
            // literal.
            if (bar1 == std::string::npos) {
                continue;
            }
            const size_t bar2 = line.find('|', bar1 + 1);
            const int    id   = std::atoi(line.substr(0, bar1).c_str());
            // A repeated id replaces the earlier entry as a whole; the two are not merged.
            parsed[id] =
                ParseContents(line.substr(bar1 + 1, bar2 - bar1 - 1), line.substr(bar2 + 1));
        }
        return parsed;
    }();
    return table;
}

// Scene 6's lamp rows: the big row of 56 climbs back up both sides of the stage, the left ramp
// from the front and the right one down to it; the small row of 16 arcs over the back.
void AddLampRows(StageContents* contents) {
    // The lamps take object numbers 0 to 71 in this order: 0 to 27 on the left ramp, 28 to 55 on
    // the right, 56 to 71 in the small row.
    for (int i = 0; i < 72; ++i) {
        MapObjectDef lamp;
        lamp.stem = "deng";
        lamp.mesh = "deng.msh";
        if (i < 56) {
            // Counts up to 27 and back down, so the right ramp mirrors the left. Lamp 0 stands at
            // x -196.852, z 117.997; lamp 27 at x -126.085, z 269.737; lamp 28 at x 126.085 with
            // the same height and depth; lamp 55 is back at z 117.997 with x 196.852.
            const int   up   = i < 28 ? i : 55 - i;
            const float side = i < 28 ? 1.0f : -1.0f;
            lamp.x           = side * (-196.852f + 2.621f * static_cast<float>(up));
            lamp.y           = 87.769f + 1.405f * static_cast<float>(up);
            lamp.z           = 117.997f + 5.62f * static_cast<float>(up);
        } else {
            // Restarts the count for the small row. x runs evenly from -182.939 to 177.061, while
            // z rises to 195.559 at j 7 and 8 and falls back to 167.559 at j 15.
            const int j = i - 56;
            lamp.x      = -182.939f + 24.0f * static_cast<float>(j);
            lamp.y      = 121.997f;
            lamp.z      = 167.559f + 4.0f * static_cast<float>(j < 8 ? j : 15 - j);
        }
        contents->objects.push_back(lamp);
    }
    // Added after the lamps, so the wheel is object 72. Its height is left at the definition's
    // default.
    MapObjectDef wheel;
    wheel.stem   = "zhuanpan";
    wheel.mesh   = "zhuanpan.msh";
    wheel.motion = "zhuanpan.mot";
    wheel.x      = 114.56f;
    wheel.z      = 329.529f;
    contents->objects.push_back(wheel);
    // The 0 is the owner's object number: the textures come from the pack of the first lamp, and
    // lamp 0 has to stay first for that.
    contents->lists.push_back({0, {"1.dds", "2_.dds"}});
}

// Scene 3's light floor: a diamond of 16 x 16 boxes, then the ball.
void AddBoxFloor(StageContents* contents) {
    // Box r, c gets object number r * 16 + c, so swapping the two loops would renumber the floor.
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            MapObjectDef box;
            box.stem = "box";
            box.mesh = "box.msh";
            // Adding and subtracting the two indexes turns the square grid by 45 degrees. Box 0,0
            // is the corner at x -154.523, z 0; box 15,15 is the opposite one at x 154.511, z 0;
            // box 0,15 lies near x 0 at z 154.517.
            box.x    = -154.523f + 10.30113f * static_cast<float>(r + c);
            box.z    = 10.30113f * static_cast<float>(c - r);
            contents->objects.push_back(box);
        }
    }
    // Comes after the 256 boxes and so is object 256.
    MapObjectDef ball;
    ball.stem   = "ball";
    ball.mesh   = "ball.msh";
    ball.motion = "ball.mot";
    contents->objects.push_back(ball);
    contents->lists.push_back(
        {0, {"box_0.dds", "box_1.dds", "box_2.dds", "box_3.dds", "box_4.dds", "box_5.dds"}});
}

}  // namespace

// Scenes 3 and 6 are built by code and are tested first, so a table entry with either id would not
// be reached. An id found nowhere gives empty contents, not an error. The caller gets its own copy
// and may change it without touching the table.
StageContents StageContentsOf(int32_t sceneId) {
    StageContents contents;
    if (sceneId == 3) {
        AddBoxFloor(&contents);
    } else if (sceneId == 6) {
        AddLampRows(&contents);
    } else if (const auto found = ContentTable().find(sceneId); found != ContentTable().end()) {
        contents = found->second;
    }
    return contents;
}

// The folder already ends in a backslash, or is empty, so no separator is added. In scene 16 the
// sky object gives Datas\scene\Mapobj\16\sky.bin. Only folder and stem are used, not the mesh
// name, and neither ownArchive nor plantPot is looked at: the caller has to sort out those objects
// beforehand.
std::string MapObjectPack(const MapObjectDef& object) {
    return "Datas\\scene\\Mapobj\\" + object.folder + object.stem + ".bin";
}
