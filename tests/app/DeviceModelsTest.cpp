/*
 * Checks how a reader's model, connection type and status become texts and tree images. The text
 * functions give string ids, which the tests load from the resources, so an id without its text
 * fails too. The image numbers index the pictures that the last test looks up among the embedded
 * files.
 */
#include <gtest/gtest.h>

#include "app/core/DeviceModels.h"
#include "app/records/DeviceListItem.h"
#include "resources/Resources.h"

namespace {

TEST(DeviceModels, TypeAndConnectionTexts)
{
    // Models without a name, such as 8 and 12, must load as an empty text and not as a null
    // pointer.
    const std::pair<uint32_t, const char*> types[] = {
        {0, "Kavio"}, {1, "NKR-ZQORVXX-WQ"}, {2, "NKR-ZQSX-WQ"}, {3, "Wenlo"}, {4, "Tarvo"}, {5, "Ulvan"},
        {6, "Lunet"}, {7, "Yarrow"}, {8, ""}, {9, ""}, {10, "Vimra"}, {11, "Rundo"}, {22, "RF-Device"}, {12, ""},
    };
    for (auto [model, text] : types)
        EXPECT_STREQ(ostrel::res::LoadStringId(GetDeviceTypeTextID(model)), text) << model;
    const std::pair<uint32_t, const char*> conns[] = {
        {1, "Ethernet"}, {2, "Wireless Lan"}, {4, "RS485"}, {5, "Virtual USB"}, {8, "RS232"}, {16, "USB"}, {3, ""},
    };
    for (auto [type, text] : conns)
        EXPECT_STREQ(ostrel::res::LoadStringId(GetConnTypeTextID(type)), text) << type;
}

TEST(DeviceModels, TreeImageByModelAndStatus)
{
    struct Case {
        uint32_t model;
        int32_t status;
        int image;
    };
    // Most models own four images in a row: normal, other error, -313 and -9997. A Kavio at -201
    // gives 10 + 1 = 11. The RF reader stays at 26, and unknown models stay at 10.
    const Case cases[] = {
        {MODEL_KAVIO, 100, 10}, {MODEL_KAVIO, 0, 10},     {MODEL_KAVIO, -201, 11}, {MODEL_KAVIO, -313, 12},
        {MODEL_KAVIO, -9997, 13}, {MODEL_ORVEX, 5, 14},   {MODEL_SELKA, -1, 19},   {MODEL_WENLO, -313, 30},
        {MODEL_TARVO, -9997, 36}, {MODEL_ULVAN, 100, 37}, {MODEL_LUNET, -402, 43}, {MODEL_YARROW, 100, 46},
        {MODEL_VIMRA, -313, 52},  {MODEL_RUNDO, -9997, 69}, {MODEL_RF_READER, -313, 26}, {MODEL_RF_READER, 100, 26},
        {MODEL_ZELK_IO, -313, 10}, {12, -9997, 10},       {99, 100, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDeviceImageIndex(c.model, c.status), c.image) << c.model << "/" << c.status;
}

} // namespace

namespace {

TEST(DeviceModels, EveryTreeImageIsEmbedded)
{
    // Every image a device can show, and the rest of the tree image list, is compiled in.
    for (int i = 0; i < 70; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "tree_%02d.png", i);
        auto file = ostrel::res::FindEmbeddedFile(name);
        ASSERT_TRUE(file) << name;
        // A PNG file starts with a byte that is not a letter, so the name is read from the second
        // byte on.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data) + 1, 3), "PNG") << name;
    }
}

} // namespace
