#pragma once

// The controls both generations' fingerprint pages show: the group
// "Fingerprint" with one list per field (and, on the Kavio, "Check Duplicate
// FP"), the group "Template Option" with the read-only texts and, where the
// reader has them, the template-mode radios, and the group "Sensor Setting"
// with "Calibration".

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "readers/pages/fingerprint/FingerprintChoices.h"

struct DeviceListItem;

class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxSizer;
class wxStaticBox;
class wxTextCtrl;
class wxWindow;

namespace ostrel::readers::fingerprint {

struct ControlSet {
    std::span<const FingerprintList> lists;
    bool bEncryption = false;     // the "Encryption" text
    bool bTemplateMode = false;   // the "1 Template" / "2 Template" radios
    bool bCheckDuplicate = false; // the "Check Duplicate FP" check box
    bool bCalibration = false;    // "Calibration" in "Sensor Setting"
};

class FingerprintControls {
public:
    // Makes the controls on the page and returns the page's sizer. The lists
    // are filled from their tables at once, each in table order.
    wxSizer* Build(wxWindow* page, const ControlSet& set);

    // The lists show their defaults (a list without one keeps its row).
    void ShowDefaults();
    // Each list shows the row of its field's value; a value with no row
    // leaves the list on the row it showed.
    void ShowRecord(const uint8_t* record);
    // The value of a list's chosen row, or nothing when none is chosen.
    std::optional<int> ChosenValue(size_t list) const;
    // Every control on or off.
    void EnableAll(bool enable);
    // What depends on the reader shown, once the controls are on: "Server
    // Matching" where the reader offers it; the sensor calibration where its
    // sensor calibrates and the operator may change readers (it is a command
    // to the reader). A null device leaves both off.
    void EnableForReader(const DeviceListItem* device, bool mayModifyDevices);
    // The list of a label, or null.
    wxChoice* ListOf(std::string_view label) const;
    size_t IndexOf(std::string_view label) const;

    std::span<const FingerprintList> m_lists;
    std::vector<wxChoice*> m_choices; // one per list, in list order
    wxTextCtrl* m_editTemplateType = nullptr;
    wxTextCtrl* m_editEncryption = nullptr;
    wxRadioButton* m_radioOneTemplate = nullptr;
    wxRadioButton* m_radioTwoTemplates = nullptr;
    wxCheckBox* m_checkDuplicate = nullptr;
    wxStaticBox* m_groupSensor = nullptr;
    wxButton* m_btnCalibration = nullptr;
};

} // namespace ostrel::readers::fingerprint
