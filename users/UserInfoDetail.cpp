/*
 * Edits a user's ID, validity period, authentication mode and custom fields, and passes them
 * between the stored records, the members and the controls. LoadDetails fills the members from the
 * given record and the custom texts from the library, then shows both. Edits of the fixed fields
 * come back into the members through the change handlers, and GetDetailValues hands out those
 * members without looking at the controls. SaveDetails stores the custom values alone. The custom
 * controls point into m_customFields, so a fresh read of the definitions has to be followed by a
 * rebuild; m_bControlsBuilt tells whether the two still belong together.
 */
#include "users/UserInfoDetail.h"

#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dateevt.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "app/DatePicker.h"
#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "users/UserCustomFieldText.h"
#include "users/UserInfoBasic.h"

using ostrel::ui::MessageBox;
using ostrel::ui::MessageBoxId;

namespace {

constexpr int IDS_START_DATE = 10213;
constexpr int IDS_FAIL_TO_SAVE = 10773;

// The largest value a uint32_t holds, so an ID that passes the range checks fits m_nUserID without
// loss.
constexpr uint32_t kMaxUserID = 4294967295u;

// An entry's index in the table is also its position in the choice: LoadDetails and
// OnCbnSelchangeAuthMode both index the table by the selection, so the list must be filled in
// table order.
struct AuthEntry {
    const char* text;
    int value;
};
// The "Private Auth Mode" entries, in the list's order.
constexpr AuthEntry kAuthEntries[] = {
    {"Device Default", AUTH_DEVICE_DEFAULT},       {"Finger only", AUTH_FINGER_ONLY},
    {"Password only", AUTH_PASSWORD_ONLY},         {"Finger or Password", AUTH_FINGER_OR_PASSWORD},
    {"Card Only", AUTH_CARD_ONLY},                 {"Finger and Password", AUTH_FINGER_AND_PASSWORD},
};

// The local date and time a wall-clock value names (its fields read as they
// stand); 1970-01-01 for a value before it.
wxDateTime WallClockDateTime(int32_t value)
{
    const time_t t = value < 0 ? 0 : static_cast<time_t>(value);
    tm parts{};
    // gmtime_r applies no time zone, so 82800 reads as 23:00 on 1 January 1970 wherever the
    // console runs. localtime_r would shift the hour, and near midnight the day as well.
    gmtime_r(&t, &parts);
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(parts.tm_mday), wxDateTime::Month(parts.tm_mon),
                      parts.tm_year + 1900, static_cast<wxDateTime::wxDateTime_t>(parts.tm_hour),
                      static_cast<wxDateTime::wxDateTime_t>(parts.tm_min),
                      static_cast<wxDateTime::wxDateTime_t>(parts.tm_sec));
}

template <size_t N>
wxString RecordFieldText(const char (&field)[N])
{
    const std::string_view text = FieldView(field);
    return wxString::FromUTF8(text.data(), text.size());
}

// A whole decimal number of `text` (digits only, no sign), or false.
bool ParseDigits(const wxString& text, unsigned long long& value)
{
    // Nineteen digits at most is 9999999999999999999, still below the limit of an unsigned 64-bit
    // number, so the conversion below can't overflow.
    if (text.empty() || text.length() > 19)
        return false;
    // The digits are checked one by one because ToULongLong alone would also take a sign or
    // leading blanks.
    for (wxUniChar c : text)
        if (c < '0' || c > '9')
            return false;
    return text.ToULongLong(&value);
}

} // namespace

// Writes nHour only on success, so after a refusal the caller still has its earlier hour.
bool ValidateExpiryHour(wxTextCtrl* field, int& nHour)
{
    long hour = -1;
    // Blanks at both ends are dropped, so " 7 " reads as 7. An empty field or "7h" fails in
    // ToLong.
    const wxString text = field->GetValue().Strip(wxString::both);
    if (!text.ToLong(&hour) || hour < 0 || hour > 23) {
        MessageBox(wxString::Format("Please enter an integer between %ld and %ld", 0L, 23L),
                   wxOK | wxICON_EXCLAMATION, field->GetParent());
        field->SetFocus();
        return false;
    }
    nHour = static_cast<int>(hour);
    return true;
}

