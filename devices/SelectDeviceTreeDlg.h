#pragma once

// The device picker: the main frame's devices under one root item, restricted
// to the models an operation supports. Multi-choice answers every checked
// device; single-choice keeps one device checked and answers that one (its
// id, name and model), or a one-entry list.

#include <wx/string.h>

#include "app/records/DeviceListItem.h"
#include "devices/DeviceTreeDialog.h"

class wxStaticText;

class CSelectDeviceTreeDlg : public CDeviceTreeDialog {
public:
    enum {
        IDD = 361,
        IDC_STATIC_PROMPT = 2422,
        // The answer of a single choice closed without any click: no result.
        IDNORESULT = 8,
    };

    // Choosing targets: any filter kind, one or many devices.
    CSelectDeviceTreeDlg(int nFilterKind, bool bSingleChoice, const wxString& strPrompt, wxWindow* pParent);
    // The reader of a door or lift (bCheckDoorReaders set; the caller sets
    // m_nDoorID), or one device of every model but RF readers.
    CSelectDeviceTreeDlg(bool bCheckDoorReaders, const wxString& strPrompt, wxWindow* pParent);
    // One device of every model but RF readers, answered as a list.
    CSelectDeviceTreeDlg(const wxString& strPrompt, wxWindow* pParent);

    // Handlers, reachable from tests.
    bool OnInitDialog();
    void OnNMClickTreeDevice(const wxTreeItemId& item, bool onCheckBox) override;
    void OnTvnSelchangedTreeDevice(wxTreeEvent& event);
    void OnOK(wxCommandEvent& event);

    // Whether the reader of the clicked item may join door m_nDoorID: refused
    // when it is already a reader of a door, asked when the door's other
    // reader is not wired to it over RS485.
    bool CheckDoorReaders();
    // Whether device A (chosen) and device B (the door's reader) talk over RS485.
    static bool AreDevicesLinked(const DeviceListItem& a, const DeviceListItem& b);

    wxString GetSelectedName() const { return m_strSelectedName; }

    wxTreeItemId m_hClickedItem;
    int m_nDoorID = 0;
    int m_nFilterKind = 0;
    int m_nSelectedID = -1;
    int m_nSelectedModel = 0;
    wxString m_strSelectedName;
    wxString m_strPrompt;
    bool m_bRootClicked = false;
    bool m_bSingleChoice = false;
    bool m_bCheckDoorReaders = false;
    bool m_bListResult = false;

private:
    void Create();
    // Hides the prompt (and the room it takes) when there is none.
    void AdjustLayout();
    // Unchecks every item below the root.
    void UncheckAll();
    // The first checked item below `below` (the root when null), in tree order.
    wxTreeItemId CheckedItem(const wxTreeItemId& below = wxTreeItemId()) const;

    wxStaticText* m_staticPrompt = nullptr;
};
