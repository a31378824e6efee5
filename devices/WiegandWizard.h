#pragma once

// The Wiegand format wizard: four pages (format type, format grid, parity
// grid, alternative values) that edit one WiegandFormat held by the wizard. A
// reader page builds it, loads its record or section into it, runs it and, on
// Finish, copies the result back; nothing is written to the reader here.

#include <memory>

#include <wx/wizard.h>

#include "app/records/WiegandFormat.h"

class CPSWiegandFormat;
class CPSWiegandParity;
class wxCheckBox;
class wxRadioButton;
class wxSpinButton;
class wxSpinEvent;
class wxTextCtrl;

// The result of DoModal when the operator pressed Finish.
constexpr int ID_WIZFINISH = 12325;

class CPSWiegandType : public wxWizardPageSimple {
public:
    enum { IDD = 379, IDC_26BIT = 1680, IDC_PASS_THROUGH = 1681, IDC_CUSTOM = 1682 };

    explicit CPSWiegandType(wxWizard* parent);

    WiegandFormat* m_pFormat = nullptr;
    int m_nLastType = -1;  // the format type minus one seen last; -1 none
    int m_nSelection = -1; // the radio chosen; -1 none
    wxRadioButton* m_radios[3] = {};
    wxRadioButton* m_radioNone = nullptr; // hidden: checked while no type is chosen

    // Handlers, reachable from tests.
    void OnInitDialog();
    void OnWizardNext();
    void OnRadio(int index);

private:
    void OnPageChanged(wxWizardEvent& event);
    void OnPageChanging(wxWizardEvent& event);
    bool m_bInitialized = false;
};

class CPSWiegandAltValue : public wxWizardPageSimple {
public:
    enum {
        IDD = 382,
        IDC_FC_CODE = 1694,
        IDC_FACILITY = 1695,
        IDC_FIELD = 1696,
        IDC_DESCRIPTION = 1697,
        IDC_ALT_VALUE_CHECK = 1698,
        IDC_SPIN = 1700,
        IDC_ALT_VALUE = 1799,
    };

    CPSWiegandAltValue(wxWizard* parent, CPSWiegandFormat* formatPage);

    WiegandFormat* m_pFormat = nullptr;
    wxSpinButton* m_spinField = nullptr;
    wxCheckBox* m_checkFCCode = nullptr;
    wxTextCtrl* m_editFacility = nullptr;
    wxTextCtrl* m_editField = nullptr;
    wxTextCtrl* m_editDescription = nullptr;
    wxCheckBox* m_checkAltValue = nullptr;
    wxTextCtrl* m_editAltValue = nullptr;
    unsigned m_nCurrentField = 0;

    void OnSetActive();
    void ShowField(unsigned field);
    void OnBnClickedFCCode();
    void OnBnClickedAltValue();
    void OnEnChangeFacility();
    void OnEnChangeAltValue();
    void OnDeltaposSpin(int position);
    // False (after the range message) keeps the page.
    bool OnWizardFinish();

private:
    void OnPageChanged(wxWizardEvent& event);
    void OnPageChanging(wxWizardEvent& event);
    void EnableFacility(bool enable);
    void EnableFields(bool enable);

    CPSWiegandFormat* m_pFormatPage;
    bool m_bVisible = false;
};

class CPSWiegandWizard : public wxWizard {
public:
    explicit CPSWiegandWizard(wxWindow* pParent);
    ~CPSWiegandWizard() override;

    // Copies a whole record into the wizard (first-generation readers, Kavio).
    void LoadWiegandFormat(const WiegandFormat* pFormat);
    // Fills the wizard from a Lunet-family section (Lunet, Tarvo, Vimra, Ulvan).
    void LoadWiegandConfig(const WiegandConfig* pConfig);
    // Writes the format's values to their places in the section and nothing else.
    void StoreWiegandConfig(WiegandConfig* pConfig) const;

    // ID_WIZFINISH after Finish; anything else means the operator cancelled.
    int DoModal();

    // The record being edited: the result after Finish.
    WiegandFormat* GetWiegandFormat() const { return m_pWiegandFormat.get(); }

    CPSWiegandType* m_pageType;
    CPSWiegandFormat* m_pageFormat;
    CPSWiegandParity* m_pageParity;
    CPSWiegandAltValue* m_pageAltValue;

private:
    void PointPagesAtBuffer();

    std::unique_ptr<WiegandFormat> m_pWiegandFormat;
};