CUserInfoDetail::CUserInfoDetail(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxTAB_TRAVERSAL)
{
    SetScrollRate(0, 10);
    const wxDateTime now = wxDateTime::Now();
    m_startDate = now;
    m_expiryDate = now;

    // Each text control keeps its own copy of the validator, so this local one may go out of
    // scope.
    wxTextValidator digits(wxFILTER_DIGITS);
    m_editUserID = new wxTextCtrl(this, IDC_USER_ID, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, digits);
    m_dateStart = new CDatePicker(this, IDC_START_DATE, now);
    m_dateExpiry = new CDatePicker(this, IDC_EXPIRY_DATE, now);
    m_editExpiryHour = new wxTextCtrl(this, IDC_EXPIRY_HOUR, "0", wxDefaultPosition,
                                      wxSize(GetCharWidth() * 5, -1), 0, digits);
    m_editExpiryHour->SetMaxLength(2);
    m_comboAuthMode = new wxChoice(this, IDC_AUTH_MODE);

    m_pLeftGrid = new wxFlexGridSizer(2, wxSize(10, 6));
    m_pLeftGrid->AddGrowableCol(1, 1);
    // The grid has two columns and fills them in turn, so a label and its field must be added as a
    // pair; a single item would shift all that follow.
    auto addFixed = [&](const wxString& label, wxWindow* field) {
        m_pLeftGrid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        m_pLeftGrid->Add(field, 0, wxEXPAND);
    };
    addFixed("ID", m_editUserID);
    addFixed(ostrel::ui::LoadString(IDS_START_DATE), m_dateStart);
    // The date, the hour and its unit share one grid cell, hence a sizer of their own.
    auto* expiry = new wxBoxSizer(wxHORIZONTAL);
    expiry->Add(m_dateExpiry, 1, wxALIGN_CENTER_VERTICAL);
    expiry->Add(m_editExpiryHour, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 6);
    expiry->Add(new wxStaticText(this, wxID_ANY, "hour"), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    m_pLeftGrid->Add(new wxStaticText(this, wxID_ANY, "Expiry Date"), 0, wxALIGN_CENTER_VERTICAL);
    m_pLeftGrid->Add(expiry, 0, wxEXPAND);
    addFixed("Private Auth Mode", m_comboAuthMode);

    m_pRightGrid = new wxFlexGridSizer(2, wxSize(10, 6));
    m_pRightGrid->AddGrowableCol(1, 1);

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(m_pLeftGrid, 1, wxALL, 10);
    columns->Add(m_pRightGrid, 1, wxALL, 10);
    SetSizer(columns);

    // OnInitialUpdate.
    for (const AuthEntry& entry : kAuthEntries)
        m_comboAuthMode->Append(entry.text, reinterpret_cast<void*>(static_cast<intptr_t>(entry.value)));
    m_comboAuthMode->SetSelection(0);
    // When the definitions can't be read the flag stays false, and the next load that gets that
    // far tries again.
    if (ReadCustomFields()) {
        CreateCustomControls();
        m_bControlsBuilt = true;
    }
    ShowFields();

    // The handlers are bound last, so nothing that happens while the page is being built reaches
    // them.
    m_comboAuthMode->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangeAuthMode(); });
    m_editUserID->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnEnUpdateUserID(); });
    m_editExpiryHour->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnEnUpdateExpiryHour(); });
    m_dateStart->Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent&) { OnDtnDatetimechange(); });
    m_dateExpiry->Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent&) { OnDtnDatetimechange(); });
}

