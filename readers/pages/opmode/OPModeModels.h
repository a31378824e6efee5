#pragma once

// The operation-mode page of the Tarvo, Vimra and Ulvan as one table row per
// model. The page (CReaderInfoOPModeB) is one design; everything that tells
// the three models apart lives here:
//
//  - the record: its width and where its fields sit (the offsets come from
//    the records in app/records/OPModeRecords.h);
//  - the schedule lists: the rule groups with their modes (each a 32-bit
//    time-zone field) and the lists outside every group;
//  - the option lists: each row names its control, the box it sits in, its
//    choice table, the field it edits and how a choice is stored, and the
//    rows it selects when the page is made, before each read and at a reset;
//  - the layout: which box goes in which column;
//  - the model's rules, as flags the page consults.
//
// A new model with this page shape is a new row; a rule that only one model
// has is a flag here and one place in the page that tests it.

#include <cstddef>
#include <cstdint>
#include <span>

#include "readers/pages/ChoiceTable.h"

namespace ostrel::readers::opmodeb {

// The controls that a rule of the page names.
enum class Option {
    OneToNSchedule,
    OneToNMode,
    PrivateAuth,
    DoubleMode,
    TwoSensorMode,
    DetectFace,
    FaceFusion,
    FusionTimeout,
    Interphone,
    MatchingTimeout,
    ServerMatching,
    AuthTimeout,
    Count,
};

// The boxes of the page. The option rows name the box they sit in.
enum class Box {
    Clock,        // "<model> Time"
    ModeGroup,    // one rule group of schedule lists (Placement::group)
    OneToN,       // "1:N Operation" (Tarvo)
    Options,      // the options beside the modes (Tarvo: "Private Auth", "Double Mode")
    Extras,       // the column of the model's extras, "Use Wiegand Card Bypass" last
    Mifare,       // "Mifare": "Not use Mifare", the template box, "View Mifare Layout"
    CardIDFormat, // "Card ID Format"
};

// What a row is.
enum class RowKind {
    Choice,     // a choice table over a record field
    Schedule,   // a time-zone list outside every rule group, over a 32-bit field
    Interphone, // the Tarvo's interphone option: no record field, read and written apart
};

// How a chosen row's value goes into its field.
enum class Store {
    Value,   // as it is
    NonZero, // 1 when the value is not 0, else 0
    IsOne,   // 1 when the value is 1, else 0
};

inline constexpr int kNoRow = -1;

struct OptionRow {
    Option option;
    const char* label;
    Box box;
    RowKind kind;
    std::span<const ChoiceEntry> table; // Choice and Interphone rows
    size_t offset;                      // of the field (Choice and Schedule rows)
    size_t width;                       // 1 or 4 bytes
    int initialRow;                     // selected when the page is made; kNoRow: none
    int resetRow;                       // selected by the reset; kNoRow: the list keeps its row
    int readRow = kNoRow;               // selected before each device read; kNoRow: untouched
    Store store = Store::Value;
    bool nonZeroShowsOne = false;       // a byte other than 0 shows the row of 1
    // A value without a row: the list selects fallbackRow and the field takes
    // fallbackValue (kNoRow: the list keeps its row, the field its value).
    int fallbackRow = kNoRow;
    int fallbackValue = 0;
};

struct ModeField {
    const char* label;
    size_t offset; // of its 32-bit schedule field
};

// A rule group: a time zone may be held by one of its modes only (the
// schedule rule of ScheduleRule.h).
struct ModeGroup {
    const char* caption;
    std::span<const ModeField> modes;
};

struct Placement {
    Box box;
    int column;
    int group = 0; // the rule group of a ModeGroup box
};

// How "Server Matching" is enabled while a reader is shown.
enum class ServerMatchingRule {
    None,         // the model has no such list
    Off,          // never (Vimra)
    ThroughServer // only for a reader on the network reached through the server (Ulvan)
};

struct OPModeModel {
    uint32_t model;        // DeviceModel
    const char* name;      // "Tarvo": the clock group is "Tarvo Time"
    size_t recordSize;     // OPModeInfoSize of the model
    std::span<const ModeGroup> groups;
    bool newestZoneFirst;  // the time-zone lists show the server's list in reverse order
    std::span<const OptionRow> options; // in their boxes' order
    std::span<const Placement> layout;  // each column's boxes from top to bottom
    // The record's card and format fields.
    size_t cardUse;        // 0 card not used, 1 used, 2 template on the card
    size_t formatType;
    size_t byteOrder;
    size_t bitOrder;
    size_t wiegandBypass;
    const char* templateBox; // the label of the second card box
    const char* extrasCaption; // of the Extras box
    // Rules.
    bool cardUseOneUnlessMifare; // a reader that is not a Mifare variant is written with card use 1
    bool cardBoxesAlwaysOff;     // the template box and "View Mifare Layout" never enabled
    ServerMatchingRule serverMatching;
    bool twinMode;               // "Two Sensor Mode" 2 turns off the face fusion and detection
};

// The rows of the three models.
const OPModeModel& TarvoOPModeModel();
const OPModeModel& VimraOPModeModel();
const OPModeModel& UlvanOPModeModel();
// The row of a model code, or null for a model without this page.
const OPModeModel* FindOPModeModel(uint32_t model);

// The row of an option in a model's table, or null.
const OptionRow* FindOption(const OPModeModel& model, Option option);

// A field of a record as its row reads it (a byte or a 32-bit value), and
// storing a chosen value by the row's rule.
uint32_t FieldOf(const uint8_t* record, size_t offset, size_t width);
void PutField(uint8_t* record, size_t offset, size_t width, uint32_t value);
uint32_t StoredValue(const OptionRow& row, int chosen);
// The value a row looks up in its table for a field as it stands.
int ShownValue(const OptionRow& row, const uint8_t* record);

} // namespace ostrel::readers::opmodeb
