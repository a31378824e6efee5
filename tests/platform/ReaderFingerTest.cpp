// Fingerprint scans on the simulated readers through the device library, and
// the server's check that a scanned finger is not another user's.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/ReaderSections.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/RosterOps.h"
#include "scanner/BitmapFile.h"
#include "scanner/Extractor.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;

namespace {

// Result codes written out as numbers, so they have to be kept equal to the codes the libraries
// return.
constexpr int kUnsupported = -303;
constexpr int kNotFound = -306;
constexpr int kInvalidParam = -307;
constexpr int kChecksumError = -302;

using Template = std::vector<uint8_t>;

struct ReaderFinger : ManagerLibraries {
    DeviceListItem reader{};

    void SetUp() override
    {
        ManagerLibraries::SetUp();
        SeedDevice(500, MODEL_KAVIO, "Lobby");
        reader.nDeviceID = 500;
        reader.nModel = MODEL_KAVIO;
    }
    // Writes the whole matching section, so settings other than the format become zero. The ASSERT
    // leaves only this helper, not the test that called it.
    void SetFormat(int format)
    {
        MatchingOptionInfo option{};
        option.nTemplateFormat = format;
        ASSERT_EQ(ostrel::sim::WriteSection(500, ostrel::sim::kSectionMatchingOption, &option, sizeof option), 0);
    }
    // The seed chooses the finger: equal seeds give new impressions of one finger, different seeds
    // different fingers. Each call also replaces the reader's last scan. The checks are EXPECTs
    // because a gtest ASSERT cannot be used in a function that returns a value.
    Template Scan(uint32_t seed)
    {
        EXPECT_EQ(ostrel::sim::PlaceFinger(500, seed), 0);
        Template tpl(384, 0);
        EXPECT_EQ(OSTREL_CALL(Fleet, GetScanTemplateFromDevice, &reader, tpl.data()), 0);
        return tpl;
    }
};

// Owns the matcher handle for the length of a scope. The format given has to be that of the
// templates compared.
struct Matcher {
    explicit Matcher(int format)
    {
        EXPECT_EQ(CreateMatcher(&matcher), kMatcherOk);
        SetMatcherTemplateFormat(matcher, format, format == kTemplateFormatIso ? 1 : 0);
    }
    ~Matcher() { DeleteMatcher(matcher); }
    // The result is the library's own match decision; the score is fetched only because the call
    // takes a place for it.
    bool Same(const Template& a, const Template& b)
    {
        float score = 0;
        int match = 0;
        EXPECT_EQ(VerifyTemplate(a.data(), b.data(), matcher, &score, &match), kMatcherOk);
        return match != 0;
    }
    FingerprintMatcher* matcher = nullptr;
};

// Needs a template of at least 384 bytes. nDeviceFinger is derived from the finger, so finger 1
// gives 6.
UserFingerPrintInfo Record(const Template& tpl, int finger, int templateNo, int encrypted = 0)
{
    UserFingerPrintInfo record{};
    record.nFinger = finger;
    record.nTemplateNo = templateNo;
    std::memcpy(record.bTemplate, tpl.data(), 384);
    // The sum is taken over the copied bytes, so it has to follow the copy.
    record.nChecksum = TemplateChecksum(record.bTemplate);
    record.bEncrypted = encrypted;
    record.nSecurityLevel = kSecurityLevelDeviceDefault;
    record.nDeviceFinger = finger + 5;
    return record;
}

} // namespace

TEST_F(ReaderFinger, ReaderScansTheFingerOnItsSensorInTheFormatItsConfigurationNames)
{
    struct Case {
        int setting;
        TemplateKind kind;
        int format;
    };
    for (const Case& c : {Case{0, TemplateKind::Own, kTemplateFormatOwn}, Case{1, TemplateKind::Iso, kTemplateFormatIso},
                          Case{2, TemplateKind::Ansi, kTemplateFormatAnsi}}) {
        // The format has to be set before the scans, since it is the reader that produces the
        // template in that format.
        SetFormat(c.setting);
        const Template first = Scan(41);
        const Template second = Scan(41);
        const Template other = Scan(42);
        // Rules out a buffer that the call left untouched, which would otherwise reach the matcher
        // as a template.
        ASSERT_NE(first, Template(384, 0)) << c.setting;
        EXPECT_EQ(ClassifyTemplate(first.data()), c.kind) << c.setting;
        EXPECT_NE(first, second) << "every scan is a new impression; format " << c.setting;
        Matcher matcher(c.format);
        EXPECT_TRUE(matcher.Same(first, second)) << c.setting;
        EXPECT_FALSE(matcher.Same(first, other)) << c.setting;
    }
}

