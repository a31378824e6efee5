// The lists, screen sizes and sound events of the models with a Display/Sound
// page, and the picture conversion they share.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <wx/image.h>
#include <wx/log.h>

#include "readers/pages/display/DisplayPage.h"
#include "shell/TempImageFolder.h"

namespace ostrel::readers::display {
namespace {

// ---- Kavio: reader codes ----
constexpr ChoiceEntry kKavioLanguage[] = {{1220, "Chinese"}, {1221, "English"}, {1222, "Custom"}};
// The first number of a row is the value kept in the settings record, the text is the label. These
// codes are Kavio's own: its picture kinds below stay 0, 1 and 2, so a background code can't be
// used as a picture kind.
constexpr ChoiceEntry kKavioBackground[] = {{1240, "Logo"}, {1242, "Notice"}, {1244, "Slide Show"}};
// Time stands first although its code is higher, because the fallback row of this list is row 0.
constexpr ChoiceEntry kKavioSubInfo[] = {{1261, "Time"}, {1260, "None"}};
// Row order counts here: KavioProfile falls back to row 2, code 1284 or "20 sec". A row inserted
// above it would silently change that default.
constexpr ChoiceEntry kKavioMenuTimeout[] = {{1280, "Infinite"}, {1282, "10 sec"}, {1284, "20 sec"}, {1286, "30 sec"}};
constexpr ChoiceEntry kKavioMsgTimeout[] = {{1300, "0.5 sec"}, {1301, "1 sec"}, {1302, "2 sec"},
                                            {1303, "3 sec"},   {1304, "4 sec"}, {1305, "5 sec"}};
constexpr ChoiceEntry kEnableRows[] = {{1, "Enable"}, {0, "Disable"}};
// 0 is English and 1 Chinese here, the reverse of the Lunet resource table, so the two tables are
// not interchangeable. Row 0, "No Change", is the fallback row.
constexpr ChoiceEntry kKavioResource[] = {{99, "No Change"}, {0, "English"}, {1, "Chinese"}, {2, "Custom"}};

// ---- Lunet and Tarvo: plain values ----
constexpr ChoiceEntry kLunetLanguage[] = {{0, "Chinese"}, {1, "English"}, {2, "Custom"}};
// These values match ImageKind, which has no 3, so PDF sits in row 3 with the value 4. Row and
// value must not be mixed up.
constexpr ChoiceEntry kLunetBackground[] = {{0, "Logo"}, {1, "Notice"}, {2, "Slide Show"}, {4, "PDF"}};
// Stored in seconds, with 0 for no timeout; the message timeouts below are in milliseconds, so 500
// reads "0.5 sec".
constexpr ChoiceEntry kMenuTimeout[] = {{0, "Infinite"}, {10, "10 sec"}, {20, "20 sec"}, {30, "30 sec"}};
constexpr ChoiceEntry kMsgTimeout[] = {{500, "0.5 sec"}, {1000, "1 sec"}, {2000, "2 sec"},
                                       {3000, "3 sec"},  {4000, "4 sec"}, {5000, "5 sec"}};
constexpr ChoiceEntry kLunetTheme[] = {{0, "Theme 1"}, {1, "Theme 2"}, {2, "Theme 3"}, {3, "Theme 4"}};
constexpr ChoiceEntry kBacklight[] = {{0, "Infinite"}, {10, "10 sec"}, {20, "20 sec"}, {30, "30 sec"},
                                      {40, "40 sec"},  {50, "50 sec"}, {60, "60 sec"}};
constexpr ChoiceEntry kLunetResource[] = {{99, "No Change"}, {0, "Chinese"}, {1, "English"}, {2, "Custom"}};
constexpr ChoiceEntry kTarvoBackground[] = {{0, "Logo"}, {1, "Notice"}};
// Row and value agree up to 20, then part: "Custom" is row 21 but value 22, and 21 has no row.
constexpr ChoiceEntry kTarvoTheme[] = {
    {0, "Default"},   {1, "Theme 1"},   {2, "Theme 2"},   {3, "Theme 3"},   {4, "Theme 4"},   {5, "Theme 5"},
    {6, "Theme 6"},   {7, "Theme 7"},   {8, "Theme 8"},   {9, "Theme 9"},   {10, "Theme 10"}, {11, "Theme 11"},
    {12, "Theme 12"}, {13, "Theme 13"}, {14, "Theme 14"}, {15, "Theme 15"}, {16, "Theme 16"}, {17, "Theme 17"},
    {18, "Theme 18"}, {19, "Theme 19"}, {20, "Theme 20"}, {22, "Custom"}};

// ---- Vimra and Ulvan: the Lunet's values ----
constexpr ChoiceEntry kVimraTheme[] = {{0, "Theme 1"}, {1, "Theme 2"}, {2, "Theme 3"}, {3, "Theme 4"}, {4, "Custom"}};
constexpr ChoiceEntry kUlvanTheme[] = {{0, "Theme 1"}, {1, "Theme 2"}, {2, "Theme 3"}};
// The Ulvan's backgrounds and picture kinds alike.
constexpr ChoiceEntry kUlvanKinds[] = {{0, "Logo"}, {1, "Notice"}, {2, "Slide Show"}};

// Row n must hold n * 10 with no gaps, since VolumeRow computes the row by division instead of
// searching the table.
constexpr ChoiceEntry kVolume[] = {{0, "0 %"},  {10, "10 %"}, {20, "20 %"}, {30, "30 %"}, {40, "40 %"},  {50, "50 %"},
                                   {60, "60 %"}, {70, "70 %"}, {80, "80 %"}, {90, "90 %"}, {100, "100 %"}};

// ---- Picture kinds ----
constexpr ChoiceEntry kKavioImageKinds[] = {{0, "Logo"}, {2, "Slide Show"}, {1, "Notice"}};
// Slide Show comes before Notice on screen, so row 1 means kind 2 and row 2 means kind 1. The kind
// has to come from the value, not from the row.
constexpr ChoiceEntry kLunetImageKinds[] = {{0, "Logo"}, {2, "Slide Show"}, {1, "Notice"}, {4, "PDF"}};
constexpr ChoiceEntry kTarvoImageKinds[] = {{0, "Logo"}, {1, "Notice"}};

// ---- Sound events ----
constexpr ChoiceEntry kKavioSounds[] = {
    {0, "Start"},          {2, "Success"},       {4, "Error"},
    {3, "Question"},       {1, "Button"},        {5, "Detect Finger"},
    {6, "Place Finger"},   {7, "Input Password"}, {8, "Place Card"},
    {9, "Place Finger or Input password"},       {10, "Place Finger or card"},
    {11, "F1 Event"},      {12, "F2 Event"},     {13, "F3 Event"},
    {14, "F4 Event"},      {15, "Alarm"},        {16, "Wait Arm"}};
// A subset of the Kavio events under the same numbers, which is why they jump from 5 to 15.
constexpr ChoiceEntry kTarvoSounds[] = {{0, "Start"},  {2, "Success"},       {4, "Error"},  {3, "Question"},
                                        {1, "Button"}, {5, "Detect Finger"}, {15, "Alarm"}, {16, "Wait Arm"}};
// Numbered like the Tarvo's, but event 5 is labelled for a card instead of a finger.
constexpr ChoiceEntry kUlvanSounds[] = {{0, "Start"},  {2, "Success"},     {4, "Error"},  {3, "Question"},
                                        {1, "Button"}, {5, "Detect Card"}, {15, "Alarm"}, {16, "Wait Arm"}};
// The Vimra's too.
constexpr ChoiceEntry kLunetSounds[] = {
    {0, "Start"},           {1, "Auth Success"},         {2, "Unregister User"},   {3, "Scan Timeout"},
    {4, "Auth Fail"},       {5, "Enroll Success"},       {6, "Enroll Fail"},       {7, "Take Photo"},
    {8, "Config Success"},  {9, "Config Fail"},          {10, "Transfer"},         {11, "Key0"},
    {12, "Key1"},           {13, "Key2"},                {14, "Key3"},             {15, "Key4"},
    {16, "Key5"},           {17, "Key6"},                {18, "Key7"},             {19, "Key8"},
    {20, "Key9"},           {21, "Touch"},               {22, "Click"},            {23, "Finger Scan"},
    {24, "Card Read"},      {25, "Confirm"},             {26, "Alarm"},            {27, "Arm Wait"},
    {28, "Disarm Wait"},    {29, "Arm Success"},         {30, "Arm Fail"},         {31, "Disarm Success"},
    {32, "Disarm Fail"},    {33, "Try auth in Arm"},     {34, "Request Finger"},   {35, "Request Card"},
    {36, "Request ID"},     {37, "Request PIN"},         {38, "Request Finger PIN"}, {39, "Request Finger Card ID"},
    {40, "Request Finger Card"}, {41, "Request Finger ID"}, {42, "Request Card ID"}};

// Field offsets of ResourceConfig.
enum : int {
    // Byte offsets into the record; nothing here checks them against its layout, so a change there
    // must be repeated here. Offsets 12 and 32 are skipped because no list edits them.
    kLanguage = 0,
    kBackground = 4,
    kSubInfo = 8,
    // The "At" endings keep these names apart from the tables kMenuTimeout, kVolume, kMsgTimeout
    // and kBacklight in the same namespace.
    kMenuTimeoutAt = 16,
    kVolumeAt = 20,
    kMsgTimeoutAt = 24,
    kPrivateDisplay = 28,
    kTheme = 36,
    kBacklightAt = 40,
    kClock = 44,
    // The lists that use this offset set bByte, so a single byte is meant here, not an i32.
    kVoice = 48,
};

} // namespace

std::span<const ChoiceEntry> VolumeRows()
{
    // The span points at a table with static storage, so callers may keep it.
    return kVolume;
}

int VolumeRow(int volume)
{
    // 109 is the last volume that still divides to row 10; 110 would give row 11, past the table.
    // Negatives need their own test because -5 / 10 truncates to 0 and would pass for row 0.
    if (volume < 0 || volume > 109)
        return -1;
    // Volumes between two steps round down: 45 gives row 4, "40 %".
    return volume / 10;
}

// The profile is built on the first call and lives until the program ends, which lets a page hold
// it by reference.
const DisplayProfile& KavioProfile()
{
    // The values are matched to the fields of DisplayProfile by position, so a field added or
    // moved there must be followed in each profile. The three numbers after the lists are the
    // indexes of Language, Volume and Resource File and must move with their rows: here 0, 4 and
    // 7. The last two fields are left at their defaults.
    static const DisplayProfile profile{
        MODEL_KAVIO,
        {
            {"Language", kKavioLanguage, kLanguage, 0},
            {"Background", kKavioBackground, kBackground, 0},
            {"Sub Info", kKavioSubInfo, kSubInfo, 0},
            {"Menu Timeout", kKavioMenuTimeout, kMenuTimeoutAt, 2},
            {"Volume", kVolume, kVolumeAt, 2},
            {"Msg Timeout", kKavioMsgTimeout, kMsgTimeoutAt, 2},
            {"Private Display", kEnableRows, kPrivateDisplay, 0},
            {"Resource File", kKavioResource, -1, 0},
        },
        0, 4, 7,
        kKavioImageKinds,
        {320, 240}, {320, 240}, {320, 240},
        false,
        kKavioSounds,
        false,
        true,
    };
    return profile;
}

const DisplayProfile& LunetProfile()
{
    // Clock Display and Use Voice set bKeepRow, so a stored value without a row leaves the
    // selection alone instead of falling back to "Enable". Unlike on the Kavio, the resource file
    // doesn't need a chosen file to go, and a read forgets the chosen sounds.
    static const DisplayProfile profile{
        MODEL_LUNET,
        {
            {"Language", kLunetLanguage, kLanguage, 0},
            {"Background", kLunetBackground, kBackground, 0},
            {"Menu Timeout", kMenuTimeout, kMenuTimeoutAt, 2},
            {"Volume", kVolume, kVolumeAt, 2},
            {"Msg Timeout", kMsgTimeout, kMsgTimeoutAt, 2},
            {"Theme", kLunetTheme, kTheme, 0},
            {"Backlight Timeout", kBacklight, kBacklightAt, 0},
            {"Clock Display", kEnableRows, kClock, 0, false, true},
            {"Use Voice", kEnableRows, kVoice, 0, true, true},
            {"Resource File", kLunetResource, -1, 0},
        },
        0, 3, 9,
        kLunetImageKinds,
        {480, 648}, {480, 747}, {480, 747},
        true,
        kLunetSounds,
        true,
        false,
    };
    return profile;
}

const DisplayProfile& TarvoProfile()
{
    // Without Language and Resource File lists their indexes are -1, and Volume moves up to 2. The
    // slide canvas is left at 0 x 0, matching the picture kinds without a slide show;
    // ConvertDisplayImage refuses such a size.
    static const DisplayProfile profile{
        MODEL_TARVO,
        {
            {"Background", kTarvoBackground, kBackground, 0},
            {"Menu Timeout", kMenuTimeout, kMenuTimeoutAt, 2},
            {"Volume", kVolume, kVolumeAt, 2},
            {"Msg Timeout", kMsgTimeout, kMsgTimeoutAt, 2},
            {"Theme", kTarvoTheme, kTheme, 0},
            {"Backlight Timeout", kBacklight, kBacklightAt, 0},
        },
        -1, 2, -1,
        kTarvoImageKinds,
        {800, 327}, {800, 427}, {},
        true,
        kTarvoSounds,
        true,
        false,
    };
    return profile;
}

const DisplayProfile& VimraProfile()
{
    // Differs from the Lunet in its theme table and in the closing flags: the resource file needs
    // a chosen file, its button is enabled after a read, and the first sound row gets selected.
    static const DisplayProfile profile{
        MODEL_VIMRA,
        {
            {"Language", kLunetLanguage, kLanguage, 0},
            {"Background", kLunetBackground, kBackground, 0},
            {"Menu Timeout", kMenuTimeout, kMenuTimeoutAt, 2},
            {"Volume", kVolume, kVolumeAt, 2},
            {"Msg Timeout", kMsgTimeout, kMsgTimeoutAt, 2},
            {"Theme", kVimraTheme, kTheme, 0},
            {"Backlight Timeout", kBacklight, kBacklightAt, 0},
            {"Clock Display", kEnableRows, kClock, 0, false, true},
            {"Use Voice", kEnableRows, kVoice, 0, true, true},
            {"Resource File", kLunetResource, -1, 0},
        },
        0, 3, 9,
        kLunetImageKinds,
        {480, 648}, {480, 747}, {480, 747},
        true,
        kLunetSounds,
        true,
        true,
        ResourceButton::OnAfterRead,
        true,
    };
    return profile;
}

const DisplayProfile& UlvanProfile()
{
    // With no Use Voice list, Resource File is at index 8, not 9. Pictures are saved as PNG, where
    // the other models with this value set use JPEG.
    static const DisplayProfile profile{
        MODEL_ULVAN,
        {
            {"Language", kLunetLanguage, kLanguage, 0},
            {"Background", kUlvanKinds, kBackground, 0},
            {"Menu Timeout", kMenuTimeout, kMenuTimeoutAt, 2},
            {"Volume", kVolume, kVolumeAt, 2},
            {"Msg Timeout", kMsgTimeout, kMsgTimeoutAt, 2},
            {"Theme", kUlvanTheme, kTheme, 0},
            {"Back Light Timeout", kBacklight, kBacklightAt, 0},
            {"Clock Display", kEnableRows, kClock, 0, false, true},
            {"Resource File", kLunetResource, -1, 0},
        },
        0, 3, 8,
        kUlvanKinds,
        {240, 294}, {240, 294}, {240, 294},
        false,
        kUlvanSounds,
        true,
        true,
        ResourceButton::KeptAfterRead,
        true,
    };
    return profile;
}

// The picture is loaded, scaled, flattened onto white and saved, in that order. Proportions are
// not kept: a 1000 x 500 picture fills 320 x 240 and looks narrower. wxWidgets needs its image
// handlers registered beforehand for loading and saving to work.
bool ConvertDisplayImage(const wxString& source, const std::string& target, Canvas canvas, bool jpeg)
{
    // Scaling to a zero or negative size is an error in wxImage, so this comes before any work.
    if (canvas.width <= 0 || canvas.height <= 0)
        return false;
    wxImage picture;
    {
        // Keeps wxWidgets from logging or showing its own message for an unreadable picture; the
        // caller learns of it from the result. The block ends the silence after loading.
        wxLogNull quiet;
        if (!picture.LoadFile(source, wxBITMAP_TYPE_ANY) || !picture.IsOk())
            return false;
    }
    wxImage drawn = picture.Scale(canvas.width, canvas.height, wxIMAGE_QUALITY_HIGH);
    // The canvas is opaque white: what the picture leaves see-through shows white.
    if (drawn.HasMask()) {
        // Turns the mask into an alpha channel, masked pixels fully transparent and the rest
        // opaque, so the one blend below handles both kinds of transparency.
        drawn.InitAlpha();
    }
    if (drawn.HasAlpha()) {
        // Colours are three bytes per pixel, alpha a separate array with one byte per pixel, hence
        // the two ways of indexing. Both buffers belong to the image and must not be freed here.
        unsigned char* rgb = drawn.GetData();
        const unsigned char* alpha = drawn.GetAlpha();
        const size_t pixels = static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height);
        for (size_t i = 0; i < pixels; ++i)
            for (int c = 0; c < 3; ++c) {
                unsigned char& v = rgb[i * 3 + c];
                // Weighted mean of the colour and white, with 127 added to round to nearest. A
                // value of 100 at alpha 128 gives (12800 + 32385 + 127) / 255 = 177; alpha 0 gives
                // 255 and alpha 255 leaves the value as it was.
                v = static_cast<unsigned char>((v * alpha[i] + 255 * (255 - alpha[i]) + 127) / 255);
            }
        // The colours already contain the white; keeping the alpha would make a PNG see-through
        // again. The alpha pointer is dead after this.
        drawn.ClearAlpha();
    }
    wxLogNull quiet;
    // The format follows the flag, not the file name, so the caller must pass the same flag to
    // MakeTempImageFile for the suffix to fit.
    return drawn.SaveFile(wxString::FromUTF8(target), jpeg ? wxBITMAP_TYPE_JPEG : wxBITMAP_TYPE_PNG);
}

// The file is really created, empty, so its name stays taken until the converter overwrites it.
// Deleting it is up to the caller.
std::string MakeTempImageFile(bool jpeg)
{
    const std::string folder = ostrel::shell::GetTempImageFolder();
    if (folder.empty())
        return {};
    const char* suffix = jpeg ? ".jpeg" : ".png";
    // mkstemps writes the unique part into the buffer itself, so it needs a writable,
    // zero-terminated copy.
    std::vector<char> name(folder.begin(), folder.end());
    const std::string tail = std::string("/psimgXXXXXX") + suffix;
    name.insert(name.end(), tail.begin(), tail.end());
    name.push_back('\0');
    // The suffix length, 5 for ".jpeg" and 4 for ".png", tells mkstemps where the six X's end; a
    // wrong length makes it fail.
    const int fd = ::mkstemps(name.data(), static_cast<int>(std::char_traits<char>::length(suffix)));
    if (fd < 0)
        return {};
    ::close(fd);
    return name.data();
}

} // namespace ostrel::readers::display
