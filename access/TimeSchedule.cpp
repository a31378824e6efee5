/*
 * Runs the schedule window: a tree of timezones and holiday sets, and an editor for the chosen
 * timezone. Selecting an item loads it through the library. A timezone's rows are held twice, as
 * terms (m_terms) and as paintable slots (m_slots), and a finished edit of one is converted into
 * the other. Row edits reach the library only through ApplyTimezone, while creating, renaming and
 * deleting write at once and then bring lists, tree and holiday choices into line. Transfers to
 * devices run on a worker thread while the UI thread answers its reports.
 */
#include "access/TimeSchedule.h"
#include "access/ZoneConfigView.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "access/ACHolidayDlg.h"
#include "access/ScheduleLayout.h"
#include "access/ScheduleStrings.h"
#include "access/SetupTimecodeDlg.h"
#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "app/records/DeviceListItem.h"
#include "app/records/RecordText.h"
#include "app/records/ops/WardenOps.h"
#include "devices/SelectDeviceTreeDlg.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalWindows.h"
#include "shell/FrameViews.h"
#include "shell/LightBackground.h"
#include "shell/MainFrame.h"
#include "shell/TreeCtrls.h"

using namespace ostrel::access;
using ostrel::ui::LoadString;
using ostrel::ui::MessageBoxId;

namespace {

const wxColour kSlotSet(40, 185, 255);
const wxColour kSlotClear(255, 255, 255);
const wxColour kSlotFrame(128, 128, 128);
// Room above a row's cells for its hour labels, and beside them for the
// labels of hours 0 and 24.
constexpr int kLabelBand = 14;
constexpr int kLabelMargin = 8;
// The last cell starts kCellStep * (kSlotsPerRow - 1) from the left and is painted 5 pixels wide,
// so the width ends with that cell.
constexpr int kCellsWidth = CTimeSchedule::kCellStep * (ostrel::access::kSlotsPerRow - 1) + 5;

// The window that failed transfers are reported over. The constructor sets it and the destructor
// clears it; while it is null, ReportTransferResult passes results through without a message.
CTimeSchedule* g_pTimeSchedule = nullptr;

template <size_t N>
wxString FieldText(const char (&field)[N])
{
    const std::string_view text = RecordTextOf(field);
    return wxString::FromUTF8(text.data(), text.size());
}

// The permission of the first privilege entry of the Access Control feature;
// -1 when the administrator has none.
int FirstAccessControlPermission(const AdminPrivilegeList* admin)
{
    if (!admin)
        return -1;
    for (const PrivilegeInfo* entry : admin->Items<PrivilegeInfo>())
        if (entry->nFeature == FEATURE_ACCESS_CONTROL)
            return entry->nPermission;
    return -1;
}

int LoggedInLevel()
{
    const AdminPrivilegeList* admin = GetLoggedInAdmin();
    return admin ? admin->nLevel : -1;
}

bool IsCustomLevel(int level)
{
    // The fixed levels form one range from administrator to user. A level outside it, on either
    // side, is judged by its permission entry instead.
    return level < ADMIN_LEVEL_ADMINISTRATOR || level > ADMIN_LEVEL_USER;
}

// Deleting (needs All) and renaming (needs Modify) by the rights table.
bool MayChange(int customNeeds)
{
    const int level = LoggedInLevel();
    if (level == ADMIN_LEVEL_ADMINISTRATOR || level == ADMIN_LEVEL_OPERATOR)
        return true;
    // Of the fixed levels only administrator and operator pass, above; the others stop here.
    if (!IsCustomLevel(level))
        return false;
    // The comparison relies on permission values rising with the rights they give, so that All
    // also covers Modify. Without an entry the permission is -1.
    return FirstAccessControlPermission(GetLoggedInAdmin()) >= customNeeds;
}

CMainFrame* Frame()
{
    return GetMainFrame();
}

} // namespace

// ---------------------------------------------------------------------------
// One row's cells: painted by the schedule window, its mouse handed to it.

class CTimeSlotRow : public wxWindow {
public:
    CTimeSlotRow(CTimeSchedule* owner, int row)
        : wxWindow(owner, wxID_ANY, wxDefaultPosition,
                   wxSize(kLabelMargin * 2 + kCellsWidth + 6, kLabelBand + CTimeSchedule::kRowHeight),
                   wxFULL_REPAINT_ON_RESIZE)
        , m_owner(owner)
        , m_row(row)
    {
        // The paint handler clears the background itself; this style keeps the system from erasing
        // it beforehand, which would flicker during a drag.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetMinSize(GetSize());
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.SetBackground(wxBrush(m_owner->GetBackgroundColour()));
            dc.Clear();
            m_owner->PaintRow(m_row, dc);
        });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
            // With the mouse captured, motion and release still arrive here when the pointer
            // leaves the row during a drag.
            if (!HasCapture())
                CaptureMouse();
            m_owner->OnLButtonDown(ToOwner(event.GetPosition()));
        });
        Bind(wxEVT_MOTION, [this](wxMouseEvent& event) { m_owner->OnMouseMove(ToOwner(event.GetPosition())); });
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
            if (HasCapture())
                ReleaseMouse();
            m_owner->OnLButtonUp(ToOwner(event.GetPosition()));
        });
        // wxWidgets demands a handler for lost capture from a window that captures the mouse, and
        // raises an assertion without one.
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    }

    // The cells' rectangle in this control.
    static wxRect Cells() { return wxRect(kLabelMargin, kLabelBand, kCellsWidth, CTimeSchedule::kRowHeight); }

private:
    // The schedule window tests hits for all rows in its own coordinates, so the position of this
    // control within it is added.
    wxPoint ToOwner(const wxPoint& point) const { return point + m_owner->OffsetOf(this); }

    CTimeSchedule* m_owner;
    int m_row;
};

void DrawTimeSlot(const wxColour& fill, const wxRect& cell, int nSlot, wxDC& dc)
{
    dc.SetBrush(wxBrush(fill));
    dc.SetPen(wxPen(kSlotFrame));
    dc.DrawRectangle(cell);
    // Slots 0, 6, 12 and so on get a black line over their grey left edge, which makes the hours
    // stand out. It must be drawn after the rectangle, which would cover it.
    if (nSlot % 6 == 0) {
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(cell.GetLeft(), cell.GetTop(), cell.GetLeft(), cell.GetBottom() + 1);
    }
}

// ---------------------------------------------------------------------------

CTimeSchedule::CTimeSchedule(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, " Schedule", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    g_pTimeSchedule = this;
    ostrel::shell::UseLightBackground(this);
    // With a main frame the window works directly on the frame's lists, so a set or timezone added
    // here is in them too. Without one it falls back on its own lists; the rest of the code uses
    // the two pointers and need not know which case applies.
    if (CMainFrame* frame = Frame()) {
        m_pTimezoneList = &frame->m_listTimezones;
        m_pHolidayList = &frame->m_listHolidays;
    } else {
        m_pTimezoneList = &m_ownTimezones;
        m_pHolidayList = &m_ownHolidays;
    }
    CreateLayout();

    // The holiday editor: a tool window of this one, hidden until a set is chosen.
    m_pHolidayDlg = new CACHolidayDlg(this);
    // Applying counts as touching a set, so it is kept. Closing the editor removes the new sets
    // that were neither applied nor renamed.
    m_pHolidayDlg->m_onApplied = [this] { OnHolidayApplied(static_cast<uint32_t>(m_pHolidayDlg->m_info.nHolidayID)); };
    m_pHolidayDlg->m_onClosed = [this] { WithdrawUntouchedHolidays(); };
    m_pHolidayDlg->Hide();

    // Comes last because it fills the tree and the holiday choices made by CreateLayout, and
    // selecting an item writes into the edit fields.
    BuildTree();
}