// Replaces the list that the entries of m_customControls point into. Whoever calls this while
// controls exist must rebuild them before a field pointer is used again, as LoadDetails does.
// After a failure the list is emptied once more, so that no partial result stays.
bool CUserInfoDetail::ReadCustomFields()
{
    m_customFields.RemoveAll();
    if (OSTREL_CALL(Roster, SelectUserCustomFieldInfo, &m_customFields) < 0) {
        m_customFields.RemoveAll();
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return false;
    }
    return true;
}

// ---- Data exchange ----

bool CUserInfoDetail::ReadFields()
{
    unsigned long long id = 0;
    // Empty text, 0 and 4294967296 are all refused here. The checks stop at the first refusal: a
    // bad ID leaves every member as it was, while a bad hour comes after the new ID has been taken
    // and leaves the dates alone.
    if (!ParseDigits(m_editUserID->GetValue(), id) || id < 1 || id > kMaxUserID) {
        MessageBox(wxString::Format("Please enter an integer between %u and %u.", 1u, kMaxUserID),
                   wxOK | wxICON_EXCLAMATION, this);
        m_editUserID->SetFocus();
        return false;
    }
    m_nUserID = static_cast<uint32_t>(id);
    if (!ValidateExpiryHour(m_editExpiryHour, m_nExpiryHour))
        return false;
    m_startDate = m_dateStart->GetValue();
    m_expiryDate = m_dateExpiry->GetValue();
    return true;
}

// ChangeValue sends no text event, so showing the members doesn't run the edit handlers. An ID of
// 0 and a negative hour appear as empty fields, and an invalid date leaves its picker unchanged.
void CUserInfoDetail::ShowFields()
{
    m_editUserID->ChangeValue(m_nUserID ? wxString::Format("%u", m_nUserID) : wxString());
    m_editExpiryHour->ChangeValue(m_nExpiryHour >= 0 ? wxString::Format("%d", m_nExpiryHour) : wxString());
    if (m_startDate.IsValid())
        m_dateStart->SetValue(m_startDate);
    if (m_expiryDate.IsValid())
        m_dateExpiry->SetValue(m_expiryDate);
}

// Gives the hour apart from the expiry date. After a load that date still carries the time of the
// record, and an edit of the hour field doesn't change it.
CUserInfoDetailTab::Values CUserInfoDetail::GetDetailValues() const
{
    Values values;
    values.nCurrentUser = m_nCurrentUser;
    values.nUserID = m_nUserID;
    values.startDate = m_startDate;
    values.expiryDate = m_expiryDate;
    values.nExpiryHour = m_nExpiryHour;
    values.nAuthMode = m_nAuthMode;
    return values;
}

void CUserInfoDetail::SetUserID(uint32_t nUserID)
{
    m_nUserID = nUserID;
    m_editUserID->ChangeValue(wxString::Format("%u", nUserID));
}

// ---- Loading and saving ----

int CUserInfoDetail::LoadDetails(int nUserIdn, const UserBasicInfo& record)
{
    // A user already on show isn't read again, as that would overwrite what has been typed since.
    // m_bSelectionLoading forces the read.
    if (!TheApp().m_bSelectionLoading && nUserIdn == m_nCurrentUser)
        return 1;
    m_nCurrentUser = nUserIdn;
    // Emptied first, so that no custom value of the previous user can remain.
    m_subInfo = UserSubInfo{};
    if (OSTREL_CALL(Roster, SelectUserSubInfo, nUserIdn, &m_subInfo) < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return 0;
    }
    // The ID array may be filled to its last byte without a terminator: strnlen limits the read,
    // and the std::string copy gives strtoull the ending it needs.
    const std::string_view idText(record.szUserID, strnlen(record.szUserID, sizeof record.szUserID));
    if (!idText.empty())
        m_nUserID = static_cast<uint32_t>(std::strtoull(std::string(idText).c_str(), nullptr, 10));

    m_startDate = WallClockDateTime(record.nStartTime);
    m_expiryDate = WallClockDateTime(record.nExpiryTime);
    // The hour field comes from the time of day of the expiry: a value ending at 82800 seconds
    // into its day gives 23.
    m_nExpiryHour = m_expiryDate.IsValid() ? m_expiryDate.GetHour() : -1;

    // A mode that isn't in the table falls back to entry 0. m_nAuthMode is set to that entry as
    // well, so the list and the member agree.
    int selection = 0;
    for (size_t i = 0; i < std::size(kAuthEntries); ++i)
        if (kAuthEntries[i].value == record.nAuthMode)
            selection = static_cast<int>(i);
    m_comboAuthMode->SetSelection(selection);
    m_nAuthMode = kAuthEntries[selection].value;

    // Reached after the definitions were invalidated, or when the constructor could not read them.
    // The old controls go after the new read; destroying them touches their windows and not their
    // field pointers, which no longer count by then.
    if (!m_bControlsBuilt) {
        if (!ReadCustomFields())
            return 0;
        DestroyCustomControls();
        CreateCustomControls();
        m_bControlsBuilt = true;
    }
    ShowCustomValues();
    ShowFields();
    return 1;
}

