#pragma once

// The T&A tab of the readers configured one page at a time (Lunet, Kavio,
// Tarvo, Vimra, Ulvan): the reader's T&A mode and its table of up to sixteen
// T&A keys, each with a caption, an event type, a schedule for the automatic
// mode and its marks. The page reads the mode and the keys from the reader,
// edits them in place (Add, Modify, Delete, Delete All change only the page)
// and writes them back on Apply or Apply to Others; it keeps no server copy of
// its keys. The Tarvo, Vimra and Ulvan keep the event type and its options
// out of sight (the keys carry them all the same), and the Tarvo adds the two
// Twin Mode marks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/records/ObLinkedList.h"
#include "app/records/TAEventConfig.h"
#include "app/records/ReaderSections.h"
#include "readers/container/SectionPage.h"
#include "readers/pages/ChoiceTable.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

namespace ostrel::readers::ta {

// The T&A modes in list order.
enum TAMode { kModeNotUse, kModeManual, kModeManualFix, kModeAutoChange, kModeEventFix };
// The event types of a key, stored as they stand.
enum TAEventType { kEventNotUse, kEventCheckIn, kEventCheckOut, kEventIn, kEventOut };

inline constexpr uint32_t kScheduleNone = 253;   // the built-in time zone every key may share
inline constexpr uint32_t kScheduleAlways = 254; // the built-in time zone no other key may hold beside it
inline constexpr size_t kCaptionBytes = sizeof(TAEventConfig::szCaption) - 1;

// Whether a key given schedule `chosen` may sit beside a key holding `other`
// while the reader changes its mode by schedule.
bool SchedulesConflict(int32_t chosen, int32_t other);

// A caption as the 16-byte field holds it: at most 15 bytes, never cutting a
// UTF-8 character in two.
std::string FitCaption(const std::string& utf8);
// The caption of a key read back: bounded by its field whatever it holds.
std::string CaptionOf(const TAEventConfig& key);

// The first generation's entrance and exit schedules: whether the schedule
// just chosen in one list may stand beside the other list's.
bool EntranceExitAccepted(int32_t changed, int32_t other);
std::span<const ChoiceEntry> FirstGenerationModeRows();
inline constexpr int kFirstGenerationAuto = 3;

// The mode rows of a model (Lunet or Kavio values).
std::span<const ChoiceEntry> ModeRows(uint32_t model);
// The key texts of a model, by key code 0 to 15.
std::vector<wxString> KeyTexts(uint32_t model);
std::span<const ChoiceEntry> EventTypeRows();
// The Tarvo's keys carry the two Twin Mode marks.
bool HasTwinMarks(uint32_t model);
// The Lunet and the Kavio show a key's event type and its options; the
// Tarvo, Vimra and Ulvan keep them hidden.
bool ShowsEventOptions(uint32_t model);
// The "Fixed or Not" column of a key on a model's page.
wxString FixedText(uint32_t model, const TAEventConfig& key);

} // namespace ostrel::readers::ta

class CTAPageB : public CSectionPage {
public:
    enum Column { COL_KEY, COL_CAPTION, COL_SCHEDULE, COL_FIXED };

    CTAPageB(wxWindow* parent, CReaderInfoBasic& container);

    // The buttons and the lists' handlers.
    void AddKey();
    void ModifyKey();
    void DeleteKeys();
    void DeleteAllKeys();
    void OnModeChange();
    void OnEventTypeChange();
    void OnRegardClicked();
    void OnKeyListClick();

    // The page's keys in list order, and its mode value as the reader stores it.
    CObLinkedList& Keys() { return m_Keys; }
    int32_t ModeValue() const { return m_nMode; }
    // The mode row selected (TAMode), -1 when none.
    int ModeRow() const;
    bool IsKavio() const { return m_bKavio; }

