/*
 * Builds grid rows out of cells and feeds them to a virtual wxListCtrl. The grid owns its records
 * and a record owns its cells, so the pointers answered by the add methods are borrowed. The list
 * control holds just a row count; when it paints, it asks the OnGetItem overrides, which find the
 * record by row and the cell by column.
 */
#include "shell/MessageRecord.h"

CMessageRecord::CMessageRecord(const wxString& a, const wxString& b, const wxString& c, const wxString& d)
{
    for (const wxString* text : {&a, &b, &c, &d})
        AddText(*text);
}

CMessageRecord::CMessageRecord(const wxString& a, const wxString& b, const wxString& c, const wxString& d,
                               const wxString& e, const wxString& f)
{
    for (const wxString* text : {&a, &b, &c, &d, &e, &f})
        AddText(*text);
}

CMessageRecord::CMessageRecord(bool hasAttachment, const wxString& a, const wxString& b, const wxString& c)
{
    // The icon cell goes in first and so becomes column 0, the one OnGetItemImage answers for.
    AddItem(std::make_unique<CMessageRecordItemAttachment>(hasAttachment));
    for (const wxString* text : {&a, &b, &c})
        AddText(*text);
}

CReportRecordItem* CMessageRecord::AddItem(std::unique_ptr<CReportRecordItem> item)
{
    m_items.push_back(std::move(item));
    // The cell lives on the heap, so this pointer stays valid when the vector grows.
    return m_items.back().get();
}

CReportRecordItem* CMessageRecord::AddText(const wxString& text)
{
    return AddItem(std::make_unique<CReportRecordItemText>(text));
}

CReportCtrl::CReportCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxListCtrl(parent, id, pos, size, wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES)
{
}

int CReportCtrl::AddColumn(const wxString& title, int width, int format)
{
    return static_cast<int>(AppendColumn(title, static_cast<wxListColumnFormat>(format), width));
}

CMessageRecord* CReportCtrl::AddRecord(std::unique_ptr<CMessageRecord> record)
{
    m_records.push_back(std::move(record));
    return m_records.back().get();
}

void CReportCtrl::RemoveAllRecords()
{
    // This frees the rows, so pointers from AddRecord dangle afterwards.
    m_records.clear();
    SetItemCount(0);
    Refresh();
}

void CReportCtrl::Populate()
{
    SetItemCount(static_cast<long>(m_records.size()));
    Refresh();
}

wxString CReportCtrl::OnGetItemText(long row, long column) const
{
    const CMessageRecord* record = GetRecord(static_cast<size_t>(row));
    // A record with fewer cells than the grid has columns gives null here, shown as an empty text.
    const CReportRecordItem* item = record ? record->GetItem(static_cast<size_t>(column)) : nullptr;
    return item ? item->GetCaption() : wxString();
}

int CReportCtrl::OnGetItemColumnImage(long row, long column) const
{
    const CMessageRecord* record = GetRecord(static_cast<size_t>(row));
    const CReportRecordItem* item = record ? record->GetItem(static_cast<size_t>(column)) : nullptr;
    return item ? item->GetIconIndex() : -1;
}

int CReportCtrl::OnGetItemImage(long row) const
{
    return OnGetItemColumnImage(row, 0);
}
