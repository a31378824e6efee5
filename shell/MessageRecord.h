#pragma once

// Rows of the console's report grids (the access-log window, the muster board,
// the face-template lists): a record of cells in column order, each a text or
// an attachment icon, and the grid that shows such records.

#include <memory>
#include <vector>

#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/string.h>

// One cell of a report record.
class CReportRecordItem {
public:
    virtual ~CReportRecordItem() = default;
    virtual wxString GetCaption() const { return {}; }
    // Index of the cell's icon in the grid's image list, -1 for none.
    virtual int GetIconIndex() const { return -1; }
};

class CReportRecordItemText : public CReportRecordItem {
public:
    explicit CReportRecordItemText(const wxString& text) : m_strText(text) {}
    wxString GetCaption() const override { return m_strText; }

private:
    wxString m_strText;
};

// The attachment cell: icon 1 when the row has an attachment, 0 otherwise.
class CMessageRecordItemAttachment : public CReportRecordItem {
public:
    explicit CMessageRecordItemAttachment(bool hasAttachment = false) : m_bHasAttachment(hasAttachment) {}
    int GetIconIndex() const override { return m_bHasAttachment ? 1 : 0; }
    bool m_bHasAttachment;
};

class CMessageRecord {
public:
    // No cells: the owner adds them in column order.
    CMessageRecord() = default;
    CMessageRecord(const wxString& a, const wxString& b, const wxString& c, const wxString& d);
    CMessageRecord(const wxString& a, const wxString& b, const wxString& c, const wxString& d, const wxString& e,
                   const wxString& f);
    // An attachment cell, then three text cells.
    CMessageRecord(bool hasAttachment, const wxString& a, const wxString& b, const wxString& c);

    CReportRecordItem* AddItem(std::unique_ptr<CReportRecordItem> item);
    CReportRecordItem* AddText(const wxString& text);
    size_t GetItemCount() const { return m_items.size(); }
    CReportRecordItem* GetItem(size_t column) const { return column < m_items.size() ? m_items[column].get() : nullptr; }

private:
    std::vector<std::unique_ptr<CReportRecordItem>> m_items;
};

// A report grid of CMessageRecord rows (a virtual list: the rows stay in the records).
class CReportCtrl : public wxListCtrl {
public:
    CReportCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    int AddColumn(const wxString& title, int width, int format = wxLIST_FORMAT_LEFT);
    // Takes the record; the grid shows it after Populate.
    CMessageRecord* AddRecord(std::unique_ptr<CMessageRecord> record);
    void RemoveAllRecords();
    size_t GetRecordCount() const { return m_records.size(); }
    CMessageRecord* GetRecord(size_t row) const { return row < m_records.size() ? m_records[row].get() : nullptr; }
    // Shows the records added so far.
    void Populate();
    // Icons of the cells; not owned.
    void SetIcons(wxImageList* images) { SetImageList(images, wxIMAGE_LIST_SMALL); }

protected:
    wxString OnGetItemText(long row, long column) const override;
    int OnGetItemColumnImage(long row, long column) const override;
    int OnGetItemImage(long row) const override;

private:
    std::vector<std::unique_ptr<CMessageRecord>> m_records;
};
