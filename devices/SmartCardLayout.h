#pragma once

// The smart-card layout dialogs: "Mifare Layout" (CSmartCardLayout) and
// "iCLASS Layout" (CiClassCardLayout). They show, store and send to readers
// the layout of a card kind: the header block (CIS index block), how many
// templates a card carries, their size and their start blocks. With a
// reader's MifareConfig in m_pDeviceConfig (device mode) they only show that
// configuration.

#include <vector>

#include <wx/dialog.h>

#include "app/records/MifareLayout.h"

class CObLinkedList;
class wxButton;
class wxComboBox;
class wxTextCtrl;

// What the two layout dialogs share: one layout, one behaviour; the card kind
// decides the defaults and which controls show.
class CCardLayoutDialog : public wxDialog {
public:
    enum {
        IDC_COMBO_CIS = 1845,
        IDC_COMBO_TEMPLATE_COUNT = 1846,
        IDC_COMBO_TEMPLATE_SIZE = 1847,
        IDC_EDIT_START_BLOCK1 = 1848, // to 1851 for templates 2 to 4
        IDC_EDIT_CIS = 1984,
        IDC_EDIT_TEMPLATE_COUNT = 1985,
        IDC_EDIT_TEMPLATE_SIZE = 1986,
        IDC_BUTTON_SAVE = 1890,
        IDC_BUTTON_APPLY = 1742,
        IDC_BUTTON_DEFAULT = 1852,
        IDC_BUTTON_CLOSE = 1891,
    };

    // Set by the caller of device mode before the dialog is shown.
    MifareConfig* m_pDeviceConfig = nullptr;
    MifareLayout m_Layout{};
    int m_nCisBlock = 0;
    int m_nTemplateCount = 0;
    int m_nTemplateSize = 0;
    int m_nStartBlock[4] = {};

    wxComboBox* m_comboCis = nullptr;
    wxComboBox* m_comboTemplateCount = nullptr;
    wxComboBox* m_comboTemplateSize = nullptr;
    wxTextCtrl* m_editCis = nullptr;
    wxTextCtrl* m_editTemplateCount = nullptr;
    wxTextCtrl* m_editTemplateSize = nullptr;
    wxTextCtrl* m_editStartBlock[4] = {};
    wxButton* m_btnSave = nullptr;
    wxButton* m_btnApply = nullptr;
    wxButton* m_btnDefault = nullptr;
    wxButton* m_btnClose = nullptr;

    void OnInitDialog(wxInitDialogEvent& event);
    void LoadLayout();
    void SaveLayout();
    void SetDefaultLayout();
    void ApplyToDevices();
    void ShowDeviceConfig();
    // Writes the dialog's layout into the smart-card configuration of each
    // reader of the list (DeviceListItem entries): read, change offsets 40 to
    // 64, write back, the reader out of normal control meanwhile. Takes the
    // fields from the controls first; false when one holds no integer.
    bool WriteLayoutToDevices(CObLinkedList& devices);

    // Moves the fields into the controls (false) or the controls into the
    // fields (true); false when a field holds no integer.
    bool UpdateData(bool bSaveAndValidate);

    // Mifare: text typed into the CIS list, or an item chosen in it.
    void OnCisEditChange(wxCommandEvent& event);
    void OnCisSelChange(wxCommandEvent& event);

protected:
    CCardLayoutDialog(int nKind, const wxString& title, wxWindow* pParent);

    // The chosen value of a list, or `fallback` when nothing is chosen.
    int ChosenValue(wxComboBox* list, const std::vector<int>& values, int fallback) const;
    // Chooses the item of `value`; false when the list has none.
    bool ChooseValue(wxComboBox* list, const std::vector<int>& values, int value);

    const int m_nKind; // CARD_LAYOUT_MIFARE or CARD_LAYOUT_ICLASS
    std::vector<int> m_cisValues, m_countValues, m_sizeValues;

private:
    // The layout the controls show: CIS block, chosen count and size, start blocks.
    bool TakeLayout();
    // Mifare: a header block whose three blocks fit one sector; tells the
    // operator otherwise.
    bool CheckHeaderBlock();
    // Mifare: templates that keep off the header, each other and the sector
    // trailers; tells the operator which one does not.
    bool CheckTemplateBlocks();
    void FillLists();
    bool IsMifare() const { return m_nKind == CARD_LAYOUT_MIFARE; }
};

class CSmartCardLayout : public CCardLayoutDialog {
public:
    explicit CSmartCardLayout(wxWindow* pParent = nullptr);
};

class CiClassCardLayout : public CCardLayoutDialog {
public:
    explicit CiClassCardLayout(wxWindow* pParent = nullptr);
};