CTimeSchedule::~CTimeSchedule()
{
    // Compared first, because a window created later would have put itself into the pointer, and
    // that one must stay reachable.
    if (g_pTimeSchedule == this)
        g_pTimeSchedule = nullptr;
    // The tree's items point at the records: gone before them.
    if (m_treeSchedule)
        m_treeSchedule->DeleteAllItems();
}

CTimeSchedule* CTimeSchedule::Current()
{
    return g_pTimeSchedule;
}

// Works as a set with EndModal and IsModal in place of wxDialog's own modal handling: the window
// is shown, an event loop of its own runs until EndModal schedules its exit, and the code stored
// there is returned. The disabler is a local, so the other windows are enabled again when the
// function returns.
int CTimeSchedule::ShowModal()
{
    // Gives registered modal hooks their usual say; a hook that supplies a result makes the
    // function return right here.
    WX_HOOK_MODAL_DIALOG();
    wxASSERT_MSG(!IsModal(), "the schedule window runs modally once at a time");
    // Every other window of the console takes no input meanwhile; the holiday
    // editor keeps out of the hold and takes input once shown.
    wxWindowDisabler disabler(this);
    Show();
    Raise();
    ostrel::ui::SetWindowModal(this, true);
    std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
    // A non-null pointer is what marks the window as modal for IsModal and EndModal, so it must be
    // set before Run, which returns only after the window has been ended.
    m_pModalLoop = loop.get();
    loop->Run();
    m_pModalLoop = nullptr;
    ostrel::ui::SetWindowModal(this, false);
    return GetReturnCode();
}

void CTimeSchedule::EndModal(int retCode)
{
    // Not modal, or already ending: a repeated call changes nothing, not even the return code.
    if (!m_pModalLoop)
        return;
    SetReturnCode(retCode);
    // Done while the window is still visible, because a failed deletion shows its message over it.
    WithdrawUntouchedHolidays();
    m_pHolidayDlg->Hide();
    wxEventLoopBase* loop = m_pModalLoop;
    // Cleared before the exit is scheduled, so that a further EndModal returns at once; the local
    // copy keeps the loop reachable for the last step.
    m_pModalLoop = nullptr;
    Hide();
    loop->ScheduleExit(retCode);
}

bool CTimeSchedule::IsModal() const
{
    return m_pModalLoop != nullptr;
}

void CTimeSchedule::CreateLayout()
{
    m_treeSchedule = new CPSTreeCtrl(this, IDC_TREE_SCHEDULE,
                                     wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_EDIT_LABELS);
    m_treeSchedule->SetMinSize(FromDIP(wxSize(200, 360)));
    if (CMainFrame* frame = Frame())
        m_treeSchedule->SetImageList(frame->GetTreeImageList());
    auto* newTimezone = new wxButton(this, IDC_BUTTON_NEW_TIMEZONE, "New Timezone");
    auto* newHoliday = new wxButton(this, IDC_BUTTON_NEW_HOLIDAY, "New Holiday");
    auto* transfer = new wxButton(this, IDC_BUTTON_TRANSFER, "Transfer to Device");

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_treeSchedule, 1, wxEXPAND | wxBOTTOM, 6);
    left->Add(newTimezone, 0, wxEXPAND | wxBOTTOM, 4);
    left->Add(newHoliday, 0, wxEXPAND | wxBOTTOM, 4);
    left->Add(transfer, 0, wxEXPAND);

    auto* basic = new wxStaticBoxSizer(wxVERTICAL, this, "Basic Information");
    m_editName = new wxTextCtrl(this, IDC_EDIT_NAME);
    m_editName->SetMaxLength(30);
    m_editDescription = new wxTextCtrl(this, IDC_EDIT_DESCRIPTION);
    m_editDescription->SetMaxLength(126);
    AddNameDescriptionForm(this, basic, m_editName, m_editDescription);

    const wxBitmap copyBitmap = wxArtProvider::GetBitmap(wxART_COPY, wxART_BUTTON);
    const wxBitmap copyPressed = wxArtProvider::GetBitmap(wxART_PASTE, wxART_BUTTON);
    const wxBitmap manualBitmap = wxArtProvider::GetBitmap(wxART_EDIT, wxART_BUTTON);
    const wxBitmap manualPressed = wxArtProvider::GetBitmap(wxART_LIST_VIEW, wxART_BUTTON);

    auto* details = new wxStaticBoxSizer(wxVERTICAL, this, "Details");
    // Four columns: caption, cells, Copy, Manual Input. Each grid line has to add exactly four
    // children, with spacers where a row has no button, or the lines after it would shift
    // sideways.
    auto* grid = new wxFlexGridSizer(4, 2, 6);
    grid->Add(new wxStaticText(this, wxID_ANY, "[General Schedule]"), 0, wxALIGN_BOTTOM);
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(this, wxID_ANY, "Copy"), 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM);
    grid->Add(new wxStaticText(this, wxID_ANY, "Manual Input"), 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM);
    for (int row = 0; row < kRows; ++row) {
        if (row == TIMECODE_HOLIDAY1) {
            grid->Add(new wxStaticText(this, wxID_ANY, "[Holiday Schedule]"), 0, wxTOP | wxALIGN_BOTTOM, 8);
            for (int i = 0; i < 3; ++i)
                grid->AddSpacer(0);
        }
        m_frames[row] = new CTimeSlotRow(this, row);
        if (row < TIMECODE_HOLIDAY1) {
            grid->Add(new wxStaticText(this, wxID_ANY, LoadString(IDS_SCHEDULE_SUNDAY + row)), 0,
                      wxALIGN_BOTTOM | wxBOTTOM, 3);
        } else {
            const int combo = row - TIMECODE_HOLIDAY1;
            auto* caption = new wxBoxSizer(wxVERTICAL);
            caption->Add(new wxStaticText(this, wxID_ANY, LoadString(IDS_SCHEDULE_SUNDAY + row)), 0, wxBOTTOM, 2);
            m_comboHoliday[combo] = new wxChoice(this, IDC_COMBO_HOLIDAY1 + combo, wxDefaultPosition,
                                                 FromDIP(wxSize(130, -1)));
            caption->Add(m_comboHoliday[combo], 0);
            grid->Add(caption, 0, wxALIGN_BOTTOM);
        }
        grid->Add(m_frames[row], 0, wxALIGN_BOTTOM);
        // Copy needs a previous day, so the buttons start at row 1 and their ids with it:
        // Wednesday, row 3, has IDC_BUTTON_COPY_FIRST + 2, and the handler gets the row back as id
        // - first + 1. The Manual Input ids start at row 0 and need no such correction.
        if (row >= 1 && row <= TIMECODE_SATURDAY) {
            m_btnCopy[row] = new wxBitmapButton(this, IDC_BUTTON_COPY_FIRST + row - 1, copyBitmap);
            m_btnCopy[row]->SetBitmapPressed(copyPressed);
            m_btnCopy[row]->SetToolTip("Copy");
            grid->Add(m_btnCopy[row], 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM);
        } else {
            grid->AddSpacer(0);
        }
        if (row <= TIMECODE_SATURDAY) {
            m_btnManual[row] = new wxBitmapButton(this, IDC_BUTTON_MANUAL_FIRST + row, manualBitmap);
            m_btnManual[row]->SetBitmapPressed(manualPressed);
            m_btnManual[row]->SetToolTip("Manual Input");
            grid->Add(m_btnManual[row], 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM);
        } else {
            grid->AddSpacer(0);
        }
    }
    details->Add(grid, 1, wxEXPAND | wxALL, 6);

    m_btnReset = new wxButton(this, IDC_BUTTON_RESET, "Reset");
    m_btnApply = new wxButton(this, IDC_BUTTON_APPLY, "Apply");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_btnReset, 0, wxRIGHT, 6);
    buttons->Add(m_btnApply, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Close"), 0);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(basic, 0, wxEXPAND | wxBOTTOM, 8);
    right->Add(details, 1, wxEXPAND | wxBOTTOM, 8);
    right->Add(buttons, 0, wxEXPAND);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 0, wxEXPAND | wxALL, 10);
    top->Add(right, 1, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNewTimezone(); }, IDC_BUTTON_NEW_TIMEZONE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNewHoliday(); }, IDC_BUTTON_NEW_HOLIDAY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTransferToDevice(); }, IDC_BUTTON_TRANSFER);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ResetSchedule(); }, IDC_BUTTON_RESET);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ApplyTimezone(); }, IDC_BUTTON_APPLY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { CopyPreviousDay(event.GetId() - IDC_BUTTON_COPY_FIRST + 1); },
         IDC_BUTTON_COPY_FIRST, IDC_BUTTON_COPY_FIRST + 5);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { EditRowManually(event.GetId() - IDC_BUTTON_MANUAL_FIRST); },
         IDC_BUTTON_MANUAL_FIRST, IDC_BUTTON_MANUAL_FIRST + 6);
    m_editName->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnNameChanged(); });
    // The flag mutes selection events that come from rebuilding the tree or from selecting in
    // code. SelectTreeItem calls the handler itself.
    m_treeSchedule->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) {
        if (!m_bBuilding)
            OnTvnSelchanged(event.GetItem());
    });
    m_treeSchedule->Bind(wxEVT_TREE_ITEM_MENU, &CTimeSchedule::OnTreeContextMenu, this);
    m_treeSchedule->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [this](wxTreeEvent& event) {
        if (!MayStartLabelEdit(event.GetItem()))
            event.Veto();
    });
    m_treeSchedule->Bind(wxEVT_TREE_END_LABEL_EDIT, [this](wxTreeEvent& event) {
        // The tree is rebuilt after a rename: never while the edit ends.
        event.Veto();
        if (event.IsEditCancelled())
            return;
        // The item is looked up again then: the tree may have been rebuilt.
        const TreeItemData* record = m_treeSchedule->GetItemRecord(event.GetItem());
        if (!record)
            return;
        // Type, id and text are taken by value, since the record may no longer exist when the
        // posted call runs.
        const int type = record->nType;
        const uint32_t id = record->nItemID;
        const wxString text = event.GetLabel();
        CallAfter([this, type, id, text] {
            const wxTreeItemId item = FindChild(type == TREE_TIMEZONE ? m_hTimezoneRoot : m_hHolidayRoot, id);
            if (item.IsOk())
                RenameItem(item, text);
        });
    });
    Bind(wxEVT_CHAR_HOOK, &CTimeSchedule::OnCharHook, this);
}

