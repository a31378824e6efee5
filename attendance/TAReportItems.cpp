/*
 * Builds the cells whose caption takes more than the text handed in: numbers, dates and results. A
 * result cell keeps a string id rather than a caption. One name table turns text into that id, the
 * id back into text and the id into a result code, so its order ties all three together.
 */
#include "attendance/TAReportItems.h"

#include <wx/datetime.h>

#include "app/records/TARecords.h"
#include "platform/ui/MessageBox.h"

// The places before the last are the result codes themselves, so id 14188 at place 3 is code 3.
const int CTNAReportResultStr::kNameIds[kNameCount] = {14175, 14176, 14177, 14188, 14185, 14186, 14178, 14179,
                                                       14180, 14181, 14182, 14183, 14184, 14187, IDS_EXPIRED_USER};

namespace {

// The 15 names' texts, read once.
const std::vector<wxString>& NameTexts()
{
    static const std::vector<wxString> texts = [] {
        std::vector<wxString> names;
        for (int id : CTNAReportResultStr::kNameIds)
            names.push_back(ostrel::ui::LoadString(id));
        return names;
    }();
    return texts;
}

} // namespace

CTNAReportNumberItem::CTNAReportNumberItem(double value)
    : CTNAReportItem(wxString::Format("%.0f", value), value)
{
}

CTNAEventItemDate::CTNAEventItemDate(int32_t nDay) : CTNAReportItem(wxString(), nDay)
{
    if (nDay == 0) {
        // Returning here keeps day 0 from being shown as a date in 1970.
        m_strCaption = " ";
        return;
    }
    // The date part in the user's locale.
    m_strCaption = wxDateTime(static_cast<time_t>(nDay)).FormatDate();
}

CTNAReportResultStr::CTNAReportResultStr(const wxString& name, int nUpdateArg) : m_nUpdateArg(nUpdateArg)
{
    const std::vector<wxString>& names = NameTexts();
    for (int i = 0; i < kNameCount; ++i)
        if (!name.empty() && names[static_cast<size_t>(i)] == name) {
            m_nStringId = kNameIds[i];
            break;
        }
}

wxString CTNAReportResultStr::GetCaption() const
{
    if (m_nStringId == 0)
        return wxString();
    for (int i = 0; i < kNameCount; ++i)
        if (kNameIds[i] == m_nStringId)
            return NameTexts()[static_cast<size_t>(i)];
    return ostrel::ui::LoadString(m_nStringId);
}

int CTNAReportResultStr::GetResultCode() const
{
    // The bound leaves out the last name, so an expired user's cell gives -1, as does id 0.
    for (int i = 0; i < kTAResultCount; ++i)
        if (kNameIds[i] == m_nStringId)
            return i;
    return -1;
}
