/*
 * Serves constant name lists for avatar choices, skeleton files and speech-bubble pictures. The
 * source rows are compile-time string views; the first request for a list turns them all into one
 * set of strings that later calls share. The span functions hand out whole lists, and the
 * single-name functions compute a row and look it up in such a list. Unknown enum values fall back
 * to the first list, while a row outside its list gives an empty text.
 */
#include "AvatarChoiceTables.h"

#include <array>
#include <string_view>
#include <vector>

#include "gamedata/TextTable_local.h"

namespace {

// Female rows first, then male rows.
constexpr std::string_view kSkinTones[] = {"正常", "褐色", "浅黑", "正常", "褐色", "浅黑"};
constexpr std::string_view kBodyShapes[] = {"偏瘦", "正常", "丰满", "偏瘦", "正常", "丰满"};
constexpr std::string_view kHair[]       = {
          "诱惑女佣", "俏皮郊游帽", "长发", "短发", "紫发", "艳红先锋", "红发", "蓝发",
};
constexpr std::string_view kTops[] = {
    "水色诱惑", "可爱条纹", "白色上衣",     "蓝色上衣",
    "色彩背心", "赛车装",   "白色运动短衫", "红色运动短衫",
};
constexpr std::string_view kBottoms[] = {
    "紫色轻盈", "动漫少女", "白色短裤",   "红色短裤",
    "璀璨牛仔", "舞台牛仔", "迷彩休闲裤", "黑色休闲裤",
};
constexpr std::string_view kShoes[] = {
    "紫色凉鞋", "飞天小猪",   "深色套鞋", "浅色套鞋",
    "透气新款", "白色软皮鞋", "红色鞋子", "蓝色鞋子",
};

// The names hold both genders, so each list needs exactly twice count rows; AvatarChoiceName
// computes its row from that.
struct ChooserSource {
    std::span<const std::string_view> names;
    int                               count;  // choices per gender
};

// In AvatarChooser order.
constexpr ChooserSource kChoosers[] = {
    {kSkinTones, 3}, {kBodyShapes, 3}, {kHair, 4}, {kTops, 4}, {kBottoms, 4}, {kShoes, 4},
};
constexpr size_t kChooserCount = std::size(kChoosers);

// The position is the skeleton byte of the player record, so rows must not be reordered even
// though file names repeat.
constexpr std::string_view kMaleSkeletons[] = {
    "male.hrc", "manbone.hrc", "manbone.hrc", "male.hrc", "manbone.hrc",
};
constexpr std::string_view kFemaleSkeletons[] = {
    "female.hrc", "womanbone.hrc", "womanbone.hrc", "female.hrc", "womanbone.hrc",
};

// Row n must hold the file for code kFirstPetModelCode + n, because the lookup goes by position
// and never reads the number in the name.
constexpr std::string_view kPetSkeletons[] = {
    "1000145_aijiaotuo_one_1.hrc",        "1000146_shitoupangxie_one_1.hrc",
    "1000147_xiaozhu_one_1.hrc",          "1000148_fuguicaored_one_1.hrc",
    "1000149_fuguicaogold_one_1.hrc",     "1000150_aijiaoxiang_one_1.hrc",
    "1000151_tubaobaowoman_one_1.hrc",    "1000152_tubaobaoman_one_1.hrc",
    "1000153_soujiuquan_one_1.hrc",       "1000154_xiaopanghou_one_1.hrc",
    "1000155_heilingmao_one_1.hrc",       "1000156_xiaomianyang_one_1.hrc",
    "1000157_changbihou_one_1.hrc",       "1000158_xiaoxianrenlv_one_1.hrc",
    "1000159_xiaoxianrenhe_one_1.hrc",    "1000160_bianselonghuang_one_1.hrc",
    "1000161_bianselonghong_one_1.hrc",   "1000162_shamohema_one_1.hrc",
    "1000163_fanshurenzhehong_one_1.hrc", "1000164_fanshurenzheqing_one_1.hrc",
    "1000165_xiaoliebinghong_one_1.hrc",  "1000166_xiaoliebingyin_one_1.hrc",
    "1000167_jiqiboss_one_1.hrc",
};
// Catches a row added or lost, which would shift the codes after it; it cannot notice two rows
// that changed places.
static_assert(std::size(kPetSkeletons) == 23);

// Prefix and suffix around the bubble kind number k = row + 1, in BubblePictureList order.
struct BubblePattern {
    std::string_view prefix;
    std::string_view suffix;
};
// The second and third lists have the same file names, so only the folder the caller adds can tell
// them apart.
constexpr BubblePattern kBubblePatterns[] = {
    {"N", ".an"}, {"", ".an"}, {"", ".an"}, {"", ".msk"}, {"T", ".an"},
};
constexpr size_t kBubbleListCount = std::size(kBubblePatterns);

struct ChoiceTables {
    std::array<std::vector<std::string>, kChooserCount>    choices;
    std::vector<std::string>                               maleSkeletons;
    std::vector<std::string>                               femaleSkeletons;
    std::vector<std::string>                               petSkeletons;
    std::array<std::vector<std::string>, kBubbleListCount> bubbles;
};

// The tables are built once, on the first call, and are not changed afterwards. They live until
// the program ends, so the spans and string references given out by the functions below stay
// valid.
const ChoiceTables& GetChoiceTables() {
    static const ChoiceTables tables = [] {
        ChoiceTables built;
        for (size_t i = 0; i < kChooserCount; ++i) {
            built.choices[i] = GbkList(kChoosers[i].names);
        }
        // File names go through PlainList and not GbkList, which is for the Chinese names shown to
        // the player.
        built.maleSkeletons   = PlainList(kMaleSkeletons);
        built.femaleSkeletons = PlainList(kFemaleSkeletons);
        built.petSkeletons    = PlainList(kPetSkeletons);
        for (size_t list = 0; list < kBubbleListCount; ++list) {
            // File numbers start at 1 while rows start at 0: bubble kind 0 gets "N1.an" in the
            // Frame list and kind 10 gets "N11.an".
            for (size_t k = 1; k <= kBubbleKindCount; ++k) {
                built.bubbles[list].push_back(std::string(kBubblePatterns[list].prefix) +
                                              std::to_string(k) +
                                              std::string(kBubblePatterns[list].suffix));
            }
        }
        return built;
    }();
    return tables;
}

// A value outside the enum, including a negative one that the cast makes huge, selects the first
// chooser, so the arrays are never indexed past their end.
size_t ChooserIndex(AvatarChooser chooser) {
    const size_t index = static_cast<size_t>(chooser);
    return index < kChooserCount ? index : 0;
}

size_t BubbleListIndex(BubblePictureList list) {
    const size_t index = static_cast<size_t>(list);
    return index < kBubbleListCount ? index : 0;
}

}  // namespace