void CTimeSchedule::OnCharHook(wxKeyEvent& event)
{
    // Esc and Enter neither close the window nor press a button; a label
    // edit of the tree still takes them.
    const int key = event.GetKeyCode();
    if ((key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !m_treeSchedule->GetEditControl())
        return;
    event.Skip();
}

// ---------------------------------------------------------------------------
// Rights

bool CTimeSchedule::MayEditSchedule()
{
    const int level = LoggedInLevel();
    // Managers are refused whatever entries they have. The other fixed levels reach the last line
    // and may edit.
    if (level == ADMIN_LEVEL_MANAGER)
        return false;
    // A custom level edits only with a right to change Access Control: none,
    // or no entry at all, is no right.
    if (IsCustomLevel(level))
        return FirstAccessControlPermission(GetLoggedInAdmin()) >= PERMISSION_MODIFY;
    return true;
}

// ---------------------------------------------------------------------------
// Timezone editing

void CTimeSchedule::ShowTerms()
{
    // The terms are the source here: the slots of all rows are derived from them again, because
    // PaintRow looks at the slots only.
    TermsToSlots();
    PaintGrid();
}

void CTimeSchedule::EnableEditing(bool enable)
{
    // Switches saving and resetting only. Dragging, copying and manual input ask MayEditSchedule
    // in their own handlers, so on a built-in timezone they still change the picture, but the
    // result cannot be applied.
    m_btnReset->Enable(enable);
    m_btnApply->Enable(enable);
}

// Returns 1 when the record and its rows were both read, otherwise 0. Everything held for the
// previous timezone is cleared first, so that a failed read leaves an empty grid and not the rows
// of another timezone. A negative id just empties the grid.
int CTimeSchedule::LoadTimezone(int nTimezoneID)
{
    m_terms = {};
    m_slots = {};
    m_copySlots = {};
    m_timezone = {};
    m_listTimecode.RemoveAll();
    m_bLoaded = false;
    if (nTimezoneID < 0) {
        PaintGrid();
        return 0;
    }
    if (OSTREL_CALL(Warden, SelectTimezoneBasicInfo, nTimezoneID, &m_timezone) < 0) {
        m_timezone = {};
        PaintGrid();
        MessageBoxId(IDS_SCHEDULE_RECEIVE_FAILED, wxOK | wxICON_ERROR, this);
        return 0;
    }
    // Set from the argument whatever the library filled in, because ApplyTimezone writes to this
    // id and OnNameChanged judges by it.
    m_timezone.nTimezoneID = nTimezoneID;
    m_strStoredName = FieldText(m_timezone.szName);
    m_strStoredDescription = FieldText(m_timezone.szDescription);
    // Keeps OnNameChanged from taking this filling of the fields for typing.
    m_bRestoringName = true;
    m_editName->ChangeValue(m_strStoredName);
    m_editDescription->ChangeValue(m_strStoredDescription);
    m_bRestoringName = false;
    m_bLoaded = true;
    // Built-in timezones cannot be reset or applied. The rights check at the end can only switch
    // the buttons off, so it does not undo this.
    EnableEditing(!IsBuiltinTimezone(nTimezoneID));
    if (OSTREL_CALL(Warden, SelectTimecodeInfo, nTimezoneID, &m_listTimecode) < 0) {
        PaintGrid();
        MessageBoxId(IDS_SCHEDULE_RECEIVE_FAILED, wxOK | wxICON_ERROR, this);
        return 0;
    }
    for (wxChoice* combo : m_comboHoliday)
        combo->SetSelection(0);
    for (const TimecodeInfo* row : m_listTimecode.Items<TimecodeInfo>()) {
        // The row number indexes m_terms and, for holidays, the choices; an entry outside the grid
        // is passed over.
        if (row->nRow < 0 || row->nRow >= kRows)
            continue;
        m_terms[row->nRow] = TermsFromRecord(*row);
        if (row->nRow >= TIMECODE_HOLIDAY1) {
            wxChoice* combo = m_comboHoliday[row->nRow - TIMECODE_HOLIDAY1];
            // The set is found by the id kept as client data, not by position. If it is no longer
            // among the choices, the selection stays at entry 0, "Disable", as set before the
            // loop.
            for (unsigned i = 0; i < combo->GetCount(); ++i)
                if (reinterpret_cast<intptr_t>(combo->GetClientData(i)) == row->nHolidayID) {
                    combo->SetSelection(static_cast<int>(i));
                    break;
                }
        }
    }
    ShowTerms();
    if (!MayEditSchedule())
        EnableEditing(false);
    return 1;
}

void CTimeSchedule::OnNameChanged()
{
    // The built-in timezones keep their names.
    if (m_bRestoringName || !IsBuiltinTimezone(m_timezone.nTimezoneID))
        return;
    // Typing puts the stored texts back at once, and the flag keeps this from answering its own
    // change.
    m_bRestoringName = true;
    m_editName->ChangeValue(m_strStoredName);
    m_editDescription->ChangeValue(m_strStoredDescription);
    m_bRestoringName = false;
}

int CTimeSchedule::SelectedHolidayID(int nCombo) const
{
    const wxChoice* combo = m_comboHoliday[nCombo];
    const int selected = combo->GetSelection();
    // The id itself is stored in the client-data pointer, so there is nothing to free and reading
    // it is a cast. The result -1 covers both no selection and the "Disable" entry.
    return selected == wxNOT_FOUND ? -1 : static_cast<int>(reinterpret_cast<intptr_t>(combo->GetClientData(selected)));
}

void CTimeSchedule::FillHolidayCombos()
{
    for (int c = 0; c < 2; ++c) {
        wxChoice* combo = m_comboHoliday[c];
        // The chosen set is remembered by id, since its position changes with the list. With sets
        // 4, 7 and 9 and the last one chosen, deleting 4 moves it from entry 3 to entry 2; if 9
        // itself is deleted, entry 0 is selected. On the first filling there is nothing to keep.
        const int kept = combo->GetCount() ? SelectedHolidayID(c) : -1;
        combo->Clear();
        combo->Append(LoadString(IDS_SCHEDULE_DISABLE), reinterpret_cast<void*>(intptr_t{-1}));
        int select = 0;
        for (const TreeItemData* set : m_pHolidayList->Items<TreeItemData>()) {
            combo->Append(FieldText(set->szName), reinterpret_cast<void*>(static_cast<intptr_t>(set->nItemID)));
            if (static_cast<int>(set->nItemID) == kept)
                select = static_cast<int>(combo->GetCount()) - 1;
        }
        combo->SetSelection(select);
    }
}

// Saves in two steps: first name and description, then the rows. If the second step fails, the
// first has already been written, and the window keeps its contents for another try. After success
// the tree is rebuilt, because the name may have changed, and selecting the timezone again reads
// it back from the library.
void CTimeSchedule::ApplyTimezone()
{
    CopyRecordText(m_timezone.szName, m_editName->GetValue().utf8_string());
    CopyRecordText(m_timezone.szDescription, m_editDescription->GetValue().utf8_string());
    const int id = m_timezone.nTimezoneID;
    if (OSTREL_CALL(Warden, UpdateTimezoneBasicInfo, id, &m_timezone) < 0) {
        MessageBoxId(IDS_SCHEDULE_SAVE_FAILED, wxOK | wxICON_ERROR, this);
        return;
    }
    m_listTimecode.RemoveAll();
    // All rows are written, empty ones included, so that a row cleared in the grid is cleared in
    // the library as well.
    for (int row = 0; row < kRows; ++row) {
        TimecodeInfo record{};
        record.nRow = row;
        // Week-day rows carry 0 here; a holiday row carries its set's id, or -1 when it is
        // disabled.
        record.nHolidayID = row >= TIMECODE_HOLIDAY1 ? SelectedHolidayID(row - TIMECODE_HOLIDAY1) : 0;
        TermsToRecord(m_terms[row], record);
        AddRecordCopy(m_listTimecode, record);
    }
    if (OSTREL_CALL(Warden, UpdateTimecodeInfo, id, &m_listTimecode) < 0) {
        MessageBoxId(IDS_SCHEDULE_SAVE_FAILED, wxOK | wxICON_ERROR, this);
        return;
    }
    BuildTree();
    SelectChildOrRoot(m_hTimezoneRoot, static_cast<uint32_t>(id));
}

// Empties the rows on the screen only: name and description stay, and the library keeps the old
// rows until Apply.
void CTimeSchedule::ResetSchedule()
{
    m_bDragging = false;
    m_bDragValue = false;
    m_nStartSlot = 0;
    // Without a current row, a mouse button released afterwards finds nothing to convert.
    m_nCurrentRow = -1;
    for (wxChoice* combo : m_comboHoliday)
        combo->SetSelection(0);
    m_terms = {};
    m_slots = {};
    m_copySlots = {};
    PaintGrid();
}

void CTimeSchedule::CopyPreviousDay(int nRow)
{
    if (nRow < 1 || nRow > TIMECODE_SATURDAY || !MayEditSchedule())
        return;
    // Copies the terms as they stand in the window, saved or not. Copying on Monday and then on
    // Tuesday therefore carries Sunday's terms on to both days.
    m_terms[nRow] = m_terms[nRow - 1];
    ShowTerms();
}

void CTimeSchedule::EditRowManually(int nRow)
{
    if (nRow < 0 || nRow > TIMECODE_SATURDAY || !MayEditSchedule())
        return;
    CSetupTimecodeDlg dialog(this);
    dialog.m_nRow = nRow;
    // The dialog edits a copy in its own order of values; the row is replaced only after OK.
    dialog.m_values = TermsToValues(m_terms[nRow]);
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_terms[nRow] = TermsFromValues(dialog.m_values);
    ShowTerms();
}

void CTimeSchedule::TermsToSlots()
{
    for (int row = 0; row < kRows; ++row)
        m_slots[row] = ostrel::access::TermsToSlots(m_terms[row]);
}

bool CTimeSchedule::SlotsToTerms()
{
    if (m_nCurrentRow < 0)
        return true;
    RowTerms terms{};
    // Converted into a local first, so that a failure leaves the row's terms as they were. Slots
    // that cannot be expressed as terms are put back to the state before the drag.
    if (ostrel::access::SlotsToTerms(m_slots[m_nCurrentRow], terms)) {
        m_terms[m_nCurrentRow] = terms;
        return true;
    }
    UndoDrag();
    return false;
}

// Restores the row from the copy taken when the drag began and derives its terms from that again.
// It uses m_nCurrentRow as an index unchecked; SlotsToTerms has ruled out a negative row before
// calling.
void CTimeSchedule::UndoDrag()
{
    m_slots[m_nCurrentRow] = m_copySlots[m_nCurrentRow];
    PaintGrid();
    RowTerms terms{};
    if (ostrel::access::SlotsToTerms(m_slots[m_nCurrentRow], terms))
        m_terms[m_nCurrentRow] = terms;
}

wxPoint CTimeSchedule::OffsetOf(const wxWindow* child) const
{
    // Positions of the children up to this window: valid also while hidden.
    wxPoint offset;
    for (const wxWindow* window = child; window && window != this; window = window->GetParent())
        offset += window->GetPosition();
    return offset;
}

wxRect CTimeSchedule::RowFrameRect(int nRow) const
{
    const wxRect cells = CTimeSlotRow::Cells();
    // Covers the cells without the label band, so a click on an hour label hits no row.
    return wxRect(cells.GetTopLeft() + OffsetOf(m_frames[nRow]), cells.GetSize());
}

int CTimeSchedule::HitTestRow(const wxPoint& point) const
{
    for (int row = 0; row < kRows; ++row)
        if (RowFrameRect(row).Contains(point))
            return row;
    return -1;
}

int CTimeSchedule::HitTestSlot(const wxPoint& point) const
{
    // Only the current row is examined, so HitTestRow must have chosen it first. A drag that
    // wanders above or below that row gets -1 and does not jump to another day.
    if (m_nCurrentRow < 0)
        return -1;
    const wxRect frame = RowFrameRect(m_nCurrentRow);
    if (point.y < frame.GetTop() || point.y >= frame.GetTop() + kRowHeight)
        return -1;
    for (int slot = 0; slot < kSlotsPerRow; ++slot) {
        // Hits are measured by the distance between cells, kCellStep, not by the 5 pixels a cell
        // is painted wide, so each x belongs to one slot at most.
        const int left = frame.GetLeft() + kCellStep * slot;
        if (point.x >= left && point.x < left + kCellStep)
            return slot;
    }
    return -1;
}

void CTimeSchedule::OnLButtonDown(const wxPoint& point)
{
    if (m_bDragging || !MayEditSchedule())
        return;
    m_nCurrentRow = HitTestRow(point);
    if (m_nCurrentRow < 0)
        return;
    m_nStartSlot = HitTestSlot(point);
    if (m_nStartSlot < 0 || m_nStartSlot >= kSlotsPerRow)
        return;
    // The row as it was before the drag: OnMouseMove builds each step from it, and UndoDrag
    // returns to it. It has to be taken before the pressed slot is flipped.
    m_copySlots[m_nCurrentRow] = m_slots[m_nCurrentRow];
    // The first slot decides for the whole drag: starting on a clear slot sets the range, starting
    // on a set slot clears it.
    m_bDragValue = !m_slots[m_nCurrentRow][m_nStartSlot];
    m_slots[m_nCurrentRow][m_nStartSlot] = m_bDragValue;
    m_bDragging = true;
    PaintGrid();
}

void CTimeSchedule::OnMouseMove(const wxPoint& point)
{
    if (!m_bDragging || m_nStartSlot < 0 || m_nCurrentRow < 0 || !MayEditSchedule())
        return;
    const int slot = HitTestSlot(point);
    // Beyond the cells the slot is -1, and the range stays as the last valid position left it.
    if (slot >= 0 && slot < kSlotsPerRow) {
        const int from = std::min(slot, m_nStartSlot);
        const int to = std::max(slot, m_nStartSlot);
        // The whole row is worked out anew from the copy, so a range that shrinks gives slots
        // back. Pressed at 10, dragged to 20 and back to 15: slots 10 to 15 have the drag value,
        // and 16 to 20 are again what they were before.
        for (int i = 0; i < kSlotsPerRow; ++i)
            m_slots[m_nCurrentRow][i] = (i >= from && i <= to) ? m_bDragValue : m_copySlots[m_nCurrentRow][i];
    }
    PaintGrid();
}

void CTimeSchedule::OnLButtonUp(const wxPoint&)
{
    if (m_nCurrentRow < 0 || !MayEditSchedule())
        return;
    m_bDragging = false;
    m_nStartSlot = -1;
    // Only now do the dragged slots become terms; until the button is released, m_terms still
    // holds the row as it was.
    SlotsToTerms();
    PaintGrid();
}

void CTimeSchedule::PaintGrid()
{
    for (wxWindow* frame : m_frames)
        if (frame) {
            // No erasing is asked for, since the row paints its own background. Update repaints at
            // once instead of waiting for the queue, so the cells follow the pointer during a
            // drag.
            frame->Refresh(false);
            frame->Update();
        }
}

void CTimeSchedule::PaintRow(int nRow, wxDC& dc)
{
    const wxRect cells = CTimeSlotRow::Cells();
    // Hour labels above the cells, every three hours.
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(GetFont().Smaller());
    dc.SetTextForeground(GetForegroundColour());
    // Labels stand 24 pixels per hour apart and meet the black hour lines only while six cell
    // steps add up to the same 24. Hour 9 is drawn at 24 * 9 - 8 = 208 pixels from the left edge
    // of the cells.
    for (int hour = 0; hour <= 24; hour += 3)
        dc.DrawText(wxString::Format("%2d", hour), cells.GetLeft() + 24 * hour - kLabelMargin,
                    cells.GetTop() - kLabelBand);
    for (int slot = 0; slot < kSlotsPerRow; ++slot)
        DrawTimeSlot(m_slots[nRow][slot] ? kSlotSet : kSlotClear,
                     wxRect(cells.GetLeft() + kCellStep * slot, cells.GetTop(), 5, cells.GetHeight()), slot, dc);
}

// ---------------------------------------------------------------------------
// The tree

wxTreeItemId CTimeSchedule::FindChild(const wxTreeItemId& root, uint32_t id) const
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_treeSchedule->GetFirstChild(root, cookie); child.IsOk();
         child = m_treeSchedule->GetNextChild(root, cookie)) {
        const TreeItemData* record = m_treeSchedule->GetItemRecord(child);
        // Ids are compared without the type, so the caller has to pass the root of the right kind.
        // Only direct children are searched, and no match gives an invalid item.
        if (record && record->nItemID == id)
            return child;
    }
    return {};
}

