/*
 * Fills the schedule lists of a page from the main frame's time zones and refuses choices that
 * clash within a group. Once Fill has loaded m_entries, a list row is an index into it, and
 * ValueAt and RowOf translate between rows and time-zone ids. A user's change goes through
 * OnScheduleChange, which tests it against the committed rows of the same group, then either
 * commits and stores it or puts the old row back. AddMode and AddFree must come before Fill, which
 * reaches only the lists already added.
 */
#include "readers/pages/opmode/ScheduleRule.h"

#include <algorithm>

#include <wx/choice.h>
#include <wx/msgdlg.h>

#include "app/records/TreeItemData.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"

namespace ostrel::readers {

bool IsScheduleAccepted(uint32_t chosen, std::span<const std::optional<uint32_t>> others)
{
    if (chosen == kScheduleNeutral)
        return true;
    // A mode without a selection equals no id, so it blocks nothing here. With the others at 253
    // and 5, choosing 5 is refused and 7 passes.
    for (const std::optional<uint32_t>& other : others)
        if (other == kScheduleExclusive || other == chosen)
            return false;
    // Here a missing selection does count: nullopt differs from 253, so 254 needs each other mode
    // really set to 253.
    if (chosen == kScheduleExclusive)
        for (const std::optional<uint32_t>& other : others)
            if (other != kScheduleNeutral)
                return false;
    return true;
}

std::vector<ScheduleChoice> FrameSchedules()
{
    std::vector<ScheduleChoice> entries;
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return entries;
    for (const TreeItemData* zone : frame->m_listTimezones.Items<TreeItemData>())
        if (zone && zone->nType == TREE_TIMEZONE)
            entries.push_back({wxString::FromUTF8(zone->szName), zone->nItemID});
    return entries;
}

} // namespace ostrel::readers

using namespace ostrel::readers;

void CScheduleModes::AddMode(wxChoice* choice, int group, std::function<void(uint32_t)> store)
{
    const size_t index = m_modes.size();
    m_modes.push_back({choice, group, -1, std::move(store)});
    // The handler keeps the index and not a Mode pointer, because a later push_back may move the
    // elements.
    choice->Bind(wxEVT_CHOICE, [this, index](wxCommandEvent&) { OnScheduleChange(index); });
}

void CScheduleModes::AddFree(wxChoice* choice)
{
    m_free.push_back(choice);
}

void CScheduleModes::Fill()
{
    m_entries = FrameSchedules();
    if (m_bReversed)
        std::reverse(m_entries.begin(), m_entries.end());
    wxArrayString names;
    for (const ScheduleChoice& entry : m_entries)
        names.Add(entry.name);
    auto fill = [&](wxChoice* choice) {
        choice->Clear();
        choice->Append(names);
    };
    for (Mode& mode : m_modes) {
        fill(mode.choice);
        // A row number remembered from the old entries means nothing in the new ones.
        mode.stored = -1;
    }
    for (wxChoice* choice : m_free)
        fill(choice);
}

std::optional<uint32_t> CScheduleModes::ValueAt(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= m_entries.size())
        return std::nullopt;
    return m_entries[static_cast<size_t>(row)].id;
}

int CScheduleModes::RowOf(uint32_t value) const
{
    for (size_t row = 0; row < m_entries.size(); ++row)
        if (m_entries[row].id == value)
            return static_cast<int>(row);
    return -1;
}

void CScheduleModes::Reset()
{
    for (size_t mode = 0; mode < m_modes.size(); ++mode)
        ShowMode(mode, kScheduleNeutral);
}

void CScheduleModes::ShowMode(size_t mode, uint32_t value)
{
    m_modes[mode].stored = Select(m_modes[mode].choice, value);
}

int CScheduleModes::Select(wxChoice* choice, uint32_t value) const
{
    const int row = RowOf(value);
    choice->SetSelection(row < 0 ? wxNOT_FOUND : row);
    return row;
}

std::optional<uint32_t> CScheduleModes::Selected(const wxChoice* choice) const
{
    return ValueAt(choice->GetSelection());
}

void CScheduleModes::Commit()
{
    for (Mode& mode : m_modes)
        mode.stored = mode.choice->GetSelection();
}

bool CScheduleModes::OnScheduleChange(size_t index)
{
    Mode& changed = m_modes[index];
    const std::optional<uint32_t> chosen = ValueAt(changed.choice->GetSelection());
    std::vector<std::optional<uint32_t>> others;
    // The changed list already shows its new row, so the others are judged by their last accepted
    // rows.
    for (size_t other = 0; other < m_modes.size(); ++other)
        if (other != index && m_modes[other].group == changed.group)
            others.push_back(ValueAt(m_modes[other].stored));
    if (!chosen || !IsScheduleAccepted(*chosen, others)) {
        ostrel::ui::MessageBox("Time is duplicate, so please select another time.", wxOK | wxICON_EXCLAMATION,
                               m_page);
        // SetSelection sends no wxEVT_CHOICE, so putting the row back does not call this handler
        // again.
        changed.choice->SetSelection(changed.stored < 0 ? wxNOT_FOUND : changed.stored);
        return false;
    }
    Commit();
    if (changed.store)
        changed.store(*chosen);
    return true;
}
