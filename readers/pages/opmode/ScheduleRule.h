#pragma once

// The schedule lists of the operation-mode pages. Every authentication mode
// has a list of the server's time zones; the modes of one group keep their
// schedules apart: 253 may be held by any number of them, 254 by one mode
// while all the others are at 253, and any other time zone by one mode only.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <wx/string.h>

#include "app/records/OPModeRecords.h"

class wxChoice;
class wxWindow;

namespace ostrel::readers {

// Whether a mode of a group may take `chosen`, the other modes of the group
// holding `others` (nothing: a mode with no selection).
bool IsScheduleAccepted(uint32_t chosen, std::span<const std::optional<uint32_t>> others);

struct ScheduleChoice {
    wxString name;
    uint32_t id;
};
// The main frame's time-zone list, in its order (empty without a frame).
std::vector<ScheduleChoice> FrameSchedules();

} // namespace ostrel::readers

// The schedule lists of one page: the grouped modes with their committed
// selections, and the lists outside every group.
class CScheduleModes {
public:
    struct Mode {
        wxChoice* choice;
        int group;
        int stored = -1; // the last accepted selection
        std::function<void(uint32_t)> store; // writes an accepted schedule into the record
    };

    explicit CScheduleModes(wxWindow* page) : m_page(page) {}

    // A grouped mode; its list's changes follow the rule.
    void AddMode(wxChoice* choice, int group, std::function<void(uint32_t)> store);
    // A list outside every group, filled the same way; the page handles its changes.
    void AddFree(wxChoice* choice);

    // Empties every list and fills it from the main frame's time-zone list,
    // in its order or, once SetReversed was called, in reverse order (the
    // pages that put each time zone at the top of their lists).
    void Fill();
    void SetReversed(bool reversed) { m_bReversed = reversed; }
    // Every grouped mode at 253.
    void Reset();
    // Shows a mode's schedule and remembers it as the committed selection (a
    // value not in the list leaves the list without a selection).
    void ShowMode(size_t mode, uint32_t value);
    // Selects a value in any list without remembering; the row or -1.
    int Select(wxChoice* choice, uint32_t value) const;
    // The schedule of a list's selection.
    std::optional<uint32_t> Selected(const wxChoice* choice) const;
    // Every grouped list's selection becomes its committed one.
    void Commit();
    // The selection change of a grouped mode's list: accepted (the record
    // takes it) or refused with the message and the list put back.
    bool OnScheduleChange(size_t mode);

    const std::vector<Mode>& Modes() const { return m_modes; }
    const std::vector<ostrel::readers::ScheduleChoice>& Entries() const { return m_entries; }

private:
    std::optional<uint32_t> ValueAt(int row) const;
    int RowOf(uint32_t value) const;

    wxWindow* m_page;
    bool m_bReversed = false;
    std::vector<Mode> m_modes;
    std::vector<wxChoice*> m_free;
    std::vector<ostrel::readers::ScheduleChoice> m_entries;
};