void CTimeSchedule::SelectTreeItem(const wxTreeItemId& item)
{
    if (!item.IsOk())
        return;
    // The tree's own event is muted and the handler called directly, so the item is loaded exactly
    // once, even when it was selected already and the tree would send no event.
    m_bBuilding = true;
    m_treeSchedule->SelectItem(item);
    m_treeSchedule->EnsureVisible(item);
    m_bBuilding = false;
    OnTvnSelchanged(item);
}

void CTimeSchedule::SelectChildOrRoot(const wxTreeItemId& root, uint32_t id)
{
    const wxTreeItemId child = FindChild(root, id);
    // An item that has gone meanwhile is replaced by its root, so that something stays selected.
    SelectTreeItem(child.IsOk() ? child : root);
}

void CTimeSchedule::BuildTree(bool selectFirstTimezone)
{
    m_bBuilding = true;
    // The items point at the root records and at the list entries, both of which are replaced
    // below, so the items must go first.
    m_treeSchedule->DeleteAllItems();
    const wxTreeItemId hidden = m_treeSchedule->AddRoot(wxEmptyString);
    m_pTimezoneRootRecord = std::make_unique<TreeItemData>();
    CopyRecordText(m_pTimezoneRootRecord->szName, "All");
    m_pTimezoneRootRecord->nType = TREE_TIMEZONE;
    m_pHolidayRootRecord = std::make_unique<TreeItemData>();
    CopyRecordText(m_pHolidayRootRecord->szName, "All");
    m_pHolidayRootRecord->nType = TREE_HOLIDAY;

    m_hTimezoneRoot = m_treeSchedule->AppendItem(hidden, LoadString(IDS_SCHEDULE_TIMEZONE_ROOT), 6, 6);
    m_treeSchedule->SetItemRecord(m_hTimezoneRoot, m_pTimezoneRootRecord.get());
    // The own list is emptied in the initializer of the else-if, which runs only when there is no
    // frame. A failed read is reported, and the tree is built with what the list then holds.
    if (CMainFrame* frame = Frame())
        frame->SelectTimezoneTreeList();
    else if (m_pTimezoneList->RemoveAll(); OSTREL_CALL(Warden, SelectTimezoneTreeList, m_pTimezoneList) < 0)
        ostrel::ui::MessageBox("SelectTimezoneTreeList() Error", wxOK, this);
    m_treeSchedule->FillRoots(m_pTimezoneList, m_hTimezoneRoot);

    m_hHolidayRoot = m_treeSchedule->AppendItem(hidden, LoadString(IDS_SCHEDULE_HOLIDAY_ROOT), 7, 7);
    m_treeSchedule->SetItemRecord(m_hHolidayRoot, m_pHolidayRootRecord.get());
    if (CMainFrame* frame = Frame())
        frame->SelectHolidayTreeList();
    else if (m_pHolidayList->RemoveAll(); OSTREL_CALL(Warden, SelectHolidayTreeList, m_pHolidayList) < 0)
        ostrel::ui::MessageBox("SelectHolidayTreeList() Error ", wxOK, this);
    m_treeSchedule->FillRoots(m_pHolidayList, m_hHolidayRoot);

    m_treeSchedule->Expand(m_hTimezoneRoot);
    m_treeSchedule->Expand(m_hHolidayRoot);
    m_bBuilding = false;
    // Needs the holiday list just read, and must come before a timezone is selected, because
    // LoadTimezone looks for its holiday sets among these choices.
    FillHolidayCombos();
    if (!selectFirstTimezone)
        return;
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = m_treeSchedule->GetFirstChild(m_hTimezoneRoot, cookie);
    if (first.IsOk())
        SelectTreeItem(first);
}