int AvatarChoiceCount(AvatarChooser chooser) {
    return kChoosers[ChooserIndex(chooser)].count;
}

std::span<const std::string> AvatarChoiceNames(AvatarChooser chooser) {
    return GetChoiceTables().choices[ChooserIndex(chooser)];
}

const std::string& AvatarChoiceName(AvatarChooser chooser, int gender, int choice) {
    const int count = AvatarChoiceCount(chooser);
    // The choice is held to its own gender's count. Without that, hair choice 4 for gender 0 would
    // land on row 4, the first male row.
    if (gender < 0 || gender > 1 || choice < 0 || choice >= count) {
        return TableEmptyText();
    }
    // Male top 2 is row 1 * 4 + 2 = 6, "白色运动短衫".
    return TextAt(AvatarChoiceNames(chooser), static_cast<size_t>(gender * count + choice));
}

std::span<const std::string> MaleSkeletonFiles() {
    return GetChoiceTables().maleSkeletons;
}
std::span<const std::string> FemaleSkeletonFiles() {
    return GetChoiceTables().femaleSkeletons;
}

// The bytes 254 and 255 need no case of their own, as they lie far past the five rows. Any
// non-zero gender counts as male here, whereas AvatarChoiceName accepts only 0 and 1.
const std::string& FigureSkeletonFile(int gender, int skeletonByte) {
    return TextAtIndex(gender != 0 ? MaleSkeletonFiles() : FemaleSkeletonFiles(), skeletonByte);
}

std::span<const std::string> PetSkeletonFiles() {
    return GetChoiceTables().petSkeletons;
}

const std::string& PetSkeletonFile(int32_t petCode) {
    // Code 1000147 gives row 2. The code is widened before the subtraction so that a very low one
    // cannot overflow 32 bits; it becomes a negative row, which has no text.
    return TextAtIndex(PetSkeletonFiles(), static_cast<long long>(petCode) - kFirstPetModelCode);
}

std::span<const std::string> BubblePictures(BubblePictureList list) {
    return GetChoiceTables().bubbles[BubbleListIndex(list)];
}

const std::string& BubblePicture(BubblePictureList list, int bubbleKind) {
    return TextAtIndex(BubblePictures(list), bubbleKind);
}
