#pragma once

// The cells of the T&A grids' records. A record holds one item per column
// (the column's item index is its place in the record); an item has its
// caption, the value the grid sorts a numeric column by, what it points to
// (the user of an ID cell, the day result of a user-name cell) and its
// colours. The report kinds' own cells (date, time texts, result, T&A keys)
// are the classes below; their editing belongs to the report window.

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

struct ReportResult;
struct UserListItem;

// A plain text cell (also the base of the others).
class CTNAReportItem {
public:
    static constexpr uint32_t kNoColour = 0xFFFFFFFFu;

    CTNAReportItem() = default;
    explicit CTNAReportItem(wxString caption, double value = 0) : m_strCaption(std::move(caption)), m_dValue(value) {}
    virtual ~CTNAReportItem() = default;

    virtual wxString GetCaption() const { return m_strCaption; }
    void SetCaption(wxString caption) { m_strCaption = std::move(caption); }
    double GetValue() const { return m_dValue; }
    void SetValue(double value) { m_dValue = value; }
    // What the cell points to (an ID cell: its UserListItem; a user-name cell: its ReportResult).
    const void* GetItemData() const { return m_pItemData; }
    void SetItemData(const void* data) { m_pItemData = data; }
    // Colours as 0x00BBGGRR, kNoColour for the grid's own.
    uint32_t GetTextColour() const { return m_nTextColour; }
    uint32_t GetBackgroundColour() const { return m_nBackColour; }
    void SetTextColour(uint32_t colour) { m_nTextColour = colour; }
    void SetBackgroundColour(uint32_t colour) { m_nBackColour = colour; }

protected:
    wxString m_strCaption;
    double m_dValue = 0;
    const void* m_pItemData = nullptr;
    uint32_t m_nTextColour = kNoColour;
    uint32_t m_nBackColour = kNoColour;
};

// A number cell: its caption is the number, and the grid sorts it as one.
class CTNAReportNumberItem : public CTNAReportItem {
public:
    explicit CTNAReportNumberItem(double value);
};

// The date of a row: the day as a real time, its caption the locale's date
// (a single blank for 0).
class CTNAEventItemDate : public CTNAReportItem {
public:
    explicit CTNAEventItemDate(int32_t nDay);
    int32_t GetDay() const { return static_cast<int32_t>(m_dValue); }
};

// A time of day or a minute sum shown as text; its value is the minutes.
class CTNAReportCalTimeStr : public CTNAReportItem {
public:
    CTNAReportCalTimeStr(wxString caption, int nMinutes) : CTNAReportItem(std::move(caption), nMinutes) {}
};

// A result: the string id of its name and the report kind it was built for.
class CTNAReportResultStr : public CTNAReportItem {
public:
    // The names a result cell may show: the 14 result names in code order, then "Expired User".
    static constexpr int kNameCount = 15;
    static const int kNameIds[kNameCount];
    static constexpr int IDS_EXPIRED_USER = 13102;

    // From a name text: the first of the 15 names with that text, else id 0.
    CTNAReportResultStr(const wxString& name, int nUpdateArg);
    wxString GetCaption() const override;
    int GetStringId() const { return m_nStringId; }
    void SetStringId(int id) { m_nStringId = id; }
    int GetUpdateArg() const { return m_nUpdateArg; }
    // The code of the shown name (its position among the 14 result names), -1 for none.
    int GetResultCode() const;
    // The data of the chosen name: its string id.
    int GetSelectedConstraintData() const { return m_nStringId; }

private:
    int m_nStringId = 0;
    int m_nUpdateArg = 0;
};

// The T&A key names of the first-in and the last-out.
class CTNAReportInEventStr : public CTNAReportItem {
public:
    using CTNAReportItem::CTNAReportItem;
};
class CTNAReportOutEventStr : public CTNAReportItem {
public:
    using CTNAReportItem::CTNAReportItem;
};

// One record of a T&A grid: an item per column item index.
struct CTAReportRecord {
    std::vector<std::unique_ptr<CTNAReportItem>> items;

    CTNAReportItem* GetItem(int item) const
    {
        return item >= 0 && static_cast<size_t>(item) < items.size() ? items[static_cast<size_t>(item)].get() : nullptr;
    }
    template <class Item, class... Args> Item* Add(Args&&... args)
    {
        auto item = std::make_unique<Item>(std::forward<Args>(args)...);
        Item* raw = item.get();
        items.push_back(std::move(item));
        return raw;
    }
};