void CTimeSchedule::OnHolidayApplied(uint32_t id)
{
    // An applied set must no longer be withdrawn when the editor closes.
    MarkTouched(TREE_HOLIDAY, id);
    // No timezone is selected, because loading one would replace rows that are being edited and
    // not yet applied.
    BuildTree(false);
    // Shows the set again as the library now holds it.
    SelectChildOrRoot(m_hHolidayRoot, id);
}

void CTimeSchedule::MarkTouched(int type, uint32_t id)
{
    // Only holiday sets are tracked, so a call for a timezone does nothing. Erasing an id that is
    // not in the list has no effect, which spares callers a check.
    if (type == TREE_HOLIDAY)
        std::erase(m_untouchedHolidays, id);
}

void CTimeSchedule::WithdrawUntouchedHolidays()
{
    // Taken out as a whole before the loop, because RemoveItem erases ids from m_untouchedHolidays
    // and would disturb a walk over it. A set whose deletion fails stays in the tree and is not
    // tried again.
    const std::vector<uint32_t> untouched = std::exchange(m_untouchedHolidays, {});
    for (const uint32_t id : untouched) {
        if (OSTREL_CALL(Warden, DeleteHolidayInfo, static_cast<int>(id)) < 0) {
            MessageBoxId(IDS_SCHEDULE_SAVE_FAILED, wxOK | wxICON_ERROR, this);
            continue;
        }
        // Out of the tree without loading what gets selected instead.
        m_bBuilding = true;
        const wxTreeItemId item = FindChild(m_hHolidayRoot, id);
        if (item.IsOk())
            RemoveItem(item);
        m_bBuilding = false;
    }
    if (!untouched.empty())
        FillHolidayCombos();
}

