// The rules and lists of the T&A pages that do not need a window.

#include <algorithm>
#include <cstring>

#include "app/records/DeviceListItem.h"
#include "readers/pages/TextFit.h"
#include "readers/pages/ta/TAPages.h"

namespace ostrel::readers::ta {

// Zero and negative ids count as no schedule, so they never conflict. An ordinary zone clashes
// with itself and with 254: chosen 5 is refused beside 5 or 254 but passes beside 7 or 253. Chosen
// 254 passes only beside 253 or an unset schedule, and is refused beside another 254.
bool SchedulesConflict(int32_t chosen, int32_t other)
{
    if (chosen == static_cast<int32_t>(kScheduleNone))
        return false;
    if (chosen != static_cast<int32_t>(kScheduleAlways))
        return other == static_cast<int32_t>(kScheduleAlways) || other == chosen;
    return other > 0 && other != static_cast<int32_t>(kScheduleNone);
}

// True means accepted, the opposite sense of SchedulesConflict, though the pairs let through are
// the same: 253 goes with anything, 3 beside 3 is refused, 254 needs 253 or nothing opposite it.
bool EntranceExitAccepted(int32_t changed, int32_t other)
{
    const auto none = static_cast<int32_t>(kScheduleNone), always = static_cast<int32_t>(kScheduleAlways);
    if (changed == none)
        return true;
    if (changed != always)
        return other != always && changed != other;
    return other == none || other <= 0;
}

std::string FitCaption(const std::string& utf8)
{
    return FitUtf8(utf8, kCaptionBytes);
}

// A caption that fills its field without a terminating zero ends at the field's size, so the read
// never runs into the next member.
std::string CaptionOf(const TAEventConfig& key)
{
    const char* caption = key.szCaption;
    return std::string(caption, strnlen(caption, sizeof key.szCaption));
}

namespace {

// Rows follow TAMode, not the stored values: row 2 (Manual Fix) stores 3 and row 3 (Auto change)
// stores 2, so a row must not be used as a value.
constexpr ChoiceEntry kLunetModes[] = {
    {0, "Not Use"}, {1, "Manual"}, {3, "Manual Fix"}, {2, "Auto change"}, {4, "Event Fix"}};
constexpr ChoiceEntry kKavioModes[] = {
    {1060, "Not Use"}, {1061, "Manual"}, {1071, "Manual Fix"}, {1070, "Auto change"}, {1072, "Event Fix"}};
constexpr ChoiceEntry kEventTypes[] = {
    {kEventNotUse, "Not Use"}, {kEventCheckIn, "Check-In"}, {kEventCheckOut, "Check-Out"}, {kEventIn, "In"}, {kEventOut, "Out"}};

constexpr ChoiceEntry kFirstGenerationModes[] = {{0, "Disable"}, {1, "Fixed In"}, {2, "Fixed Out"}, {3, "Auto"}};

} // namespace

std::span<const ChoiceEntry> FirstGenerationModeRows()
{
    return kFirstGenerationModes;
}

std::span<const ChoiceEntry> ModeRows(uint32_t model)
{
    if (model == MODEL_KAVIO)
        return kKavioModes;
    return kLunetModes;
}

// The position in the list is the key code, so the order must stay. Codes 4 to 12 are the digits 1
// to 9 on the Kavio, followed by CALL, 0 and ESC; elsewhere 4 to 15 are EXT01 to EXT12.
std::vector<wxString> KeyTexts(uint32_t model)
{
    std::vector<wxString> texts = {"F1", "F2", "F3", "F4"};
    if (model == MODEL_KAVIO) {
        for (int digit = 1; digit <= 9; ++digit)
            texts.push_back(wxString::Format("%d", digit));
        texts.insert(texts.end(), {"CALL", "0", "ESC"});
    } else {
        for (int ext = 1; ext <= 12; ++ext)
            texts.push_back(wxString::Format("EXT%02d", ext));
    }
    return texts;
}

std::span<const ChoiceEntry> EventTypeRows()
{
    return kEventTypes;
}

bool HasTwinMarks(uint32_t model)
{
    return model == MODEL_TARVO;
}

bool ShowsEventOptions(uint32_t model)
{
    return model == MODEL_LUNET || model == MODEL_KAVIO;
}

wxString FixedText(uint32_t model, const TAEventConfig& key)
{
    // A twin mark hides the fixed flag; with neither set, the flag decides as on the other models.
    if (HasTwinMarks(model)) {
        if (key.bTwinLeft && key.bTwinRight)
            return "Use(L/R)";
        if (key.bTwinLeft)
            return "Use(L)";
        if (key.bTwinRight)
            return "Use(R)";
    }
    return key.bFixedEvent ? "Use" : "Not Use";
}

} // namespace ostrel::readers::ta
