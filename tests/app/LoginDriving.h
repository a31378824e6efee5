#pragma once

// Driving the login's dialogs from window tests, and reading what the
// embedded server kept.

#include <fstream>
#include <iterator>
#include <string>

#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "app/AdminAddAccounts.h"
#include "app/AdminLoginDlg.h"
#include "app/ConnectServerDlg.h"
#include "platform/managers/store/Store.h"
#include "tests/support/UiTesting.h"

namespace ostrel::test {

// Opens the store the embedded server will use and makes its digests quick.
inline void PrepareQuickStore(const std::string& path)
{
    ASSERT_EQ(ostrel::store::Store::Open(path), 0);
    ASSERT_EQ(ostrel::store::Store::SetOption("AdminPasswordIterations", "1000"), 0);
}

inline void WriteSettings(const std::filesystem::path& folder, const std::string& text)
{
    std::ofstream(folder / "VARNEK_vql.ini", std::ios::binary) << text;
}

inline std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

template <class Dialog>
Dialog* As(wxDialog* dialog)
{
    auto* typed = dynamic_cast<Dialog*>(dialog);
    EXPECT_NE(typed, nullptr) << "another dialog: " << dialog->GetClassInfo()->GetClassName();
    return typed;
}

// Waits until a dialog's background work (a login, the first administrator's
// record, a server Test) has come back.
template <class Dialog>
void Settle(Dialog* dialog)
{
    ASSERT_TRUE(PumpUntil([dialog] { return !dialog->IsBusy(); }, 60000)) << "the dialog stayed busy";
}

// Answers the account editor: fills it and presses OK; the answer is what the
// editor's own checks decide. `levels` receives the drop-down's entries.
inline void ExpectAccountEditor(const std::string& id, const std::string& password, const std::string& confirm,
                                std::vector<std::string>* levels = nullptr)
{
    ExpectModal([=](wxDialog* dialog) {
        auto* editor = As<CAdminAddAccounts>(dialog);
        if (!editor)
            return wxID_CANCEL;
        editor->InitDialog();
        if (levels)
            for (unsigned i = 0; i < editor->m_comboLevel->GetCount(); ++i)
                levels->push_back(editor->m_comboLevel->GetString(i).ToStdString());
        editor->m_editAdminID->ChangeValue(id);
        editor->m_editPassword->ChangeValue(password);
        editor->m_editConfirm->ChangeValue(confirm);
        wxCommandEvent click;
        editor->OnOK(click);
        return editor->GetReturnCode() == wxID_OK ? wxID_OK : wxID_CANCEL;
    });
}

// Answers the login dialog: lets it connect, logs in with the ID and password.
inline void ExpectLogin(const std::string& id, const std::string& password)
{
    ExpectModal([=](wxDialog* dialog) {
        auto* login = As<CAdminLoginDlg>(dialog);
        if (!login)
            return wxID_CANCEL;
        login->InitDialog();
        Settle(login);
        login->m_editAdminID->ChangeValue(id);
        login->m_editPassword->ChangeValue(password);
        wxCommandEvent click;
        login->OnOK(click);
        Settle(login);
        return login->GetReturnCode() == wxID_OK ? wxID_OK : wxID_CANCEL;
    });
}

} // namespace ostrel::test