// Takes an item out of the tree and its record out of the list; the library is the caller's
// business and comes first. The tree item goes before the list entry it points at.
void CTimeSchedule::RemoveItem(const wxTreeItemId& item)
{
    const TreeItemData* record = m_treeSchedule->GetItemRecord(item);
    if (!record)
        return;
    // Copied because both values are needed after the record has been removed from its list.
    const int type = record->nType;
    const uint32_t id = record->nItemID;
    CObLinkedList* list = type == TREE_TIMEZONE ? m_pTimezoneList : m_pHolidayList;
    m_treeSchedule->Delete(item);
    for (ObNode* node = list->GetHead(); node; node = node->pNext) {
        const auto* entry = static_cast<const TreeItemData*>(node->pItem);
        if (entry && entry->nItemID == id && entry->nType == type) {
            list->RemoveNode(node);
            // The loop must end here: the node has just been removed, so its pNext may no longer
            // be read.
            break;
        }
    }
    MarkTouched(type, id);
}

void CTimeSchedule::OnTvnSelchanged(const wxTreeItemId& item)
{
    const TreeItemData* record = m_treeSchedule->GetItemRecord(item);
    if (!record)
        return;
    // The two roots carry a type as well, with id 0, so selecting one also loads: the timezone
    // root into the grid, the holiday root into the editor, which it opens.
    if (record->nType == TREE_TIMEZONE) {
        LoadTimezone(static_cast<int>(record->nItemID));
    } else if (record->nType == TREE_HOLIDAY) {
        m_pHolidayDlg->LoadHoliday(static_cast<int>(record->nItemID));
        m_pHolidayDlg->Show();
    }
}

namespace {

// The first of "base", "base(1)", "base(2)" ... that no child of the root carries.
wxString FreeName(const CPSTreeCtrl& tree, const wxTreeItemId& root, const wxString& base)
{
    // Ends because each round tries a new name against a limited number of children. With "A" and
    // "A(1)" present the result is "A(2)"; with "A" and "A(2)" the gap is used and it is "A(1)".
    for (int n = 0;; ++n) {
        const wxString candidate = n == 0 ? base : wxString::Format("%s(%d)", base, n);
        bool taken = false;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree.GetFirstChild(root, cookie); child.IsOk() && !taken;
             child = tree.GetNextChild(root, cookie))
            taken = tree.GetItemText(child) == candidate;
        if (!taken)
            return candidate;
    }
}

} // namespace

void CTimeSchedule::OnNewTimezone()
{
    if (m_pTimezoneList->GetCount() >= kTimezoneLimit) {
        ostrel::ui::MessageBox(wxString::Format(LoadString(IDS_SCHEDULE_TIMEZONE_LIMIT), kTimezoneLimit), wxOK, this);
        return;
    }
    SelectTreeItem(m_hTimezoneRoot);
    const wxString name = FreeName(*m_treeSchedule, m_hTimezoneRoot, LoadString(IDS_SCHEDULE_NEW_TIMEZONE));
    TimezoneBasicInfo info{};
    CopyRecordText(info.szName, name.utf8_string());
    // The library assigns the id, so it is asked first; item and list entry are made only when it
    // has succeeded, and a failure leaves tree and list unchanged.
    const int id = OSTREL_CALL(Warden, InsertTimezoneBasicInfo, &info);
    if (id < 0) {
        MessageBoxId(IDS_SCHEDULE_SAVE_FAILED, wxOK | wxICON_ERROR, this);
        return;
    }
    const int image = CPSTreeCtrl::GetImageIndex(TREE_TIMEZONE, 0, 0);
    const wxTreeItemId item = m_treeSchedule->AppendItem(m_hTimezoneRoot, name, image, image);
    TreeItemData record{};
    record.nItemID = static_cast<uint32_t>(id);
    CopyRecordText(record.szName, name.utf8_string());
    record.nParentID = m_pTimezoneRootRecord->nItemID;
    record.nType = TREE_TIMEZONE;
    record.nDepth = m_pTimezoneRootRecord->nDepth + 1;
    record.hTreeItem = item.GetID();
    AddRecordCopy(*m_pTimezoneList, record);
    // The item must point at the copy inside the list, which is its tail after the append; the
    // local record ends with this function.
    m_treeSchedule->SetItemRecord(item, static_cast<TreeItemData*>(m_pTimezoneList->GetTail()->pItem));
    SelectTreeItem(item);
    m_treeSchedule->Expand(item);
    // Last, after the new timezone has been loaded: the operator can type a name at once, and the
    // proposed one stands if the edit is cancelled.
    m_treeSchedule->EditLabel(item);
}

