/*
 * Checks three small parts of the extractor interface against fixed expectations: the text for a
 * status code, the kind of a template judged from its bytes, and the state of a newly made
 * extractor.
 */
#include "scanner/Extractor.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(MatcherStatusText, EveryCodeHasItsTextAndAnUnknownCodeIsUndefined)
{
    // An unknown code still fills the buffer, but the result is -1 instead of 0. Both a negative
    // and a positive unknown code are tried.
    struct Case {
        int code;
        const char* text;
        int result;
    } cases[] = {
        {0, "OK", 0},
        {-112, "ERROR: Invalid parameters", 0},
        {-401, "ERROR: Match timeout", 0},
        {-411, "ERROR: Template type not match", 0},
        {-302, "Undefined status", -1},
        {7, "Undefined status", -1},
    };
    for (const Case& c : cases) {
        char text[1024] = {};
        EXPECT_EQ(GetMatcherErrorString(c.code, text), c.result) << c.code;
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_EQ(GetMatcherErrorString(0, nullptr), -112) << "no buffer";
}

TEST(TemplateKinds, StandardRecordsAreTellApartByTheirLengthField)
{
    struct Case {
        const char* name;
        uint8_t head[4];
        // High byte first: {1, 16} is 272, which equals 32 + 6 * 40, so it fits the 40 in byte 29.
        // For 41 it would have to be 278, and the record counts as ISO.
        uint8_t length[2]; // bytes 8-9
        uint8_t byte29;
        TemplateKind kind;
    } cases[] = {
        {"own template", {0x55, 40, 16, 20}, {0, 0}, 0, TemplateKind::Own},
        {"ANSI, 40 minutiae", {'F', 'M', 'R', 0}, {1, 16}, 40, TemplateKind::Ansi},
        {"ISO: length field 0", {'F', 'M', 'R', 0}, {0, 0}, 0, TemplateKind::Iso},
        {"ISO: length does not fit byte 29", {'F', 'M', 'R', 0}, {1, 16}, 41, TemplateKind::Iso},
        {"FMR without its terminator", {'F', 'M', 'R', 'X'}, {1, 16}, 40, TemplateKind::Own},
    };
    for (const Case& c : cases) {
        uint8_t tpl[384] = {};
        memcpy(tpl, c.head, 4);
        tpl[8] = c.length[0];
        tpl[9] = c.length[1];
        tpl[29] = c.byte29;
        EXPECT_EQ(ClassifyTemplate(tpl), c.kind) << c.name;
    }
}

TEST(Extractor, IsMadeInMode1004WithTheDefaultsAndRefusesNullArguments)
{
    EXPECT_EQ(CreateExtractor(nullptr), kMatcherInvalidParameters);
    EXPECT_EQ(DeleteExtractor(nullptr), kMatcherInvalidParameters);
    FingerprintExtractor* extractor = nullptr;
    // An assertion, because the lines below read through the pointer.
    ASSERT_EQ(CreateExtractor(&extractor), kMatcherOk);
    EXPECT_EQ(extractor->mode, 1004);
    EXPECT_EQ(extractor->templateSizeLimit, 384);
    EXPECT_EQ(extractor->templateFormat, kTemplateFormatOwn);
    EXPECT_EQ(extractor->params.headerByte6, 'Q');
    EXPECT_EQ(extractor->params.headerByte7, 'X');
    // The expected values come from the same two calls in the same order, defaults first and then
    // the level, so the test holds when a default is changed.
    ExtractionParams defaults{};
    SetExtractionDefaults(&defaults);
    ApplyExtractionLevel(&defaults);
    EXPECT_EQ(extractor->params.workResolution, defaults.workResolution);
    EXPECT_EQ(extractor->params.smoothingCap, defaults.smoothingCap);
    EXPECT_EQ(DeleteExtractor(extractor), kMatcherOk);
}
