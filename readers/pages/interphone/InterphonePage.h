#pragma once

// The Interphone tab of the Lunet: which interphone the terminal has and,
// for an IP interphone, the VOIP account it registers with and its audio
// gains. "Palisar Videophone" is offered only to terminals whose firmware is
// 1.1 or later. Apply to Others asks once whether the VOIP account (ID and
// password) goes to the other terminals too; without it each target keeps
// its own account.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/records/SectionRecords.h"
#include "readers/container/SectionPage.h"

class wxChoice;
class wxTextCtrl;

namespace ostrel::ui {
class CIPAddressCtrl;
}

class CLNTReaderInfoInterphone : public CSectionPage {
public:
    CLNTReaderInfoInterphone(wxWindow* parent, CReaderInfoBasic& container);

    int ApplyToDevice(uint32_t nSourceID, uint32_t nTargetID) override;
    void BeginApplyToOthers(bool allPages) override;

    // Offers "Palisar Videophone" or not, by the container's firmware text.
    void OfferTypesByFirmware();
    // Every field follows the selected type: editable only for an IP interphone.
    virtual void EnableByType();

    const InterphoneConfig& Config() const { return m_Config; }

    wxChoice* m_comboType = nullptr;
    ostrel::ui::CIPAddressCtrl* m_ipServer = nullptr;
    wxTextCtrl* m_editID = nullptr;
    wxTextCtrl* m_editPassword = nullptr;
    wxTextCtrl* m_editPhone = nullptr;
    wxTextCtrl* m_editName = nullptr;
    wxChoice* m_comboSpeaker = nullptr;
    wxChoice* m_comboMic = nullptr;

protected:
    int ReadSection(DeviceListItem* pDevice) override;
    int WriteSection(DeviceListItem* pDevice) override;
    void ClearSection() override;
    void EnableControls(bool enable) override;
    void FillControls() override;
    void SaveControls() override;

    // The question Apply to Others asks once before the account goes to others.
    virtual wxString CopyAccountQuestion() const;
    // The selected type, nothing when none is selected.
    std::optional<int> SelectedType() const;

    InterphoneConfig m_Config{};
    // The fields of an IP interphone, each with its label.
    std::vector<std::pair<wxWindow*, wxWindow*>> m_voipRows;
    wxWindow* m_labelType = nullptr;
    // During Apply to Others: -1 not asked yet, 1 the account goes, 0 it stays.
    int m_nCopyAccount = -1;
    bool m_bApplying = false;

private:
    void BuildControls();
};

class wxCheckBox;

// The Interphone tab of the Vimra: the Lunet's page with every type offered
// whatever the firmware, and the videophone's own record beside it (its mode,
// the device password, masked, and whether it controls the door). Bytes of
// either record the page does not show go back as the reader reported them.
class CVMRReaderInfoInterphone : public CLNTReaderInfoInterphone {
public:
    CVMRReaderInfoInterphone(wxWindow* parent, CReaderInfoBasic& container);

    // Commits the controls; a device password of 1 to 3 characters stops the
    // write (said, the focus on the password, nothing sent).
    int WriteToDevice(uint32_t nDeviceID, int nForce) override;
    // Type 2 opens the VOIP fields, type 3 the videophone's, 0 and 1 neither.
    void EnableByType() override;
    void OnDoorControlClicked();

    const VideophoneConfig& Video() const { return m_Video; }

    wxChoice* m_comboMode = nullptr;
    wxTextCtrl* m_editDevicePassword = nullptr;
    wxCheckBox* m_checkDoorControl = nullptr;

protected:
    int ReadSection(DeviceListItem* pDevice) override;
    int WriteSection(DeviceListItem* pDevice) override;
    void ClearSection() override;
    void FillControls() override;
    void SaveControls() override;
    wxString CopyAccountQuestion() const override;

private:
    VideophoneConfig m_Video{};
    wxWindow* m_boxVideophone = nullptr;
    std::vector<wxWindow*> m_videoControls; // the group's controls and labels
};

namespace ostrel::readers {

// The Interphone page of the Lunet and the Vimra; other models keep the page
// registered before (or their held section).
void RegisterInterphonePages();

} // namespace ostrel::readers