void CUserInfoDetail::SaveDetails(int nUserIdn)
{
    // Controls awaiting a rebuild may not match the definitions any more, and another user's ID
    // would receive the wrong texts; both cases store nothing.
    if (!m_bControlsBuilt || nUserIdn != m_nCurrentUser)
        return;
    // The values first, all of them: a refused one stores nothing.
    UserSubInfo values = m_subInfo;
    // The copy starts from m_subInfo, so a slot without a control of its own is written back with
    // the text it was loaded with.
    for (const CustomControl& control : m_customControls) {
        const UserCustomFieldInfo& field = *control.field;
        wxString text;
        switch (field.nType) {
        case CUSTOM_FIELD_TEXT: {
            auto* edit = static_cast<wxTextCtrl*>(control.input);
            text = edit->GetValue();
            // The limit is in UTF-8 bytes, while the edit field's own limit counts characters: 20
            // letters of two bytes each pass the field but make 40 bytes and are refused here.
            if (text.utf8_string().size() > static_cast<size_t>(kCustomTextMax)) {
                MessageBox(wxString::Format("Please enter no more than %dbyte.", kCustomTextMax),
                           wxOK | wxICON_EXCLAMATION, this);
                edit->SetFocus();
                return;
            }
            break;
        }
        // The position of the option is stored, not its text. With nothing selected that is -1,
        // which ShowCustomValues later shows as the first option.
        case CUSTOM_FIELD_LIST: text = wxString::Format("%d", static_cast<wxChoice*>(control.input)->GetSelection()); break;
        case CUSTOM_FIELD_CHECK:
            text = wxString::Format("%d", static_cast<wxCheckBox*>(control.input)->GetValue() ? 1 : 0);
            break;
        case CUSTOM_FIELD_DATE: {
            const wxDateTime date = static_cast<CDatePicker*>(control.input)->GetValue();
            // wxDateTime counts months from 0, hence the 1 added here and taken off again in
            // ShowCustomValues. Nothing is padded: 5 March 2024 becomes 2024-3-5.
            text = wxString::Format("%d-%d-%d", date.GetYear(), static_cast<int>(date.GetMonth()) + 1, date.GetDay());
            break;
        }
        default: continue;
        }
        // The slot comes from the definition record, so it is checked before it indexes the array.
        if (field.nSlot >= 0 && field.nSlot < kUserSubInfoSlots)
            CopyRecordText(values.szField[field.nSlot], text.utf8_string());
    }
    if (OSTREL_CALL(Roster, UpdateUserSubInfo, nUserIdn, &values) < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return;
    }
    // Taken over only after the update succeeded, so m_subInfo stays what the library last gave or
    // accepted.
    m_subInfo = values;
}

// ---- Custom controls ----