    wxChoice* m_comboMode = nullptr;
    wxListCtrl* m_listKeys = nullptr;
    wxChoice* m_comboKey = nullptr;
    wxCheckBox* m_checkFixed = nullptr;
    // The Tarvo's "Twin Mode (" label with its "L" and "R )" marks; null on the other models.
    wxStaticText* m_labelTwin = nullptr;
    wxCheckBox* m_checkTwinLeft = nullptr;
    wxCheckBox* m_checkTwinRight = nullptr;
    wxTextCtrl* m_editCaption = nullptr;
    wxCheckBox* m_checkRelay = nullptr;
    wxChoice* m_comboSchedule = nullptr;
    wxChoice* m_comboEventType = nullptr;
    wxCheckBox* m_checkRegard = nullptr;
    wxCheckBox* m_checkOnlyResult = nullptr;
    wxCheckBox* m_checkAddWork = nullptr;
    wxButton* m_btnAdd = nullptr;
    wxButton* m_btnModify = nullptr;
    wxButton* m_btnDelete = nullptr;
    wxButton* m_btnDeleteAll = nullptr;

protected:
    int ReadSection(DeviceListItem* pDevice) override;
    int WriteSection(DeviceListItem* pDevice) override;
    void ClearSection() override;
    void EnableControls(bool on) override;
    void FillControls() override;
    void SaveControls() override;
    void ShowDefaults() override;

private:
    void FillScheduleCombo();
    void FillKeyList();
    void ShowMode();
    // "Fixed Event" and "Auto Mode Schedule" follow the page's mode.
    void ApplyModeRule();
    void ClearKeyControls();
    // The schedule chosen in "Auto Mode Schedule", 253 when none.
    int32_t ChosenSchedule() const;
    // Whether the chosen schedule conflicts with a listed key other than `skip`
    // (and, for Modify, other than the keys with the code `skipCode`).
    bool ScheduleRefused(int32_t schedule, const TAEventConfig* skip, std::optional<int32_t> skipCode) const;
    // Whether the schedule and the fixed flag of the key controls apply.
    bool AutoScheduleActive() const;
    bool FixedEventActive() const;
    // Takes the checked marks of Event Fix away from the keys but `kept`
    // (the Kavio: the fixed flag from the first key found with it).
    void ClearOtherMarks(const TAEventConfig* kept, bool fixed, bool twinLeft, bool twinRight);
    // Puts the marks of the page's boxes into a key.
    void StoreMarks(TAEventConfig& key) const;
    // The key group's controls: all shown (Lunet, Kavio), or the event type
    // and its options hidden (Tarvo, Vimra, Ulvan).
    wxSizer* BuildKeyGroup(bool eventOptions);
    // Puts the key controls into an entry.
    void StoreControls(TAEventConfig& key) const;
    wxString ScheduleName(int32_t id) const;
    TAEventConfig* EntryOfRow(long row) const;

    const uint32_t m_nModel;
    const bool m_bKavio;
    CObLinkedList m_Keys{true};
    int32_t m_nMode = 0;
    std::vector<std::pair<wxString, uint32_t>> m_schedules;
    std::vector<wxString> m_keyTexts;
};

// The T&A tab of the Rundo, Wenlo and Yarrow: the T&A mode and the two
// schedules of the container's whole-device record, and the In and Out
// captions of the reader's T&A keys kept by the server.
class CTAPageA : public CReaderPage {
public:
    CTAPageA(wxWindow* parent, CReaderInfoBasic& container);

    int ShowDevice(uint32_t nDeviceID) override;
    // The controls into the record and the server's entries (In, Out); true
    // when the page holds that device's record.
    bool SaveToRecord(uint32_t nDeviceID) override;
    // The container's Apply: SaveToRecord, then the captions to the server;
    // false (after saying so) when the server refused them, and the T&A
    // section then stays out of the write.
    bool SaveToServer(uint32_t nDeviceID) override;
    // Mode 1 ("Apply Currunt Page"): the T&A section alone to the target, then
    // the page's entries stored on the server for the target, also after a
    // failed write.
    int WriteToDevice(uint32_t nDeviceID, int nMode) override;

    void OnModeChange();
    // The selection change of "Fixed Entrance" (entrance) or "Fixed Exit Time".
    bool OnScheduleChange(bool entrance);

    wxChoice* m_comboMode = nullptr;
    wxChoice* m_comboEntrance = nullptr;
    wxChoice* m_comboExit = nullptr;
    wxTextCtrl* m_editIn = nullptr;
    wxTextCtrl* m_editOut = nullptr;
    CObLinkedList& Events() { return m_Events; }

private:
    DeviceInfo* Record() const;
    void EnableControls(bool on);
    void FillScheduleCombos();
    int RowOf(int32_t id) const;
    int32_t IdAt(int row) const;
    // The controls into the record and the server's entries.
    void Commit();

    std::vector<std::pair<wxString, uint32_t>> m_schedules;
    int m_nEntranceRow = -1;
    int m_nExitRow = -1;
    CObLinkedList m_Events{true};
};

class CRNDReaderInfoTA : public CTAPageA {
public:
    CRNDReaderInfoTA(wxWindow* parent, CReaderInfoBasic& container);
};
class CWenloReaderInfoTA : public CTAPageA {
public:
    CWenloReaderInfoTA(wxWindow* parent, CReaderInfoBasic& container);
};
class CYarrowReaderInfoTA : public CTAPageA {
public:
    CYarrowReaderInfoTA(wxWindow* parent, CReaderInfoBasic& container);
};

class CTRVReaderInfoTA : public CTAPageB {
    using CTAPageB::CTAPageB;
};
class CVMRReaderInfoTA : public CTAPageB {
    using CTAPageB::CTAPageB;
};
class CULVReaderInfoTA : public CTAPageB {
    using CTAPageB::CTAPageB;
};

namespace ostrel::readers {

// The T&A page of the Lunet, the Kavio, the Tarvo, the Vimra, the Ulvan, the
// Rundo, the Wenlo and the Yarrow.
void RegisterTAPages();

} // namespace ostrel::readers
