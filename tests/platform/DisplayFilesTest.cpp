// The display write of the readers configured one page at a time with the
// files it names: the library opens each path itself, the reader keeps each
// slot's file name, size and digest, and a file refused leaves the whole
// write undone.

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"
#include "tests/support/TempDir.h"

using namespace ostrel::test;
namespace sim = ostrel::sim;
using ostrel::store::kInvalidParam;

namespace {

struct HeldFile {
    std::string name;
    long long size = 0;
    std::string digest;
};

// What the reader keeps of a kind of file, by slot.
std::map<int, HeldFile> Held(uint32_t id, const char* section)
{
    std::string data;
    std::map<int, HeldFile> held;
    // A negative result of the read gives an empty map, just like a section without lines.
    if (sim::ReadSection(id, section, data) < 0)
        return held;
    std::istringstream lines(data);
    std::string line;
    // One line per slot, with tab-separated cells: slot, name, size and digest. A line with slot
    // 26, "alarm.wav" and 10 becomes held[26]. Slot and size must be numbers, or stoi and stoll
    // throw; a later line for the same slot replaces the earlier one.
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::string slot, name, size, digest;
        std::getline(cells, slot, '\t');
        std::getline(cells, name, '\t');
        std::getline(cells, size, '\t');
        std::getline(cells, digest, '\t');
        held[std::stoi(slot)] = HeldFile{name, std::stoll(size), digest};
    }
    return held;
}

struct DisplayFiles : ManagerLibraries {
    TempDir dir;
    // Passed to the library calls to say which reader is meant; SetUp() fills in only the ID and
    // model, matching the seeded device.
    DeviceListItem device{};

    void SetUp() override
    {
        ManagerLibraries::SetUp();
        SeedDevice(701, MODEL_LUNET, "reader");
        device.nDeviceID = 701;
        device.nModel = MODEL_LUNET;
    }
    // Writes a file of exactly the given size, filled with one character, and returns its full
    // path. The stream is a temporary that closes at the end of its statement, so the bytes are on
    // file before the library opens the path.
    std::string File(const std::string& name, size_t size, char fill = 'x')
    {
        const std::string path = dir.File(name);
        std::ofstream(path, std::ios::binary) << std::string(size, fill);
        return path;
    }
    // Copies at most 255 bytes and never touches the last one. The slot stays terminated because
    // the records are created zeroed.
    static void Put(char (&slot)[256], const std::string& path) { std::strncpy(slot, path.c_str(), 255); }
    // Reads the settings back from the reader, so a test compares what was really kept and not
    // what it sent. EXPECT is used because an ASSERT cannot stand in a function that returns a
    // value.
    ResourceConfig Settings()
    {
        ResourceConfig config{};
        EXPECT_EQ(OSTREL_CALL(Fleet, SelectResourceConfigFromDevice, &device, &config), 0);
        return config;
    }
};

TEST_F(DisplayFiles, TheReaderKeepsEachSentFileByItsSlotAndAKindNotSentStaysAsItWas)
{
    ResourceConfig config{};
    config.data[0] = 1;
    ResourceFileRecord resource{};
    resource.nKind = 2;
    Put(resource.szPath, File("custom.rc", 100));
    // make_unique zeroes the record, so each slot not filled below holds an empty path and names
    // no file.
    auto images = std::make_unique<DisplayImageRecord>();
    Put(images->szPath[IMAGE_SLOT_LOGO], File("logo.jpeg", 524288)); // the limit itself is taken
    // Ten bytes of 'a' here and ten of 'b' in the sound below: equal sizes, so only the content
    // can make the two digests differ.
    Put(images->szPath[IMAGE_SLOT_FIRST_SLIDE + 1], File("slide2.jpeg", 10, 'a'));
    auto sounds = std::make_unique<DisplaySoundRecord>();
    Put(sounds->szPath[26], File("alarm.wav", 10, 'b'));
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, &device, &config, &resource, images.get(),
                          sounds.get()),
              0);

    EXPECT_EQ(Settings().data[0], 1);
    const auto files = Held(701, sim::kSectionResourceFile);
    ASSERT_EQ(files.count(2), 1u);
    EXPECT_EQ(files.at(2).name, "custom.rc");
    const auto pictures = Held(701, sim::kSectionDisplayImages);
    // Exactly the two slots that were named; the empty ones left no entry. Asserted first because
    // at() throws on a slot that is not there.
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures.at(IMAGE_SLOT_LOGO).size, 524288);
    EXPECT_EQ(pictures.at(IMAGE_SLOT_FIRST_SLIDE + 1).name, "slide2.jpeg");
    EXPECT_EQ(Held(701, sim::kSectionDisplaySounds).at(26).name, "alarm.wav");
    // Same size, other bytes: another digest.
    EXPECT_NE(Held(701, sim::kSectionDisplaySounds).at(26).digest, pictures.at(IMAGE_SLOT_FIRST_SLIDE + 1).digest);

    // Settings alone: the files the reader holds stay.
    config.data[0] = 0;
    // A null record means that kind of file is not sent, which differs from asking for the held
    // files to be removed.
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, &device, &config, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Settings().data[0], 0);
    EXPECT_EQ(Held(701, sim::kSectionDisplayImages).size(), 2u);
    EXPECT_EQ(Held(701, sim::kSectionDisplaySounds).size(), 1u);
}

TEST_F(DisplayFiles, AFileTheReaderCannotTakeRefusesTheWholeWrite)
{
    // Gives the reader a known value of 40. Each refused write below tries to set 90, so reading
    // 40 afterwards shows that the settings sent along with the bad file were dropped too.
    ResourceConfig before{};
    before.data[20] = 40;
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, &device, &before, nullptr, nullptr, nullptr), 0);

    struct Case {
        const char* name;
        std::string path;
        bool unterminated = false;
    };
    // Each case spoils the write in one way. 524289 is 512 * 1024 + 1, one byte more than the size
    // accepted in the test above. In the last case the file itself is good and the fault lies in
    // the neighbouring slot.
    const Case cases[] = {
        {"missing file", dir.File("gone.wav")},
        {"one byte over 512 KB", File("big.wav", 524289)},
        {"a folder", dir.Path().string()},
        {"slot without its terminator", File("ok.wav", 10), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceConfig config{};
        config.data[20] = 90;
        auto sounds = std::make_unique<DisplaySoundRecord>();
        Put(sounds->szPath[3], c.path);
        // Fills all 256 bytes of slot 4, leaving no zero to end the text, while slot 3 still names
        // a file that could be taken.
        if (c.unterminated)
            std::memset(sounds->szPath[4], 'a', sizeof sounds->szPath[4]);
        EXPECT_EQ(OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, &device, &config, nullptr, nullptr, sounds.get()),
                  kInvalidParam);
        EXPECT_EQ(Settings().data[20], 40) << "nothing written";
        // Holds for the last case as well: the good file in slot 3 is not kept when slot 4 is
        // refused.
        EXPECT_TRUE(Held(701, sim::kSectionDisplaySounds).empty());
    }
}

} // namespace