void CUserInfoDetail::CreateCustomControls()
{
    // k numbers the places: 0 to 5 go below the fixed fields on the left, 6 to 15 to the right.
    // Place 3, for example, gets label ID 1516 and input ID 1517.
    int k = 0;
    for (const UserCustomFieldInfo* field : m_customFields.Items<UserCustomFieldInfo>()) {
        if (k >= kCustomPlaces)
            break;
        wxFlexGridSizer* grid = k < kLeftColumnPlaces ? m_pLeftGrid : m_pRightGrid;
        const wxString name = RecordFieldText(field->szName);
        const bool digitsOnly = field->nType == CUSTOM_FIELD_TEXT && field->nTextKind == kCustomTextDigits;
        CustomControl control;
        control.field = field;
        control.label = new wxStaticText(this, IDC_CUSTOM_LABEL_FIRST + 2 * k,
                                         digitsOnly ? wxString::Format("%s (Only Digits)", name) : name);
        const int inputId = IDC_CUSTOM_LABEL_FIRST + 2 * k + 1;
        switch (field->nType) {
        case CUSTOM_FIELD_TEXT: {
            auto* edit = digitsOnly ? new wxTextCtrl(this, inputId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                                     0, wxTextValidator(wxFILTER_DIGITS))
                                    : new wxTextCtrl(this, inputId);
            edit->SetMaxLength(kCustomTextMax);
            control.input = edit;
            break;
        }
        case CUSTOM_FIELD_LIST: {
            auto* list = new wxChoice(this, inputId);
            // The stored value is a position in this list, so the options must be added in the
            // order of the definition.
            for (const std::string& option : SplitCustomOptions(FieldView(field->szData)))
                list->Append(wxString::FromUTF8(option));
            control.input = list;
            break;
        }
        case CUSTOM_FIELD_CHECK: control.input = new wxCheckBox(this, inputId, name); break;
        case CUSTOM_FIELD_DATE:
            control.input = new CDatePicker(this, inputId, wxDefaultDateTime);
            break;
        // A kind not known here gets an empty text as its input, which keeps the grid's pairs
        // complete and the input pointer set.
        default: control.input = new wxStaticText(this, inputId, wxEmptyString); break;
        }
        control.label->SetFont(GetFont());
        control.input->SetFont(GetFont());
        grid->Add(control.label, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control.input, 0, wxEXPAND);
        m_customControls.push_back(control);
        ++k;
    }
    // The number of rows has changed, so the scrollable area is measured again before the layout.
    FitInside();
    Layout();
}

// Destroying a window also takes it out of its sizer, so the grids need no clearing. The entries
// are dropped at once, as their pointers are no longer valid.
void CUserInfoDetail::DestroyCustomControls()
{
    for (CustomControl& control : m_customControls) {
        control.label->Destroy();
        control.input->Destroy();
    }
    m_customControls.clear();
    FitInside();
    Layout();
}

void CUserInfoDetail::ShowCustomValues()
{
    for (const CustomControl& control : m_customControls) {
        const UserCustomFieldInfo& field = *control.field;
        // A slot out of range reads as empty text, and empty text gives each kind its start value:
        // an empty edit, the first option, an unticked box or today's date.
        const wxString text =
            field.nSlot >= 0 && field.nSlot < kUserSubInfoSlots ? RecordFieldText(m_subInfo.szField[field.nSlot])
                                                                 : wxString();
        switch (field.nType) {
        case CUSTOM_FIELD_TEXT: static_cast<wxTextCtrl*>(control.input)->ChangeValue(text); break;
        case CUSTOM_FIELD_LIST: {
            auto* list = static_cast<wxChoice*>(control.input);
            const int position = std::atoi(text.utf8_string().c_str());
            // An empty choice has no position to select. A stored position past the end, such as 5
            // of 3 options, falls back to the first.
            if (list->GetCount() > 0)
                list->SetSelection(position >= 0 && position < static_cast<int>(list->GetCount()) ? position : 0);
            break;
        }
        case CUSTOM_FIELD_CHECK:
            static_cast<wxCheckBox*>(control.input)->SetValue(std::atoi(text.utf8_string().c_str()) != 0);
            break;
        case CUSTOM_FIELD_DATE: {
            CustomDate parts;
            const wxDateTime date =
                ParseCustomDate(text.utf8_string(), parts)
                    ? wxDateTime(static_cast<wxDateTime::wxDateTime_t>(parts.nDay),
                                 wxDateTime::Month(parts.nMonth - 1), parts.nYear)
                    : wxDateTime::Now();
            static_cast<CDatePicker*>(control.input)->SetValue(date);
            break;
        }
        default: break;
        }
    }
}

