#include "gamedata/player/AvatarChoiceTables.h"

#include <gtest/gtest.h>

#include <climits>

#include "GbkBytes.h"
#include "platform/Gbk.h"

namespace {

TEST(AvatarChoiceTables, ChoiceNamesByGenderAndChoice) {
    struct Case {
        AvatarChooser chooser;
        int           gender;
        int           choice;
        const char*   name;  // empty: none
    };
    const Case cases[] = {
        {AvatarChooser::SkinTone, 0, 0, "正常"},
        {AvatarChooser::SkinTone, 1, 2, "浅黑"},
        {AvatarChooser::BodyShape, 0, 2, "丰满"},
        {AvatarChooser::BodyShape, 1, 0, "偏瘦"},
        {AvatarChooser::Hair, 0, 0, "诱惑女佣"},
        {AvatarChooser::Hair, 1, 0, "紫发"},
        {AvatarChooser::Hair, 1, 3, "蓝发"},
        {AvatarChooser::Top, 0, 1, "可爱条纹"},
        {AvatarChooser::Top, 1, 2, "白色运动短衫"},
        {AvatarChooser::Bottom, 0, 0, "紫色轻盈"},
        {AvatarChooser::Bottom, 1, 3, "黑色休闲裤"},
        {AvatarChooser::Shoes, 0, 1, "飞天小猪"},
        {AvatarChooser::Shoes, 1, 3, "蓝色鞋子"},
        // A choice never reaches into the other gender's rows.
        {AvatarChooser::SkinTone, 0, 3, ""},
        {AvatarChooser::Hair, 0, 4, ""},
        {AvatarChooser::Hair, 1, 4, ""},
        {AvatarChooser::Shoes, 0, -1, ""},
        {AvatarChooser::Shoes, 2, 0, ""},
        {AvatarChooser::Shoes, -1, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AvatarChoiceName(c.chooser, c.gender, c.choice), Gbk(c.name));
    }
    EXPECT_EQ(AvatarChoiceName(AvatarChooser::Hair, 1, 0), "\xD7\xCF\xB7\xA2");  // 紫发
    EXPECT_EQ(AvatarChoiceName(AvatarChooser::Shoes, 0, 1), IconvGbk("飞天小猪"));

    const AvatarChooser all[] = {AvatarChooser::SkinTone, AvatarChooser::BodyShape,
                                 AvatarChooser::Hair,     AvatarChooser::Top,
                                 AvatarChooser::Bottom,   AvatarChooser::Shoes};
    for (const AvatarChooser chooser : all) {
        EXPECT_EQ(AvatarChoiceNames(chooser).size(),
                  static_cast<size_t>(AvatarChoiceCount(chooser) * 2));
    }
}

TEST(AvatarChoiceTables, FigureSkeletons) {
    struct Case {
        int         gender;
        int         skeleton;
        const char* file;
    };
    const Case cases[] = {
        {1, 0, "male.hrc"},
        {1, 1, "manbone.hrc"},
        {1, 3, "male.hrc"},
        {1, 4, "manbone.hrc"},
        {7, 0, "male.hrc"},
        {0, 0, "female.hrc"},
        {0, 2, "womanbone.hrc"},
        {0, 3, "female.hrc"},
        {0, 4, "womanbone.hrc"},
        {0, 255, ""},
        {1, 254, ""},
        {1, 5, ""},
        {0, 253, ""},
        {0, -1, ""},
        {1, INT_MAX, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FigureSkeletonFile(c.gender, c.skeleton), c.file)
            << c.gender << " " << c.skeleton;
    }
    EXPECT_EQ(MaleSkeletonFiles().size(), 5u);
    EXPECT_EQ(FemaleSkeletonFiles().size(), 5u);
}

TEST(AvatarChoiceTables, PetSkeletons) {
    const auto files = PetSkeletonFiles();
    ASSERT_EQ(files.size(), 23u);
    EXPECT_EQ(PetSkeletonFile(1000145), "1000145_aijiaotuo_one_1.hrc");
    EXPECT_EQ(PetSkeletonFile(1000160), "1000160_bianselonghuang_one_1.hrc");
    EXPECT_EQ(PetSkeletonFile(1000167), "1000167_jiqiboss_one_1.hrc");
    for (const int32_t code : {1000144, 1000168, 0, -1, INT_MIN, INT_MAX}) {
        EXPECT_EQ(PetSkeletonFile(code), "") << code;
    }
    // Every name is its pet code, an underscore, the model name and "_one_1.hrc".
    for (size_t row = 0; row < files.size(); ++row) {
        const std::string code = std::to_string(kFirstPetModelCode + static_cast<int32_t>(row));
        EXPECT_EQ(files[row].rfind(code + "_", 0), 0u) << files[row];
        EXPECT_TRUE(files[row].ends_with("_one_1.hrc")) << files[row];
    }
}

TEST(AvatarChoiceTables, BubblePictures) {
    struct Case {
        BubblePictureList list;
        int               kind;
        const char*       name;
    };
    const Case cases[] = {
        {BubblePictureList::Frame, 0, "N1.an"},
        {BubblePictureList::Frame, 10, "N11.an"},
        {BubblePictureList::FirstState, 0, "1.an"},
        {BubblePictureList::SecondState, 9, "10.an"},
        {BubblePictureList::Mask, 10, "11.msk"},
        {BubblePictureList::StylePreview, 0, "T1.an"},
        {BubblePictureList::StylePreview, 10, "T11.an"},
        {BubblePictureList::Frame, 11, ""},
        {BubblePictureList::Mask, -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BubblePicture(c.list, c.kind), c.name) << c.kind;
    }
    const auto first  = BubblePictures(BubblePictureList::FirstState);
    const auto second = BubblePictures(BubblePictureList::SecondState);
    ASSERT_EQ(first.size(), kBubbleKindCount);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), second.begin(), second.end()));
}

}  // namespace
