/*
 * Fills a check list with the device events that a model and selector allow, and hands the ticked
 * codes back to the caller. The codes travel both ways through m_arrCodes: OnInitDialog reads it
 * to tick rows, and OnOK replaces it with what is ticked then, so a cancelled dialog leaves it as
 * the caller set it. Each row keeps its event code as item data, which ties the two steps together
 * although filtering makes row numbers differ from table positions.
 */
#include "monitoring/MonitoringEventView.h"

#include <algorithm>
#include <initializer_list>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "app/core/EventNames.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

namespace ostrel::monitoring {
namespace {

struct Range {
    int first;
    int last;
};

// Both ends of a range count, so a single code is written as a pair such as {22, 22}.
bool In(int code, std::initializer_list<Range> ranges)
{
    return std::any_of(ranges.begin(), ranges.end(), [code](const Range& r) { return code >= r.first && code <= r.last; });
}

} // namespace

bool IsEventListed(int nModel, int nSelector, int nCode)
{
    // Codes no model reports to the operator.
    if (In(nCode, {{109, 120}, {128, 130}, {132, 132}, {134, 134}, {136, 136}, {138, 138}, {153, 158}, {194, 204},
                   {220, 220}, {224, 227}}))
        return false;
    switch (nModel) {
    case 3:
    case 5:
    case 7:
        return !In(nCode, {{22, 22}, {25, 25}, {38, 38}, {43, 43}, {45, 45}, {48, 54}, {58, 63}, {98, 99}, {149, 149}});
    // Unlike the models above, model 10 keeps codes 50 to 53 and 60 to 63.
    case 10:
        return !In(nCode, {{22, 22}, {25, 25}, {38, 38}, {43, 43}, {45, 45}, {48, 49}, {54, 54}, {58, 59}, {98, 99},
                           {149, 149}});
    case 6:
        // Selector 67 also takes out codes 58 and 59: on model 6, code 58 is listed for other
        // selectors and left out here.
        if (nSelector == 67)
            return !In(nCode, {{50, 53}, {58, 63}});
        return !In(nCode, {{50, 53}, {60, 63}});
    case 0:
    case 1:
    case 2:
    case 4:
    case 11:
        return !In(nCode, {{50, 53}, {60, 63}});
    // A model not named above, -1 included, lists each code that passed the first test.
    default:
        return true;
    }
}

} // namespace ostrel::monitoring

CMonitoringEventView::CMonitoringEventView(int nModel, int nSelector, wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "All Event", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_nModel(nModel), m_nSelector(nSelector)
{
    m_listEvent = new wxListCtrl(this, IDC_LIST_EVENT, wxDefaultPosition, wxSize(380, 420),
                                 wxLC_REPORT | wxLC_SINGLE_SEL);
    m_listEvent->EnableCheckBoxes(true);
    m_listEvent->AppendColumn("C", wxLIST_FORMAT_LEFT, 30);
    m_listEvent->AppendColumn(ostrel::ui::LoadString(IDS_EVENT), wxLIST_FORMAT_LEFT, 250);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_listEvent, 1, wxEXPAND | wxALL, 8);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(sizer);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

void CMonitoringEventView::OnInitDialog()
{
    m_listEvent->DeleteAllItems();
    long row = 0;
    for (const EventNameEntry& entry : EventNameTable()) {
        if (entry.code == 255)
            break;
        if (!ostrel::monitoring::IsEventListed(m_nModel, m_nSelector, entry.code))
            continue;
        const long item = m_listEvent->InsertItem(row++, wxEmptyString);
        m_listEvent->SetItem(item, 1, entry.stringId ? ostrel::ui::LoadString(entry.stringId) : wxString());
        m_listEvent->SetItemData(item, entry.code);
        // A preset code that gets no row here is lost on OK, because OnOK collects from the rows
        // alone.
        const bool chosen = std::find(m_arrCodes.begin(), m_arrCodes.end(), entry.code) != m_arrCodes.end();
        m_listEvent->CheckItem(item, chosen);
    }
    // The names take the width they need, at least the column's own.
    m_listEvent->SetColumnWidth(1, wxLIST_AUTOSIZE);
    if (m_listEvent->GetColumnWidth(1) < 250)
        m_listEvent->SetColumnWidth(1, 250);
}

void CMonitoringEventView::OnOK()
{
    m_arrCodes.clear();
    for (long item = 0; item < m_listEvent->GetItemCount(); ++item)
        if (m_listEvent->IsItemChecked(item))
            m_arrCodes.push_back(static_cast<int32_t>(m_listEvent->GetItemData(item)));
    ostrel::ui::EndDialog(this, wxID_OK);
}
