/*
 * Shows, edits and writes back a reader's matching options with a single page class driven by a
 * model row. A read fills m_record through the row's read pointer and FillControls copies it to
 * the controls. From then on the record, not the controls, is what counts: each handler stores its
 * choice there at once, and WriteSection sends a copy of it without looking at the controls. A new
 * control therefore needs a handler that stores its value, or its setting will not reach the
 * reader.
 */
#include "readers/pages/fingerprint/MatchingOptionPage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"

using namespace ostrel::readers;
using namespace ostrel::readers::fingerprint;

namespace ostrel::readers::fingerprint {
namespace {

// These small functions give the library's calls one signature, so that a model row can hold them
// as plain function pointers.
int ReadKavio(DeviceListItem* d, MatchingOptionInfo* r)
{
    return OSTREL_CALL(Fleet, SelectOPModeInfoFromKVO, d, nullptr, r);
}
int WriteKavio(DeviceListItem* d, MatchingOptionInfo* r)
{
    return OSTREL_CALL(Fleet, UpdateOPModeInfoToKVO, d, nullptr, r);
}
int ReadLunet(DeviceListItem* d, MatchingOptionInfo* r)
{
    return OSTREL_CALL(Fleet, SelectOPModeInfoFromLNT, d, nullptr, r);
}
int WriteLunet(DeviceListItem* d, MatchingOptionInfo* r)
{
    return OSTREL_CALL(Fleet, UpdateOPModeInfoToLNT, d, nullptr, r);
}

int ReadTarvo(DeviceListItem* d, MatchingOptionInfo* r)
{
    return OSTREL_CALL(Fleet, SelectOPModeInfoFromTRV, d, nullptr, r);
}
int WriteTarvo(DeviceListItem* d, MatchingOptionInfo* r)
{
    return OSTREL_CALL(Fleet, UpdateOPModeInfoToTRV, d, nullptr, r);
}

} // namespace

const MatchingOptionModel& KavioMatching()
{
    // The page keeps a reference to the row, not a copy, so the row has to outlive every page; a
    // static does. The three flags are template mode, duplicate check and calibration, and
    // bEncryptionForcesNoImage stays at its default, true.
    static const MatchingOptionModel model{MODEL_KAVIO, KavioLists(), ReadKavio, WriteKavio, true, true, true};
    return model;
}

const MatchingOptionModel& LunetMatching()
{
    static const MatchingOptionModel model{MODEL_LUNET, OrdinalLists(), ReadLunet, WriteLunet, false, false, false};
    return model;
}

const MatchingOptionModel& TarvoMatching()
{
    // The last false is bEncryptionForcesNoImage. With template encryption on, a View Image of 1
    // chosen after the read goes out as 1 here, while a Kavio or Lunet row would turn it into 0.
    static const MatchingOptionModel model{MODEL_TARVO, TarvoLists(), ReadTarvo, WriteTarvo, false, true, false, false};
    return model;
}

} // namespace ostrel::readers::fingerprint

CMatchingOptionPage::CMatchingOptionPage(wxWindow* parent, CReaderInfoBasic& container,
                                         const MatchingOptionModel& model)
    : CSectionPage(parent, container, kKindFP), m_model(model)
{
    SetName(PageClassName(container.GetModel(), kKindFP));
    SetSizer(m_controls.Build(this, {model.lists, true, true, model.bCheckDuplicate, model.bCalibration}));
    // The index is captured by value, so each handler keeps its own list number; OnListChange uses
    // the same number for m_lists.
    for (size_t list = 0; list < m_controls.m_choices.size(); ++list)
        m_controls.m_choices[list]->Bind(wxEVT_CHOICE, [this, list](wxCommandEvent&) { OnListChange(list); });
    if (model.bStoresTemplateMode)
        for (wxRadioButton* radio : {m_controls.m_radioOneTemplate, m_controls.m_radioTwoTemplates})
            radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnTemplateModeClicked(); });
    // The Lunet row asks for no duplicate check, so the pointer is tested here and wherever else
    // the box is used.
    if (m_controls.m_checkDuplicate)
        m_controls.m_checkDuplicate->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnCheckDuplicateClicked(); });
    if (m_controls.m_btnCalibration)
        m_controls.m_btnCalibration->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedCalibration(); });
    ShowDefaults();
    EnableControls(false);
}

int CMatchingOptionPage::ReadSection(DeviceListItem* pDevice)
{
    return m_model.read(pDevice, &m_record);
}

int CMatchingOptionPage::WriteSection(DeviceListItem* pDevice)
{
    // The image view is cleared in a copy, so sending leaves the held record as it was.
    MatchingOptionInfo sent = m_record;
    // A reader that enciphers its templates shows no fingerprint images.
    if (m_model.bEncryptionForcesNoImage && TheApp().m_bTemplateEncryption)
        sent.bViewImage = 0;
    return m_model.write(pDevice, &sent);
}

