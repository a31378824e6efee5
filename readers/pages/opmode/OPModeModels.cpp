/*
 * Holds the constant tables that make one operation-mode page serve three reader models, plus the
 * small functions that move values between a record and those tables. Mode, option and layout
 * arrays are built first, and one OPModeModel per reader refers to them through spans. A caller
 * finds a model by code or accessor, then an option row within it. From there FieldOf and
 * ShownValue lead from record bytes to a table value, and StoredValue and PutField lead back.
 * Nothing here changes at run time except the record bytes passed in.
 */
#include "readers/pages/opmode/OPModeModels.h"

#include <cstring>

#include "app/records/DeviceListItem.h"
#include "app/records/OPModeRecords.h"
#include "app/records/SectionRecords.h"

namespace ostrel::readers::opmodeb {
namespace {

// The tables take offsets and sizes from the structs, while OPModeInfoSize gives the size by model
// code. If the two drifted apart, a record could be moved at one length and edited at another, so
// a mismatch stops the build.
static_assert(sizeof(TarvoOPModeInfo) == OPModeInfoSize(MODEL_TARVO));
static_assert(sizeof(VimraOPModeInfo) == OPModeInfoSize(MODEL_VIMRA));
static_assert(sizeof(UlvanOPModeInfo) == OPModeInfoSize(MODEL_ULVAN));

// ---- Choice tables ----

constexpr ChoiceEntry kTarvoOneToNMode[] = {{1, "Auto"}, {2, "Function Key"}, {0, "None"}};
constexpr ChoiceEntry kEnable[] = {{0, "Disable"}, {1, "Enable"}};
constexpr ChoiceEntry kUse[] = {{0, "Not Use"}, {1, "Use"}};
constexpr ChoiceEntry kTwoSensorMode[] = {{0, "Fast Mode"}, {1, "Fusion Mode"}, {2, "Twin Mode"}};
constexpr ChoiceEntry kFusionTimeout[] = {
    {1, "1"},   {2, "2"},   {3, "3"},   {4, "4"},   {5, "5"},   {6, "6"},   {7, "7"},
    {8, "8"},   {9, "9"},   {10, "10"}, {11, "11"}, {12, "12"}, {13, "13"}, {14, "14"},
    {15, "15"}, {16, "16"}, {17, "17"}, {18, "18"}, {19, "19"}, {20, "20"},
};
// Option rows select by position, so inserting an entry shifts them: row 4 is "20 sec" here, but
// "30 sec" in kAuthTimeout.
constexpr ChoiceEntry kMatchingTimeout[] = {{3, "3 sec"},   {7, "7 sec"},   {10, "10 sec"},
                                            {15, "15 sec"}, {20, "20 sec"}, {30, "30 sec"}};
constexpr ChoiceEntry kAuthTimeout[] = {{5, "5 sec"}, {10, "10 sec"}, {15, "15 sec"}, {20, "20 sec"}, {30, "30 sec"}};

// Expands to two initializers, the offset and width of an OptionRow, so both come from the same
// field and follow a change of its type. The field must be 1 or 4 bytes wide, as FieldOf and
// PutField handle no other width.
#define OSTREL_FIELD(record, field) offsetof(record, field), sizeof(record::field)

// ---- Tarvo ----

using Tarvo = TarvoOPModeInfo;

// Offsets count bytes, so neighbouring 32-bit schedules lie 4 apart: the third mode is at
// nSchedule + 8.
constexpr ModeField kTarvoOneToOne[] = {
    {"ID/Card + Fingerprint", offsetof(Tarvo, nSchedule) + 0},
    {"ID/Card + Password", offsetof(Tarvo, nSchedule) + 4},
    {"ID/Card + Fingerprint/Password", offsetof(Tarvo, nSchedule) + 8},
    {"Card Only", offsetof(Tarvo, nSchedule) + 12},
    {"ID/Card + Fingerprint + Password", offsetof(Tarvo, nSchedule) + 16},
};
constexpr ModeGroup kTarvoGroups[] = {{"1:1 Operation Mode", kTarvoOneToOne}};

// Initial, reset and fallback rows are positions in the choice table: 14 for the fusion time-out
// selects "15". A stored 25 has no entry, so fallback row 2 selects "3" and the field takes 3. The
// interphone row has offset and width 0 because no record field backs it; it must stay away from
// FieldOf and PutField, which would treat width 0 as four bytes at the record's start.
constexpr OptionRow kTarvoOptions[] = {
    // option, label, box, kind, table, field, initial, reset, before a read, store, non-zero shows 1, fallback
    {Option::OneToNSchedule, "1:N Schedule", Box::OneToN, RowKind::Schedule, {}, OSTREL_FIELD(Tarvo, nOneToNSchedule),
     kNoRow, 1},
    {Option::OneToNMode, "1:N Operation Mode", Box::OneToN, RowKind::Choice, kTarvoOneToNMode,
     OSTREL_FIELD(Tarvo, nOneToNMode), 0, kNoRow},
    {Option::PrivateAuth, "Private Auth", Box::Options, RowKind::Choice, kEnable, OSTREL_FIELD(Tarvo, bPrivateAuth), 0,
     0, kNoRow, Store::NonZero},
    {Option::DoubleMode, "Double Mode", Box::Options, RowKind::Schedule, {}, OSTREL_FIELD(Tarvo, nDoubleMode), kNoRow,
     1},
    {Option::TwoSensorMode, "Two Sensor Mode", Box::Extras, RowKind::Choice, kTwoSensorMode,
     OSTREL_FIELD(Tarvo, nTwoSensorMode), 0, 0},
    {Option::DetectFace, "Detect Face", Box::Extras, RowKind::Choice, kUse, OSTREL_FIELD(Tarvo, bDetectFace), 0,
     kNoRow, kNoRow, Store::IsOne, true},
    {Option::FaceFusion, "Face Fusion", Box::Extras, RowKind::Choice, kUse, OSTREL_FIELD(Tarvo, bFaceFusion), 0, 0,
     kNoRow, Store::IsOne},
    // A time-out outside 1-20 shows 3 s and is written back so.
    {Option::FusionTimeout, "Fusion Time out", Box::Extras, RowKind::Choice, kFusionTimeout,
     OSTREL_FIELD(Tarvo, nFusionTimeout), 14, 14, kNoRow, Store::Value, false, 2, 3},
    {Option::Interphone, "Interphone", Box::Extras, RowKind::Interphone, kUse, 0, 0, 0, 0},
};

// Order matters only within a column, where boxes stack in the order listed.
constexpr Placement kTarvoLayout[] = {
    {Box::Clock, 0},   {Box::ModeGroup, 0, 0}, {Box::OneToN, 1}, {Box::Options, 1},
    {Box::Mifare, 1},  {Box::Extras, 2},       {Box::CardIDFormat, 2},
};

// Initializers are positional, and the five offsets share one type, so swapping two of them still
// compiles but edits the wrong field. The rule None matches the absence of a server matching row
// in kTarvoOptions.
constexpr OPModeModel kTarvo = {
    MODEL_TARVO,
    "Tarvo",
    sizeof(Tarvo),
    kTarvoGroups,
    false,
    kTarvoOptions,
    kTarvoLayout,
    offsetof(Tarvo, nCardUse),
    offsetof(Tarvo, nFormatType),
    offsetof(Tarvo, nByteOrder),
    offsetof(Tarvo, nBitOrder),
    offsetof(Tarvo, nWiegandBypass),
    "Use Template on Card",
    "Sensor and Face",
    false,
    false,
    ServerMatchingRule::None,
    true,
};

// ---- Vimra ----

using Vimra = VimraOPModeInfo;

// Gives the byte offset of a schedule by its index: VimraMode(14) is nSchedule + 56. The three
// groups below split indexes 0-3, 4-8 and 9-14 without overlap, so no two modes edit the same
// schedule.
constexpr size_t VimraMode(size_t index)
{
    return offsetof(Vimra, nSchedule) + 4 * index;
}

constexpr ModeField kVimraID[] = {
    {"ID + Password", VimraMode(0)},
    {"ID + Face", VimraMode(1)},
    {"ID + Face/Password", VimraMode(2)},
    {"ID + Face + Password", VimraMode(3)},
};
constexpr ModeField kVimraCard[] = {
    {"Card Only", VimraMode(4)},           {"Card + Password", VimraMode(5)},
    {"Card + Face", VimraMode(6)},         {"Card + Face/Password", VimraMode(7)},
    {"Card + Face + Password", VimraMode(8)},
};
constexpr ModeField kVimraFace[] = {
    {"Face", VimraMode(9)},
    {"Face + Password", VimraMode(10)},
    {"Func Key + Face", VimraMode(11)},
    {"Func Key + Face + Password", VimraMode(12)},
    {"Face + Func Key", VimraMode(13)},
    {"Face + Password + Func Key", VimraMode(14)},
};
// The position in this array is the group number that kVimraLayout refers to, so reordering the
// groups means renumbering the layout.
constexpr ModeGroup kVimraGroups[] = {
    {"ID Operation Mode", kVimraID},
    {"Card Operation Mode", kVimraCard},
    {"Face Operation Mode", kVimraFace},
};

// "Detect Face" shows any non-zero byte as "Use", yet a choice is stored as exactly 0 or 1.
constexpr OptionRow kVimraOptions[] = {
    {Option::PrivateAuth, "Private Auth", Box::Extras, RowKind::Choice, kEnable, OSTREL_FIELD(Vimra, bPrivateAuth), 0,
     0, kNoRow, Store::NonZero},
    {Option::DoubleMode, "Double Mode", Box::Extras, RowKind::Schedule, {}, OSTREL_FIELD(Vimra, nDoubleMode), kNoRow,
     1},
    {Option::DetectFace, "Detect Face", Box::Extras, RowKind::Choice, kUse, OSTREL_FIELD(Vimra, bDetectFace), 0, 0,
     kNoRow, Store::IsOne, true},
    {Option::MatchingTimeout, "Matching Timeout", Box::Extras, RowKind::Choice, kMatchingTimeout,
     OSTREL_FIELD(Vimra, nMatchingTimeout), 4, 4},
    {Option::ServerMatching, "Server Matching", Box::Extras, RowKind::Choice, kEnable,
     OSTREL_FIELD(Vimra, bServerMatching), 0, 0, kNoRow, Store::NonZero, true},
};

// The third number picks the group: {ModeGroup, 0, 2} puts the face modes under the clock, while
// the ID modes open column 1 and the card modes column 2.
constexpr Placement kVimraLayout[] = {
    {Box::Clock, 0},  {Box::ModeGroup, 0, 2}, {Box::ModeGroup, 1, 0}, {Box::Mifare, 1},
    {Box::CardIDFormat, 1}, {Box::ModeGroup, 2, 1}, {Box::Extras, 2},
};

constexpr OPModeModel kVimra = {
    MODEL_VIMRA,
    "Vimra",
    sizeof(Vimra),
    kVimraGroups,
    false,
    kVimraOptions,
    kVimraLayout,
    offsetof(Vimra, nCardUse),
    offsetof(Vimra, nFormatType),
    offsetof(Vimra, nByteOrder),
    offsetof(Vimra, nBitOrder),
    offsetof(Vimra, nWiegandBypass),
    "Use Template on Card",
    "Options",
    true,
    true,
    ServerMatchingRule::Off,
    false,
};

// ---- Ulvan ----

using Ulvan = UlvanOPModeInfo;

// "Card Only" is the first schedule in this record but the fourth in the Tarvo's, so mode offsets
// cannot be shared between models.
constexpr ModeField kUlvanOneToOne[] = {
    {"Card Only", offsetof(Ulvan, nSchedule) + 0},
    {"ID/Card + Password", offsetof(Ulvan, nSchedule) + 4},
};
constexpr ModeGroup kUlvanGroups[] = {{"1:1 Operation Mode", kUlvanOneToOne}};

// Before each read "Private Auth" and "Server Matching" go to their first row
// and "Auth Timeout" to "30 sec"; a reset leaves them.
constexpr OptionRow kUlvanOptions[] = {
    {Option::PrivateAuth, "Private Auth", Box::Extras, RowKind::Choice, kEnable, OSTREL_FIELD(Ulvan, bPrivateAuth), 0,
     kNoRow, 0, Store::NonZero},
    {Option::DoubleMode, "Double Mode", Box::Extras, RowKind::Schedule, {}, OSTREL_FIELD(Ulvan, nDoubleMode), kNoRow,
     kNoRow},
    {Option::ServerMatching, "Server Matching", Box::Extras, RowKind::Choice, kEnable,
     OSTREL_FIELD(Ulvan, bServerMatching), kNoRow, kNoRow, 0, Store::NonZero},
    {Option::AuthTimeout, "Auth Timeout", Box::Extras, RowKind::Choice, kAuthTimeout, OSTREL_FIELD(Ulvan, nAuthTimeout),
     kNoRow, kNoRow, 4},
    {Option::DetectFace, "Detect Face", Box::Extras, RowKind::Choice, kUse, OSTREL_FIELD(Ulvan, bDetectFace), 0,
     kNoRow, kNoRow, Store::IsOne, true},
};

constexpr Placement kUlvanLayout[] = {
    {Box::Clock, 0}, {Box::ModeGroup, 0, 0}, {Box::Extras, 1}, {Box::Mifare, 2}, {Box::CardIDFormat, 2},
};

// The first flag, true only for this model, reverses the time-zone lists, so a row number there
// does not follow the server's order.
constexpr OPModeModel kUlvan = {
    MODEL_ULVAN,
    "Ulvan",
    sizeof(Ulvan),
    kUlvanGroups,
    true,
    kUlvanOptions,
    kUlvanLayout,
    offsetof(Ulvan, nCardUse),
    offsetof(Ulvan, nFormatType),
    offsetof(Ulvan, nByteOrder),
    offsetof(Ulvan, nBitOrder),
    offsetof(Ulvan, nWiegandBypass),
    "Use Data Card",
    "Options",
    true,
    false,
    ServerMatchingRule::ThroughServer,
    false,
};

#undef OSTREL_FIELD

} // namespace

// The three accessors return references to constants that live as long as the program, which lets
// a page keep the reference as a member.
const OPModeModel& TarvoOPModeModel()
{
    return kTarvo;
}

const OPModeModel& VimraOPModeModel()
{
    return kVimra;
}

const OPModeModel& UlvanOPModeModel()
{
    return kUlvan;
}

// A new model must also join this list, or its code yields null here even though its table exists.
const OPModeModel* FindOPModeModel(uint32_t model)
{
    for (const OPModeModel* row : {&kTarvo, &kVimra, &kUlvan})
        if (row->model == model)
            return row;
    return nullptr;
}

// Null is a normal result, as with ServerMatching on the Tarvo, so callers must test it. If an
// option were listed twice, the first row would win.
const OptionRow* FindOption(const OPModeModel& model, Option option)
{
    for (const OptionRow& row : model.options)
        if (row.option == option)
            return &row;
    return nullptr;
}

// Any width other than 1 reads four bytes, so offset + 4 must lie within the record.
uint32_t FieldOf(const uint8_t* record, size_t offset, size_t width)
{
    if (width == 1)
        return record[offset];
    uint32_t value = 0;
    // Copying avoids reading through a cast pointer, which would need an aligned address; the
    // bytes are taken in the machine's own order.
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// A one-byte field keeps only the low eight bits, so 256 would be stored as 0. Its neighbours stay
// untouched, which a four-byte write would not ensure.
void PutField(uint8_t* record, size_t offset, size_t width, uint32_t value)
{
    if (width == 1) {
        record[offset] = static_cast<uint8_t>(value);
        return;
    }
    std::memcpy(record + offset, &value, sizeof value);
}

// Takes the chosen entry's value, not its row number. A choice of 2 gives 2 under Value, 1 under
// NonZero and 0 under IsOne.
uint32_t StoredValue(const OptionRow& row, int chosen)
{
    switch (row.store) {
    case Store::NonZero: return chosen != 0 ? 1 : 0;
    case Store::IsOne: return chosen == 1 ? 1 : 0;
    case Store::Value: break;
    }
    return static_cast<uint32_t>(chosen);
}

// The result may have no entry in the row's table: a fusion time-out of 25 comes back as 25. The
// fallback is not applied here, so the caller has to handle a failed lookup. With nonZeroShowsOne
// set, a byte of 7 comes back as 1.
int ShownValue(const OptionRow& row, const uint8_t* record)
{
    const uint32_t value = FieldOf(record, row.offset, row.width);
    if (row.nonZeroShowsOne && value != 0)
        return 1;
    return static_cast<int>(value);
}

} // namespace ostrel::readers::opmodeb