// ---- Handlers ----

void CUserInfoDetail::OnCbnSelchangeAuthMode()
{
    // The result isn't needed: the chosen mode is taken even when the ID or the hour has just been
    // refused with a message.
    ReadFields();
    const int selection = m_comboAuthMode->GetSelection();
    if (selection >= 0)
        m_nAuthMode = kAuthEntries[selection].value;
}

// Runs on each edit of the ID. Empty text and zero are refused and the last accepted ID is shown
// again; a number too large becomes the maximum; other text that isn't a plain number leaves
// m_nUserID alone.
void CUserInfoDetail::OnEnUpdateUserID()
{
    const wxString text = m_editUserID->GetValue();
    unsigned long long id = 0;
    const bool number = ParseDigits(text, id);
    if (text.empty() || (number && id == 0)) {
        MessageBox("Invalid ID", wxOK | wxICON_ERROR, this);
        m_editUserID->ChangeValue(m_nUserID ? wxString::Format("%u", m_nUserID) : wxString());
        m_editUserID->SetInsertionPointEnd();
        return;
    }
    // Two texts of ten digits compare as text just as they do as numbers, so 4294967296 is caught
    // here without a conversion.
    if (text.length() > 10 || (text.length() == 10 && text > "4294967295")) {
        m_nUserID = kMaxUserID;
        m_editUserID->ChangeValue(wxString::Format("%u", m_nUserID));
        m_editUserID->SetInsertionPointEnd();
        return;
    }
    if (number)
        m_nUserID = static_cast<uint32_t>(id);
}

// Corrects the hour while it is typed: 24 to 99 become 23. Empty text is left standing and keeps
// the last hour in the member; ReadFields is the one that refuses it.
void CUserInfoDetail::OnEnUpdateExpiryHour()
{
    long hour = 0;
    if (!m_editExpiryHour->GetValue().ToLong(&hour) || hour < 0)
        return;
    if (hour >= 24) {
        hour = 23;
        m_editExpiryHour->ChangeValue("23");
        m_editExpiryHour->SetInsertionPointEnd();
    }
    m_nExpiryHour = static_cast<int>(hour);
}

void CUserInfoDetail::OnDtnDatetimechange()
{
    ReadFields();
    // ReadFields may have stopped at the ID or the hour before it came to the dates, so they are
    // read here in any case.
    m_startDate = m_dateStart->GetValue();
    m_expiryDate = m_dateExpiry->GetValue();
    // A start date before 1970 or an invalid one becomes today, and ShowFields puts that back into
    // the picker.
    if (!m_startDate.IsValid() || m_startDate.GetYear() < 1970)
        m_startDate = wxDateTime::Today();
    ShowFields();
}

// Only clears the flag; the old controls stay on show until the next load rebuilds them, and
// SaveDetails stores nothing in between. Without a frame, the basic page or this kind of tab there
// is nothing to clear.
void InvalidateUserCustomControls()
{
    CMainFrame* frame = GetMainFrame();
    auto* basic = frame ? dynamic_cast<CUserInfoBasic*>(frame->GetView(ostrel::shell::kPageUserBasic)) : nullptr;
    if (auto* details = basic ? dynamic_cast<CUserInfoDetail*>(basic->DetailTab()) : nullptr)
        details->m_bControlsBuilt = false;
}
