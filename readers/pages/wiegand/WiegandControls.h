#pragma once

// The controls every Wiegand page shares, built on the page: the mode and
// output lists (the input list hidden), or the Lunet family's hidden in/out
// list; the card format with its bit pattern, counts and field values; the
// pulse timing and the fail code. What the controls show and give back, and
// the timing checks, live here; the pages decide where the values go.

#include <cstdint>
#include <optional>
#include <span>

#include <wx/string.h>

#include "app/records/WiegandFormat.h"
#include "readers/pages/ChoiceTable.h"
#include "readers/pages/wiegand/WiegandPattern.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

namespace ostrel::readers::wiegand {

enum class PageLayout {
    FirstGeneration, // Orvex, Rundo, Selka, Wenlo, Yarrow
    Kavio,
    LunetFamily,     // Lunet, Tarvo, Vimra, Ulvan
};

struct PageTables {
    std::span<const ChoiceEntry> input;  // empty for the Lunet family
    std::span<const ChoiceEntry> output; // empty for the Lunet family
    std::span<const ChoiceEntry> inOut;  // the Lunet family's only
    std::span<const ChoiceEntry> mode;
    std::span<const ChoiceEntry> failCode;
};

class CWiegandControls {
public:
    // Builds the controls on the page and gives it their sizer.
    CWiegandControls(wxWindow* page, PageLayout layout, const PageTables& tables);

    // The lists filled from their tables, the first row of each chosen, the
    // fail code list disabled (once per page).
    void FillLists();
    // Before a reader is shown: counts, texts and field values cleared, the
    // lists on their first rows, the timing as given.
    void Reset(long pulseWidth, long pulseInterval);
    // The card format: pattern, counts, facility code, format name, field list.
    void ShowFormat(const WiegandFormat& format);
    // Pulse timing and fail code; a fail code value with no row leaves the
    // list without a choice.
    void ShowTiming(long pulseWidth, long pulseInterval, bool useFailCode, int failCode);
    // Selects a list's row of a value (the list left without a choice when
    // the table has none).
    void SelectValue(wxChoice* list, std::span<const ChoiceEntry> table, int value);

    // The timing as typed; -1 when the text is not a number.
    long PulseWidth() const;
    long PulseInterval() const;
    bool UseFailCode() const;
    std::optional<int> FailCode() const;

    // The timing edits' checks when they lose the focus: the message and the
    // focus back in the edit while out of range. True when in range.
    bool CheckPulseWidth();
    bool CheckPulseInterval();
    // Before a write: both in range, or the message of the first one out of
    // range with the focus in its edit (false).
    bool CheckTimingForWrite();

    // Handlers.
    void OnFieldSelChange();
    void OnUseFailCode();

    void Enable(bool enable);

    // Shown values.
    BitPattern m_pattern;
    uint32_t m_nFieldValue[16] = {}; // the alternative values of the shown format (12 used)
    int m_nFieldIndex = 0;

    wxChoice* m_comboMode = nullptr;
    wxChoice* m_comboOutput = nullptr;  // first generation and Kavio
    wxChoice* m_comboInput = nullptr;   // first generation and Kavio: hidden and disabled
    wxStaticText* m_labelInput = nullptr;
    wxChoice* m_comboInOut = nullptr;   // Lunet family: hidden and disabled
    wxStaticText* m_labelInOut = nullptr;
    wxTextCtrl* m_editFormat = nullptr;
    wxButton* m_btnChangeFormat = nullptr;
    wxTextCtrl* m_editPattern = nullptr;
    wxTextCtrl* m_editTotalBits = nullptr;
    wxTextCtrl* m_editIdBits = nullptr;
    wxTextCtrl* m_editCustomIdBits = nullptr;
    wxTextCtrl* m_editFCCode = nullptr;
    wxChoice* m_comboField = nullptr;
    wxTextCtrl* m_editFieldValue = nullptr;
    wxTextCtrl* m_editPulseWidth = nullptr;
    wxTextCtrl* m_editPulseInterval = nullptr;
    wxCheckBox* m_checkUseFailCode = nullptr;
    wxChoice* m_comboFailCode = nullptr;

    const PageTables m_tables;

private:
    bool CheckRange(wxTextCtrl* edit, long value, bool inRange, const char* message);
    void FillFieldList(const WiegandFormat& format);

    wxWindow* m_pPage;
    bool m_bChecking = false; // a range message is up
};

} // namespace ostrel::readers::wiegand
