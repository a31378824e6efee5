#pragma once

// The Interphone tab of the Lunet: which interphone the terminal has and,
// for an IP interphone, the VOIP account it registers with and its audio
// gains. "Palisar Videophone" is offered only to terminals whose firmware is
// 1.1 or later. Apply to Others asks once whether the VOIP account (ID and
// password) goes to the other terminals too; without it each target keeps
// its own account.

#include <cstdint>
#include <string>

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
    void EnableByType();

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

private:
    void BuildControls();

    InterphoneConfig m_Config{};
    // During Apply to Others: -1 not asked yet, 1 the account goes, 0 it stays.
    int m_nCopyAccount = -1;
    bool m_bApplying = false;
};

namespace ostrel::readers {

// The Interphone page of the Lunet; other models keep the page registered
// before (or their held section).
void RegisterInterphonePages();

} // namespace ostrel::readers
