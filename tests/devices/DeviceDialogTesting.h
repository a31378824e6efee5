#pragma once

// Window tests of the device dialogs: the console's main frame over a fresh
// store with a few registered readers, the device list they are found in, and
// helpers that drive controls the way an operator does (the control's own
// event, so the dialog's bindings run).

#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/PalisarApp.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ObLinkedList.h"
#include "app/records/RecordText.h"
#include "shell/MainFrame.h"
#include "shell/StatusPopups.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"
#include "tests/support/SeedStore.h"

namespace ostrel::test {

// Reader ids of the seeded store.
enum : uint32_t {
    kKavio = 500,       // Zelk I/O module in slot 1, an RF reader below it
    kKavioZio1 = 501,
    kRfReader = 503,
    kTarvo = 510,       // Zelk I/O module in slot 0
    kTarvoZio0 = 511,
    kLoneRfReader = 512, // below the Tarvo's module-less sibling
    kBareLunet = 513,
    kWenlo = 520,
    kUlvan = 521,
    kYarrow = 522,
    kVimra = 523,
    kOrvex = 600,
};

class DeviceDialogTest : public UiTest {
protected:
    ScopedConsoleFolders folders;
    std::unique_ptr<FrameHolder<>> frame;
    CObLinkedList devices; // the device list the dialogs look readers up in

    void SetUp() override
    {
        UiTest::SetUp();
        SeedDevice(kKavio, MODEL_KAVIO, "Main gate");
        SeedDevice(kKavioZio1, MODEL_ZELK_IO, "ZIO1", kKavio);
        SeedDevice(kRfReader, MODEL_RF_READER, "Car park RF", kKavio);
        SeedDevice(kTarvo, MODEL_TARVO, "Lobby");
        SeedDevice(kTarvoZio0, MODEL_ZELK_IO, "ZIO0", kTarvo);
        SeedDevice(kBareLunet, MODEL_LUNET, "Canteen");
        SeedDevice(kLoneRfReader, MODEL_RF_READER, "Bike shed RF", kBareLunet);
        SeedDevice(kWenlo, MODEL_WENLO, "Warehouse");
        SeedDevice(kUlvan, MODEL_ULVAN, "Lab");
        SeedDevice(kYarrow, MODEL_YARROW, "Garage");
        SeedDevice(kVimra, MODEL_VIMRA, "Reception");
        SeedDevice(kOrvex, MODEL_ORVEX, "Server room", 0, true);
        SeedNamed("timezone", 1, "Office hours");
        SeedNamed("timezone", 2, "Night shift");
        LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
        frame = std::make_unique<FrameHolder<>>(nullptr);
        ASSERT_TRUE(frame->loaded);
        LoadDeviceList();
        TheApp().m_pDeviceList = &devices;
        ostrel::sim::Reset();
    }
    void TearDown() override
    {
        TheApp().m_pDeviceList = nullptr;
        devices.RemoveAll();
        frame.reset();
        LogInAs(-1);
        UiTest::TearDown();
    }

    // What the device list view holds: every registered device as a DeviceListItem.
    void LoadDeviceList()
    {
        devices.RemoveAll();
        store::WithDb([&](SQLite::Database& db) {
            SQLite::Statement query(db, "SELECT device_id, name, model, conn_type, parent_id FROM device"
                                        " WHERE registered <> 0 ORDER BY device_id");
            while (query.executeStep()) {
                DeviceListItem item{};
                item.nDeviceID = static_cast<uint32_t>(query.getColumn(0).getInt64());
                CopyRecordText(item.szName, query.getColumn(1).getString());
                item.nModel = static_cast<uint32_t>(query.getColumn(2).getInt());
                item.nConnType = static_cast<uint32_t>(query.getColumn(3).getInt());
                item.nParentID = static_cast<uint32_t>(query.getColumn(4).getInt64());
                item.nStatus = DEVICE_STATUS_CONNECTED;
                AddRecordCopy(devices, item);
            }
            return 0;
        });
    }
    DeviceListItem* Device(uint32_t id) { return TheApp().FindDevice(id); }

    // The status window's text while it is shown, else empty.
    std::string StatusMessage() const
    {
        CMainFrame* main = frame->frame;
        return main->m_bMessageShown ? main->m_pMessageDlg->m_strMessage.utf8_string() : std::string();
    }
};

// The rows of a choice list, "|" between them.
inline std::string Rows(const wxChoice* choice)
{
    std::string rows;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        rows += (i ? "|" : "") + choice->GetString(i).utf8_string();
    return rows;
}
inline std::string Rows(const wxListBox* list)
{
    std::string rows;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        rows += (i ? "|" : "") + list->GetString(i).utf8_string();
    return rows;
}
inline std::string Selected(const wxChoice* choice)
{
    return choice->GetSelection() == wxNOT_FOUND ? std::string() : choice->GetStringSelection().utf8_string();
}

// The operator picks a row by its text.
inline void Choose(wxChoice* choice, const std::string& text)
{
    const int row = choice->FindString(wxString::FromUTF8(text));
    ASSERT_NE(row, wxNOT_FOUND) << text << " is not in " << Rows(choice);
    choice->SetSelection(row);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(row);
    choice->ProcessWindowEvent(event);
}
inline void Choose(wxListBox* list, int row)
{
    list->SetSelection(row);
    wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(row);
    list->ProcessWindowEvent(event);
}
inline void Click(wxWindow* parent, int id)
{
    auto* button = wxDynamicCast(parent->FindWindow(id), wxButton);
    ASSERT_TRUE(button) << "no button " << id;
    ASSERT_TRUE(button->IsEnabled()) << "button " << id << " is disabled";
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}
inline void Check(wxCheckBox* box, bool value)
{
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(value);
    box->ProcessWindowEvent(event);
}
inline void Pick(wxRadioButton* radio)
{
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->ProcessWindowEvent(event);
}
// Typing: the box's own change event.
inline void Type(wxTextCtrl* box, const std::string& text)
{
    box->SetValue(wxString::FromUTF8(text));
}

} // namespace ostrel::test