void CMatchingOptionPage::ClearSection()
{
    // Clears the record and the two text boxes; the lists and radios are not touched here.
    m_record = MatchingOptionInfo{};
    m_controls.m_editTemplateType->ChangeValue(wxEmptyString);
    m_controls.m_editEncryption->ChangeValue(wxEmptyString);
}

void CMatchingOptionPage::EnableControls(bool enable)
{
    // Has to come first: it enables the radios too, and the lines below take them back where the
    // mode is display only.
    m_controls.EnableAll(enable);
    // Where the reader's template mode is only shown, the radios never take a click.
    if (!m_model.bStoresTemplateMode) {
        m_controls.m_radioOneTemplate->Disable();
        m_controls.m_radioTwoTemplates->Disable();
    }
    if (!enable) {
        // Disabling the page also drops its device. The return then keeps -1 from being cast to an
        // unsigned ID for the lookup below.
        m_nDeviceID = -1;
        return;
    }
    // "Server Matching" and "Calibration", where the page has them.
    m_controls.EnableForReader(TheApp().FindDevice(static_cast<uint32_t>(m_nDeviceID)),
                               CReaderInfoBasic::MayModifyDevices());
}

void CMatchingOptionPage::FillControls()
{
    // Runs before bViewImage is cleared below; the other way round, the list would show the
    // cleared value.
    m_controls.ShowRecord(Bytes());
    if (m_controls.m_checkDuplicate)
        m_controls.m_checkDuplicate->SetValue(m_record.bCheckDuplicate != 0);
    // The list keeps showing what the reader reported; the write sends 0.
    if (TheApp().m_bTemplateEncryption)
        m_record.bViewImage = 0;
    (m_record.bSingleTemplate ? m_controls.m_radioOneTemplate : m_controls.m_radioTwoTemplates)->SetValue(true);
    m_controls.m_editEncryption->ChangeValue(m_record.bTemplateEncryption ? kEnableText : kDisableText);
    m_controls.m_editTemplateType->ChangeValue(TemplateTypeText(m_record.nTemplateFormat));
}

void CMatchingOptionPage::ShowDefaults()
{
    // Sets controls only; m_record is left alone.
    m_controls.ShowDefaults();
    m_controls.m_radioOneTemplate->SetValue(true);
    m_controls.m_editEncryption->ChangeValue(kDisableText);
    m_controls.m_editTemplateType->ChangeValue(kDisableText);
}

void CMatchingOptionPage::OnListChange(size_t list)
{
    // With no value chosen the record keeps what it held. Otherwise the list's own description
    // tells StoreField which bytes to change.
    const std::optional<int> value = m_controls.ChosenValue(list);
    if (value)
        StoreField(Bytes(), m_controls.m_lists[list], *value);
}

void CMatchingOptionPage::OnTemplateModeClicked()
{
    if (m_model.bStoresTemplateMode)
        m_record.bSingleTemplate = m_controls.m_radioOneTemplate->GetValue() ? 1 : 0;
}

void CMatchingOptionPage::OnCheckDuplicateClicked()
{
    if (m_controls.m_checkDuplicate)
        m_record.bCheckDuplicate = m_controls.m_checkDuplicate->GetValue() ? 1 : 0;
}

void CMatchingOptionPage::OnBnClickedCalibration()
{
    // A negative ID means no device is shown, so it is ruled out before the cast to unsigned.
    if (!m_model.bCalibration || m_nDeviceID < 0 || !CReaderInfoBasic::MayModifyDevices())
        return;
    const uint32_t id = static_cast<uint32_t>(m_nDeviceID);
    DeviceListItem* device = TheApp().FindDevice(id);
    if (!device || !HasCalibratingSensor(*device))
        return;
    int result;
    {
        // The inner scope ends the busy cursor before a failure message can open.
        wxBusyCursor wait;
        result = OSTREL_CALL(Fleet, ExecuteInitSensorToDevice, device, 0);
    }
    if (!Succeeded(result))
        ShowWriteFailure(id);
}

CKVOReaderInfoFP::CKVOReaderInfoFP(wxWindow* parent, CReaderInfoBasic& container)
    : CMatchingOptionPage(parent, container, KavioMatching())
{
}

CLNTReaderInfoFP::CLNTReaderInfoFP(wxWindow* parent, CReaderInfoBasic& container)
    : CMatchingOptionPage(parent, container, LunetMatching())
{
}

CTRVReaderInfoFP::CTRVReaderInfoFP(wxWindow* parent, CReaderInfoBasic& container)
    : CMatchingOptionPage(parent, container, TarvoMatching())
{
}
