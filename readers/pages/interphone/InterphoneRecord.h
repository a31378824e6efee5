#pragma once

// The interphone section of the Lunet (InterphoneConfig, 160 bytes): the
// interphone type, then 36 bytes the Lunet page does not edit (the terminal's
// video server settings; sent back as read), the VOIP server address, ID,
// password, phone number and display name as NUL-terminated texts in fixed
// fields, and the speaker and microphone gains.

#include <cstdint>
#include <string>

#include <wx/string.h>

#include "app/records/SectionRecords.h"

namespace ostrel::readers::interphone {

struct TextField {
    int offset;
    int width;
};

inline constexpr int kTypeOffset = 0;
inline constexpr TextField kServerAddress{40, 32};
inline constexpr TextField kVoipID{72, 16};
inline constexpr TextField kVoipPassword{88, 16};
inline constexpr TextField kPhoneNumber{104, 16};
inline constexpr TextField kDisplayName{120, 32};
inline constexpr int kSpeakerGainOffset = 152;
inline constexpr int kMicGainOffset = 156;
inline constexpr int kMaxGain = 10;

enum InterphoneType : uint32_t { kNotUsed = 0, kAnalogue = 1, kIPInterphone = 2, kVideophone = 3 };

uint32_t Word(const InterphoneConfig& config, int offset);
void SetWord(InterphoneConfig& config, int offset, uint32_t value);
// The field's text up to its NUL, never past the field.
std::string FieldText(const InterphoneConfig& config, TextField field);
// Stores the text cut to the field's width less one (never inside a UTF-8
// character), NUL-padded.
void SetFieldText(InterphoneConfig& config, TextField field, const std::string& text);

// Whether the firmware text names a terminal that offers the videophone:
// at least 4 characters, and its second to fourth characters read as a
// decimal number make at least 1.1.
bool OffersVideophone(const wxString& firmware);

// Whether the text is a dotted IPv4 address.
bool IsIPv4Address(const std::string& text);

} // namespace ostrel::readers::interphone
