#pragma once

// "Import User Data": reads users from a CSV file into the server's database.
// Page 1 chooses the file and previews its first records, page 2 maps the
// file's columns to user fields, the last page imports with a progress bar,
// asking before it overwrites a user ID the server already has, and lists the
// lines it had to skip.

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "app/records/UserRecords.h"
#include "platform/ui/WizardSheet.h"

class CImportWizard;
class CProgressCtrlX;
class wxButton;
class wxChoice;
class wxListBox;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

// The question before a user is overwritten. Its buttons end it with the
// answers of ostrel::userio::DuplicateAnswer.
class CCheckImport : public wxDialog {
public:
    enum { IDD = 542, IDC_EDIT_MESSAGE = 1735 };
    CCheckImport(wxWindow* parent, const wxString& message);
    // A button's answer: kept, and the dialog ends with it.
    void Answer(int answer);
    // Runs the dialog: the answer of the button pressed (Cancel when closed).
    int Ask();

    wxTextCtrl* m_editMessage = nullptr;
    int m_nAnswer = 0;
};

// "Setup Field": which user field a file column fills.
class CUserImportSetupField : public wxDialog {
public:
    enum { IDD = 541, IDC_COMBO_FIELD = 1946, IDC_REMOVE_FIELD = 1005 };
    // The field names and used flags of every kind; the column's current field (-1: none).
    CUserImportSetupField(wxWindow* parent, const std::vector<std::string>& names, const std::vector<int>& used,
                          int nCurrent);

    // Takes the chosen entry's kind (-1 when none is chosen) and ends with wxID_OK.
    void OnOK();
    // Ends with IDC_REMOVE_FIELD.
    void OnBnClickedRemoveField();

    wxChoice* m_comboField = nullptr;
    int m_nField = -1;

private:
    void FillFieldCombo(const std::vector<std::string>& names, const std::vector<int>& used, int nCurrent);
};

class CImportWizardPage1 : public ostrel::ui::CWizardPage {
public:
    enum { IDD = 539, IDC_EDIT_FILE = 1936, IDC_BROWSE = 1307, IDC_LIST_PREVIEW = 1945 };
    explicit CImportWizardPage1(CImportWizard* sheet);

    void OnSetActive() override;
    int OnWizardNext() override;
    // The open-file dialog, then LoadFile.
    void OnBnClickedBrowse();
    // Makes the file the chosen one: its columns and a preview of its first
    // five records. False (said so) when it cannot be read.
    bool LoadFile(const wxString& path);

    wxTextCtrl* m_editFile = nullptr;
    wxListCtrl* m_listPreview = nullptr;
    wxString m_strFilePath;

private:
    void UpdateWizardButtons();
};

class CImportWizardPage2 : public ostrel::ui::CWizardPage {
public:
    enum { IDD = 540, IDC_LIST_FIELD = 1946 };
    explicit CImportWizardPage2(CImportWizard* sheet);

    void OnSetActive() override;
    int OnWizardNext() override;
    // Opens the field chooser for a row (a file column) and takes its answer.
    void ChooseField(long row);
    void RefillFieldList();
    void UpdateWizardButtons();

    wxListCtrl* m_listField = nullptr;

private:
    void OnFieldListClick(wxListEvent& event);
    bool m_bRefilling = false;
};

class CImportWizardPageEnd : public ostrel::ui::CWizardPage {
public:
    enum { IDD = 538, IDC_STATIC_STATUS = 1735, IDC_PROGRESS = 1938, IDC_IMPORT = 1947 };
    explicit CImportWizardPageEnd(CImportWizard* sheet);

    void OnSetActive() override;
    // "Import": runs the import (RunImport).
    void OnBnClickedImport();
    void RunImport();

    wxStaticText* m_staticStatus = nullptr;
    CProgressCtrlX* m_progress = nullptr;
    wxButton* m_btnImport = nullptr;
    wxListBox* m_listSkipped = nullptr;

private:
    int CreateDepartment(int parentID, const std::string& name);
};

class CImportWizard : public ostrel::ui::CWizardSheet {
public:
    // The custom-field definitions in definition order name kinds 12 to 27.
    CImportWizard(wxWindow* parent, const std::vector<UserCustomFieldInfo>& customFields);

    CImportWizardPage1* m_page1;
    CImportWizardPage2* m_page2;
    CImportWizardPageEnd* m_pageEnd;

    // Shared by the pages.
    std::vector<UserCustomFieldInfo> m_customFields;
    std::vector<std::string> m_fieldNames; // per field kind
    std::vector<int> m_used;               // per field kind
    wxString m_strFilePath;
    std::vector<wxString> m_captions;      // per file column
    std::vector<wxString> m_samples;       // per file column
    std::vector<int> m_columnFields;       // per file column: field kind or -1
};

// Reads the custom-field definitions and runs the import wizard modally
// (the administrator needs the right to change users).
void RunImportWizard(wxWindow* owner);
// Registers the "Import" commands of the menu and the task panel.
void RegisterImportCommands();