void CTimeSchedule::OnNewHoliday()
{
    if (m_pHolidayList->GetCount() >= kHolidaySetLimit) {
        ostrel::ui::MessageBox(wxString::Format(LoadString(IDS_SCHEDULE_HOLIDAY_SET_LIMIT), kHolidaySetLimit), wxOK,
                               this);
        return;
    }
    SelectTreeItem(m_hHolidayRoot);
    const wxString name = FreeName(*m_treeSchedule, m_hHolidayRoot, LoadString(IDS_SCHEDULE_NEW_HOLIDAY));
    HolidayBasicInfo info{};
    CopyRecordText(info.szName, name.utf8_string());
    // As with a new timezone, the library's id comes before anything in the window changes.
    const int id = OSTREL_CALL(Warden, InsertHolidayBasicInfo, &info);
    if (id < 0) {
        MessageBoxId(IDS_SCHEDULE_SAVE_FAILED, wxOK | wxICON_ERROR, this);
        return;
    }
    const int image = CPSTreeCtrl::GetImageIndex(TREE_HOLIDAY, 0, 0);
    const wxTreeItemId item = m_treeSchedule->AppendItem(m_hHolidayRoot, name, image, image);
    TreeItemData record{};
    record.nItemID = static_cast<uint32_t>(id);
    CopyRecordText(record.szName, name.utf8_string());
    record.nParentID = m_pHolidayRootRecord->nItemID;
    record.nType = TREE_HOLIDAY;
    record.nDepth = m_pHolidayRootRecord->nDepth + 1;
    record.hTreeItem = item.GetID();
    AddRecordCopy(*m_pHolidayList, record);
    m_treeSchedule->SetItemRecord(item, static_cast<TreeItemData*>(m_pHolidayList->GetTail()->pItem));
    // The set exists in the library from now on, but provisionally: unless it is applied, renamed
    // or deleted, closing the editor or the window deletes it again.
    m_untouchedHolidays.push_back(record.nItemID);
    // Makes the new set available to both holiday rows while keeping what they have selected.
    FillHolidayCombos();
    SelectTreeItem(item);
    m_treeSchedule->Expand(item);
    m_treeSchedule->EditLabel(item);
}

bool CTimeSchedule::PopupEntries(const wxTreeItemId& item, bool& bDelete, bool& bRename, bool& bRefresh) const
{
    const TreeItemData* record = m_treeSchedule->GetItemRecord(item);
    if (!record || (record->nType != TREE_TIMEZONE && record->nType != TREE_HOLIDAY))
        return false;
    // The roots, with id 0, and the built-in timezones can be neither deleted nor renamed,
    // whatever the rights; Refresh is offered for them too.
    const bool fixed = record->nItemID == 0 || (record->nType == TREE_TIMEZONE && IsBuiltinTimezone(record->nItemID));
    bDelete = !fixed && MayChange(PERMISSION_ALL);
    bRename = !fixed && MayChange(PERMISSION_MODIFY);
    bRefresh = true;
    return true;
}

void CTimeSchedule::OnTreeContextMenu(wxTreeEvent& event)
{
    m_hRightClicked = event.GetItem();
    bool canDelete = false, canRename = false, canRefresh = false;
    if (!PopupEntries(m_hRightClicked, canDelete, canRename, canRefresh))
        return;
    // The record needs no check here, since PopupEntries returns true only for an item that has
    // one.
    const bool timezone = m_treeSchedule->GetItemRecord(m_hRightClicked)->nType == TREE_TIMEZONE;
    wxMenu menu(timezone ? "Timezone Tree" : "Holiday Tree");
    menu.Append(ID_MENU_DELETE, timezone ? "Delete Timezone" : "Delete Holiday")->Enable(canDelete);
    menu.Append(ID_MENU_RENAME, "Rename")->Enable(canRename);
    menu.Append(ID_MENU_REFRESH, "Refresh")->Enable(canRefresh);
    const wxTreeItemId item = m_hRightClicked;
    // Waits until the menu is closed; dismissing it without a choice ends in the default branch.
    switch (m_treeSchedule->GetPopupMenuSelectionFromUser(menu, event.GetPoint())) {
    case ID_MENU_DELETE:
        DeleteItem(item);
        break;
    case ID_MENU_RENAME:
        m_treeSchedule->EditLabel(item);
        break;
    case ID_MENU_REFRESH:
        BuildTree();
        break;
    default:
        break;
    }
}

void CTimeSchedule::DeleteItem(const wxTreeItemId& item)
{
    const TreeItemData* record = m_treeSchedule->GetItemRecord(item);
    if (!record || record->nItemID == 0)
        return;
    const wxString text = m_treeSchedule->GetItemText(item);
    if (ostrel::ui::MessageBox(wxString::Format(LoadString(IDS_SCHEDULE_CONFIRM_DELETE), text), wxYES_NO, this) ==
        wxID_NO)
        return;
    // Kept aside because RemoveItem takes the record out of the list, while the type is still
    // needed afterwards.
    const int type = record->nType;
    const uint32_t id = record->nItemID;
    // The library goes first: if it refuses, tree and list still show the item.
    const int rc = type == TREE_TIMEZONE ? OSTREL_CALL(Warden, DeleteTimezoneInfo, static_cast<int>(id))
                                         : OSTREL_CALL(Warden, DeleteHolidayInfo, static_cast<int>(id));
    if (rc < 0) {
        MessageBoxId(IDS_SCHEDULE_SAVE_FAILED, wxOK | wxICON_ERROR, this);
        return;
    }
    // Has to be asked for before the item is deleted.
    const wxTreeItemId parent = m_treeSchedule->GetItemParent(item);
    RemoveItem(item);
    SelectTreeItem(parent);
    m_treeSchedule->Expand(parent);
    if (type == TREE_HOLIDAY) {
        // After the selection, which would show the editor for the root.
        m_pHolidayDlg->Hide();
        FillHolidayCombos();
    }
}

bool CTimeSchedule::MayStartLabelEdit(const wxTreeItemId& item) const
{
    const TreeItemData* record = m_treeSchedule->GetItemRecord(item);
    // Also holds for the label edit opened right after creating an item: without the right to
    // rename, it is vetoed and the proposed name stays.
    if (!record || record->nItemID == 0 || !MayChange(PERMISSION_MODIFY))
        return false;
    return !(record->nType == TREE_TIMEZONE && IsBuiltinTimezone(record->nItemID));
}