TEST_F(ReaderFinger, ScanImageIsTheBmpOfTheReadersLastScan)
{
    std::vector<uint8_t> image(kReaderScanImageBytes);
    int length = kReaderScanImageBytes;
    // Nothing has been scanned yet on this reader, so there is no image, even though the kind and
    // the buffer are right.
    EXPECT_EQ(OSTREL_CALL(Fleet, ReadImageFromDevice, &reader, kScanImageKavio, image.data(), &length), kNotFound);

    // The template is dropped; the call is made so that the reader has a last scan to give.
    Scan(41);
    length = kReaderScanImageBytes;
    ASSERT_EQ(OSTREL_CALL(Fleet, ReadImageFromDevice, &reader, kScanImageKavio, image.data(), &length), 0);
    ASSERT_GT(length, 0);
    std::vector<uint8_t> pixels(kReaderScanImageBytes);
    int width = 0;
    int height = 0;
    ASSERT_EQ(ReadBitmapBytes(image.data(), static_cast<size_t>(length), &width, &height, pixels.data(), pixels.size()),
              1);
    EXPECT_EQ(width, 280);
    EXPECT_EQ(height, 320);
    // The reader extracts what the image holds.
    FingerprintExtractor* extractor = nullptr;
    ASSERT_EQ(CreateExtractor(&extractor), kMatcherOk);
    Template fromImage(384, 0);
    EXPECT_EQ(ExtractFromImage(extractor, pixels.data(), width, height, fromImage.data(), nullptr, nullptr), kMatcherOk);
    DeleteExtractor(extractor);

    // Another model's image kind, and a buffer too small (told the length it needs).
    const int full = length;
    length = kReaderScanImageBytes;
    // The buffer is large enough here, so only the image kind can be refused.
    EXPECT_EQ(OSTREL_CALL(Fleet, ReadImageFromDevice, &reader, kScanImageOther, image.data(), &length), kInvalidParam);
    length = 1000;
    EXPECT_EQ(OSTREL_CALL(Fleet, ReadImageFromDevice, &reader, kScanImageKavio, image.data(), &length), kInvalidParam);
    // The refused call still writes to length: it went in as 1000 and comes out as the size of the
    // whole image.
    EXPECT_EQ(length, full);

    // A reader without a fingerprint sensor.
    SeedDevice(600, MODEL_ZELK_IO, "Door I/O");
    DeviceListItem io{};
    io.nDeviceID = 600;
    io.nModel = MODEL_ZELK_IO;
    Template tpl(384, 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, GetScanTemplateFromDevice, &io, tpl.data()), kUnsupported);
    length = kReaderScanImageBytes;
    // The image kind is the one refused as an invalid parameter above, but the missing sensor
    // decides the answer here.
    EXPECT_EQ(OSTREL_CALL(Fleet, ReadImageFromDevice, &io, kScanImageOther, image.data(), &length), kUnsupported);
    // A reader that does not answer.
    ostrel::sim::FailNext("GetScanTemplateFromDevice", -201, 1, 500);
    EXPECT_EQ(OSTREL_CALL(Fleet, GetScanTemplateFromDevice, &reader, tpl.data()), -201);
}

TEST_F(ReaderFinger, ServerRefusesAFingerThatAnotherUsersTemplatesIdentify)
{
    SeedUser(10, "4001", "Ann Berg", 0);
    SeedUser(11, "4002", "Bo Lind", 0);
    const Template bos = Scan(41);
    // Carries records into the update call and is used twice, so it is emptied after each use;
    // otherwise the plain templates would be sent again with the enciphered one.
    CObLinkedList stored;
    AddRecordCopy(stored, Record(bos, 1, 0));
    AddRecordCopy(stored, Record(Scan(41), 1, 1));
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserFingerPrintInfo, 11, &stored), 0);
    stored.RemoveAll();

    // A third impression of the finger, different in its bytes from both stored ones, so only real
    // matching can find it.
    UserFingerPrintInfo query = Record(Scan(41), 0, 0);
    // Record gives 5 for finger 0; this sets the value that Bo's stored finger 1 has.
    query.nDeviceFinger = 6;
    EXPECT_EQ(OSTREL_CALL(Roster, SelectSameUserFingerPrintInfo, 10, &query), kFingerOfAnotherUser);
    // Bo's own finger is his.
    EXPECT_EQ(OSTREL_CALL(Roster, SelectSameUserFingerPrintInfo, 11, &query), 0);
    UserFingerPrintInfo other = Record(Scan(42), 0, 0);
    EXPECT_EQ(OSTREL_CALL(Roster, SelectSameUserFingerPrintInfo, 10, &other), 0);

    UserFingerPrintInfo wrongSum = query;
    // One flipped bit makes the sum disagree with a template that would otherwise be identified as
    // Bo's, and the answer is the checksum error instead.
    wrongSum.nChecksum ^= 1;
    EXPECT_EQ(OSTREL_CALL(Roster, SelectSameUserFingerPrintInfo, 10, &wrongSum), kChecksumError);
    EXPECT_EQ(OSTREL_CALL(Roster, SelectSameUserFingerPrintInfo, 99, &query), kNotFound);
    UserFingerPrintInfo empty{};
    // An all-zero record is refused as an invalid parameter, not as a checksum error.
    EXPECT_EQ(OSTREL_CALL(Roster, SelectSameUserFingerPrintInfo, 10, &empty), kInvalidParam);

    // Enciphered templates cannot be compared by the server: they refuse nothing.
    AddRecordCopy(stored, Record(bos, 1, 0, 1));
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserFingerPrintInfo, 11, &stored), 0);
    stored.RemoveAll();
    EXPECT_EQ(OSTREL_CALL(Roster, SelectSameUserFingerPrintInfo, 10, &query), 0);
}
