#pragma once

// The Camera tab of the Lunet, the Tarvo, the Vimra and the Ulvan: the camera-event table shown by time zone (the
// events of the selected time zone, chosen through the event picker) and the
// face-camera settings, which the page keeps hidden and passes back as the
// reader gave them. The section is read when the tab is shown, written third
// in Apply and copied only by "Apply Currunt Page" of Apply to Others.
// CCameraPage is the one page the models share; each opens the event picker
// with its own model and selector, which choose the events offered.

#include <cstdint>

#include "app/records/SectionRecords.h"
#include "readers/container/SectionPage.h"

class wxButton;
class wxChoice;
class wxListBox;
class wxStaticBoxSizer;
class wxTextCtrl;

class CCameraPage : public CSectionPage {
public:
    CCameraPage(wxWindow* parent, CReaderInfoBasic& container, int pickerModel, int pickerSelector);

    // What the event picker is opened with.
    const int m_nPickerModel;
    const int m_nPickerSelector;

    // The timezone list: one row per time zone of the server, item data = its id.
    void FillTimezoneList();
    // The selected time zone's id, 0 when none is selected.
    uint32_t SelectedZone() const;
    // Handlers.
    void OnTimezoneSelChange();
    void OnAddEvents();
    void OnDeleteEvent();
    void OnFaceListChange(wxChoice* list, int offset);

    FaceConfig m_Face{};
    CameraEventTable m_Events{};

    // Controls, reachable from tests.
    wxTextCtrl* m_editCritical = nullptr;
    wxChoice* m_comboAutoEnroll = nullptr;
    wxChoice* m_comboDefaultEnroll = nullptr;
    wxChoice* m_comboCameraType = nullptr;
    wxListBox* m_listTimezone = nullptr;
    wxListBox* m_listEvent = nullptr;
    wxButton* m_btnAdd = nullptr;
    wxButton* m_btnDelete = nullptr;

protected:
    int ReadSection(DeviceListItem* pDevice) override;
    int WriteSection(DeviceListItem* pDevice) override;
    void ClearSection() override;
    void EnableControls(bool enable) override;
    void FillControls() override;
    void ShowDefaults() override;

private:
    void BuildControls();
    void FillEventList(uint32_t zone);
};

class CLNTReaderInfoFace : public CCameraPage {
public:
    CLNTReaderInfoFace(wxWindow* parent, CReaderInfoBasic& container);
};
class CTRVReaderInfoFace : public CCameraPage {
public:
    CTRVReaderInfoFace(wxWindow* parent, CReaderInfoBasic& container);
};
class CVMRReaderInfoCamera : public CCameraPage {
public:
    CVMRReaderInfoCamera(wxWindow* parent, CReaderInfoBasic& container);
};
class CULVReaderInfoFace : public CCameraPage {
public:
    CULVReaderInfoFace(wxWindow* parent, CReaderInfoBasic& container);
};

namespace ostrel::readers {

// The Camera page of the Lunet, the Tarvo, the Vimra and the Ulvan; other
// models keep the page registered before (or their held section).
void RegisterCameraPages();

} // namespace ostrel::readers