void CTimeSchedule::RenameItem(const wxTreeItemId& item, const wxString& text)
{
    const TreeItemData* record = m_treeSchedule->GetItemRecord(item);
    if (!record)
        return;
    // The same limit as the name field. The text is cut before the check, so a slash or comma
    // beyond the 30th character does no harm.
    const wxString name = text.Left(30);
    if (name.Contains("/") || name.Contains(",")) {
        MessageBoxId(IDS_SCHEDULE_COMMA_SLASH, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // An unchanged name writes nothing, and since this returns before MarkTouched, accepting the
    // proposed name of a new holiday set does not yet keep it. The rights are asked for again
    // because a rename runs later than the edit that led to it.
    if (name == m_treeSchedule->GetItemText(item) || item == m_hTimezoneRoot || record->nItemID == 0 ||
        !MayStartLabelEdit(item))
        return;
    const int type = record->nType;
    const uint32_t id = record->nItemID;
    const std::string utf8 = name.utf8_string();
    const int rc = type == TREE_TIMEZONE ? OSTREL_CALL(Warden, UpdateTimezoneName, static_cast<int>(id), utf8.c_str())
                                         : OSTREL_CALL(Warden, UpdateHolidayName, static_cast<int>(id), utf8.c_str());
    if (rc < 0) {
        MessageBoxId(IDS_SCHEDULE_SAVE_FAILED, wxOK | wxICON_ERROR, this);
        return;
    }
    MarkTouched(type, id);
    CObLinkedList* list = type == TREE_TIMEZONE ? m_pTimezoneList : m_pHolidayList;
    for (TreeItemData* entry : list->Items<TreeItemData>())
        if (entry->nItemID == id && entry->nType == type)
            CopyRecordText(entry->szName, utf8);
    m_treeSchedule->SetItemText(item, name);
    BuildTree();
    // The rebuild has made new items, so `item` is no longer valid and the renamed one is found
    // again by id.
    SelectChildOrRoot(type == TREE_TIMEZONE ? m_hTimezoneRoot : m_hHolidayRoot, id);
}

// ---------------------------------------------------------------------------
// Transfer to readers

int CTimeSchedule::RunTransfer(const std::function<int()>& call)
{
    // The library call blocks, and its callbacks wait for answers from the UI thread. Making the
    // call on that thread, or just joining the worker, would leave both waiting for each other; so
    // the worker makes the call and this thread handles events until `done` is set.
    std::atomic<bool> done{false};
    int result = 0;
    wxBusyCursor wait;
    std::thread worker([&] {
        // A plain int is enough: it is written before `done` is set and read only after the join.
        result = call();
        done = true;
        // Wakes the event loop, so the end is noticed without waiting for the timeout.
        wxWakeUpIdle();
    });
    // Reports of the readers come as calls posted to this thread: serve them
    // (and keep painting) until the library returns.
    std::unique_ptr<wxEventLoopBase> temporary;
    std::unique_ptr<wxEventLoopActivator> activate;
    // A retry starts a transfer from within the loop of the first one, and that active loop is
    // then used again. A temporary loop is made only when none is running.
    if (!wxEventLoopBase::GetActive()) {
        temporary.reset(wxTheApp->GetTraits()->CreateEventLoop());
        activate = std::make_unique<wxEventLoopActivator>(temporary.get());
    }
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (!done) {
        // Waits 10 milliseconds at most, so `done` is looked at regularly even when no event
        // arrives.
        loop->DispatchTimeout(10);
        wxTheApp->ProcessPendingEvents();
    }
    worker.join();
    // Serves calls that were posted just before the worker ended.
    wxTheApp->ProcessPendingEvents();
    return result;
}

void CTimeSchedule::OnTransferToDevice()
{
    CSelectDeviceTreeDlg picker(DEVICE_FILTER_NOT_RF, false, wxEmptyString, this);
    if (picker.ShowModal() != wxID_OK)
        return;
    // The picker keeps ownership of the list. It lives until the end of this function, and
    // RunTransfer returns only after its call has finished, so both transfers can use the plain
    // pointer.
    CObLinkedList* devices = picker.m_pChosenDevices.get();
    if (!devices || devices->GetCount() == 0) {
        if (CMainFrame* frame = Frame())
            frame->ShowMessageDlgByID(IDS_SCHEDULE_NO_DEVICE, 2000);
        return;
    }
    // The schedule window takes no input while the readers are written.
    wxWindowDisabler disabler;
    const int rc = RunTransfer([devices] {
        return OSTREL_CALL(Warden, UpdateTimecodeInfoToDevice, devices, &TimezoneTransferCallback);
    });
    // The holidays follow only when the call for the timezones has not failed; both go to the same
    // devices.
    if (rc >= 0)
        RunTransfer([devices] { return OSTREL_CALL(Warden, UpdateHolidayToDevice, devices, &HolidayTransferCallback); });
}

namespace {

// One reader's failure on the UI thread: the box, and a retry of that reader alone.
int ReportTransferResult(bool timezone, uint32_t deviceId, int result)
{
    if (!CTimeSchedule::Current() || result == 0)
        return result;
    CTimeSchedule* window = CTimeSchedule::Current();
    // The message gives only the lower 24 bits of the device id: 0x01000005 becomes 5.
    const wxString text =
        wxString::Format(LoadString(timezone ? IDS_SCHEDULE_TIMEZONE_WRITE_FAIL : IDS_SCHEDULE_HOLIDAY_WRITE_FAIL),
                         deviceId & 0xFFFFFFu) +
        "\n" + LoadString(GetErrorMessageID(result));
    const int answer =
        ostrel::ui::MessageBox(text, ostrel::ui::BoxButtons::AbortRetryIgnore, wxICON_ERROR, window);
    // A retry runs a complete transfer for this one device before the function returns, and if
    // that fails too, it leads back here with a new message. Abort and Ignore both just return the
    // result.
    if (answer == wxID_RETRY) {
        // Looked up again by id; if the application no longer knows the device, the retry is
        // dropped.
        const DeviceListItem* device = TheApp().FindDevice(deviceId);
        if (device && device->nModel != MODEL_RF_READER) {
            CObLinkedList single(false);
            single.AddTail(const_cast<DeviceListItem*>(device));
            CTimeSchedule::RunTransfer([&single, timezone] {
                return timezone ? OSTREL_CALL(Warden, UpdateTimecodeInfoToDevice, &single, &TimezoneTransferCallback)
                                : OSTREL_CALL(Warden, UpdateHolidayToDevice, &single, &HolidayTransferCallback);
            });
        }
    }
    return result;
}

// Called on the library's thread: the report is handed to the UI thread and
// the library waits for its answer.
int HandOver(bool timezone, DeviceJobResult* pResult)
{
    if (!pResult)
        return 0;
    const uint32_t deviceId = pResult->nDeviceID;
    const int result = pResult->nResult;
    // On the UI thread the report is made directly: posting it and then waiting would block the
    // very thread that has to answer.
    if (wxThread::IsMain())
        return ReportTransferResult(timezone, deviceId, result);
    if (!wxTheApp)
        return result;
    // Shared, because the posted function object must be copyable and a promise is not; it also
    // keeps the promise alive for both threads.
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> future = answer->get_future();
    wxTheApp->CallAfter([answer, timezone, deviceId, result] {
        answer->set_value(ReportTransferResult(timezone, deviceId, result));
    });
    // Holds the library's thread until the operator has answered. The event loop in RunTransfer
    // delivers the posted call meanwhile, so a transfer with this callback has to be started
    // through RunTransfer.
    return future.get();
}

} // namespace

// The callback receives only the job result, so each kind of transfer has an entry point of its
// own that adds which one it is.
int TimezoneTransferCallback(DeviceJobResult* pResult)
{
    return HandOver(true, pResult);
}

int HolidayTransferCallback(DeviceJobResult* pResult)
{
    return HandOver(false, pResult);
}

// ---------------------------------------------------------------------------

void RegisterAccessWindows()
{
    RegisterZoneWindows();
    ostrel::shell::RegisterCommandDialog(ID_OPTION_SCHEDULE, [](wxWindow* owner) {
        // A local is enough, since ShowModal returns only after the window has been ended; the
        // destructor then clears the pointer behind Current.
        CTimeSchedule dialog(owner);
        dialog.ShowModal();
    });
}
