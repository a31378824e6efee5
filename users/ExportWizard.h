#pragma once

// The export wizard: writes users to a CSV file. Page 1 chooses the columns,
// page 2 the file, the last page writes it with a progress bar.

#include <string>
#include <vector>

#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"
#include "app/records/UserRecords.h"
#include "platform/ui/WizardSheet.h"

class CExportWizard;
class CProgressCtrlX;
class wxButton;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

class CExportWizardPage1 : public ostrel::ui::CWizardPage {
public:
    enum {
        IDD = 535,
        IDC_LIST_UNSELECTED = 1934,
        IDC_LIST_SELECTED = 1935,
        IDC_ADD = 1416,
        IDC_ADD_ALL = 1417,
        IDC_REMOVE_ALL = 1418,
        IDC_REMOVE = 1419,
    };
    explicit CExportWizardPage1(CExportWizard* sheet);

    void OnSetActive() override;
    // ">" (and a double click in the unselected list), "<" (and one in the selected list).
    void OnBnClickedAdd();
    void OnBnClickedRemove();
    // ">>" and "<<".
    void OnBnClickedAddAll();
    void OnBnClickedRemoveAll();
    // Both lists from the selected flags; each entry's data is its column.
    void FillLists();
    void UpdateButtons();

    wxListBox* m_listUnselected = nullptr;
    wxListBox* m_listSelected = nullptr;
    wxButton* m_btnAdd = nullptr;
    wxButton* m_btnAddAll = nullptr;
    wxButton* m_btnRemove = nullptr;
    wxButton* m_btnRemoveAll = nullptr;

private:
    void Flip(wxListBox* list, bool all);
};

class CExportWizardPage2 : public ostrel::ui::CWizardPage {
public:
    enum { IDD = 536, IDC_EDIT_FILE = 1936, IDC_BROWSE = 1307 };
    explicit CExportWizardPage2(CExportWizard* sheet);

    void OnSetActive() override;
    int OnWizardNext() override;
    // The save dialog (with the overwrite prompt); the path goes into the edit.
    void OnBnClickedBrowse();
    void UpdateWizardButtons();

    wxTextCtrl* m_editFile = nullptr;
};

class CExportWizardPageEnd : public ostrel::ui::CWizardPage {
public:
    enum { IDD = 537, IDC_STATIC_STATUS = 1735, IDC_PROGRESS = 1938, IDC_EXPORT = 1937 };
    explicit CExportWizardPageEnd(CExportWizard* sheet);

    void OnSetActive() override;
    // "Export": writes the file and says how it went.
    void OnBnClickedExport();
    // The users of a user-tree item (a department with the departments below
    // it, or one user) become the page's own record list. False (said so)
    // after a read failure; the list is then not handed over.
    bool LoadUsersFromTreeItem(const TreeItemData& item);
    // Writes the users: true after success (a failure has been said).
    bool WriteUserCsv();
    // Writes the event-log entries of the opener's list, those of unknown
    // event codes left out; the entries stay where they are.
    bool WriteLogCsv();

    wxStaticText* m_staticStatus = nullptr;
    CProgressCtrlX* m_progress = nullptr;
    wxButton* m_btnExport = nullptr;
    CObLinkedList m_listOwn; // UserExchangeRecord read from a tree item

private:
    bool m_bDepartmentsRead = false;
};

class CExportWizard : public ostrel::ui::CWizardSheet {
public:
    explicit CExportWizard(wxWindow* parent);

    // The columns: captions (an empty one is never offered nor written) and
    // the selected flags, one per column.
    void SetExportData(const std::vector<std::string>& captions, const std::vector<int>& selected);

    CExportWizardPage1* m_page1;
    CExportWizardPage2* m_page2;
    CExportWizardPageEnd* m_pageEnd;

    std::vector<std::string> m_captions;
    std::vector<int> m_selected;
    std::vector<UserCustomFieldInfo> m_customFields;
    std::vector<DepartmentInfo> m_departments;
    wxString m_strFilePath;
    // The users to write (UserExchangeRecord, owned by the opener or by the last page).
    CObLinkedList* m_pRecords = nullptr;
    // The event-log entries to write outside the User mode (LogDataInfo, the opener's).
    const CObLinkedList* m_pLogEntries = nullptr;
};

// Runs the wizard for users: the user list's export list, or with a tree item
// the users of that item.
void RunUserExportWizard(wxWindow* owner, CObLinkedList* pRecords, const TreeItemData* pItem);
// Registers the "Export" commands of the menu, the task panel and the user tree.
void RegisterExportCommands();
