// The notice dialog over the main frame, its device list and the simulated readers.

#include <gtest/gtest.h>

#include "devices/SelectDeviceTreeDlg.h"
#include "devices/SetupNoticeDlg.h"
#include "tests/devices/DeviceDialogTesting.h"

using namespace ostrel::test;

namespace {

// Drives the notice dialog without showing it: the text typed into the box becomes m_strNotice,
// and the buttons write that to the simulated readers, whose "notice" section is then read back.
// Message boxes and the picker are answered from a queue, so an answer has to be queued before the
// click that raises it. The tests cover the byte counting, the reader's buffer limit, the gate
// calls around a write and the reports when several readers are written.
class NoticeDialog : public DeviceDialogTest {
protected:
    // Sets the reader's ID before InitDialog, so the initialisation already runs for that reader.
    // The dialog is not run modally, so its return code stays 0 until something closes it.
    std::unique_ptr<CSetupNoticeDlg> Open(uint32_t deviceId)
    {
        auto dialog = std::make_unique<CSetupNoticeDlg>(frame->frame);
        dialog->m_nDeviceID = static_cast<int>(deviceId);
        dialog->InitDialog();
        return dialog;
    }
    // A failed read gives "(none)", which keeps a reader that got no notice apart from one that
    // was sent an empty text.
    static std::string Shown(uint32_t deviceId)
    {
        std::string text;
        return ostrel::sim::ReadSection(deviceId, "notice", text) == 0 ? text : "(none)";
    }
};

TEST_F(NoticeDialog, OpensEmptyAndSendsWholeLinesEachEndingInALineFeed)
{
    auto dialog = Open(kTarvo);
    EXPECT_EQ(dialog->m_editTotalLength->GetValue(), "1024");
    // The count includes the closing line feed, so even an empty box shows 1.
    EXPECT_EQ(dialog->m_editCurrentLength->GetValue(), "1");
    Click(dialog.get(), wxID_OK);
    EXPECT_EQ(Shown(kTarvo), "") << "an untouched box sends an empty text";

    Type(dialog->m_editNotice, "Fire drill\nat 10:00 \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(dialog->m_strNotice, "Fire drill\nat 10:00 \xC3\xA9t\xC3\xA9\n");
    // Bytes, not letters: 10 for the first line and 1 for its line feed, 9 for "at 10:00 ", 5 for
    // the last word with its two two-byte letters, and 1 for the added line feed make 26.
    EXPECT_EQ(dialog->m_editCurrentLength->GetValue(), "26");
    Click(dialog.get(), wxID_OK);
    EXPECT_EQ(Shown(kTarvo), "Fire drill\nat 10:00 \xC3\xA9t\xC3\xA9\n");
    EXPECT_EQ(dialog->GetReturnCode(), 0) << "Apply keeps the dialog open";

    Click(dialog.get(), CSetupNoticeDlg::IDC_CLEAR);
    EXPECT_EQ(dialog->m_editNotice->GetValue(), "");
    // A cleared box differs from an untouched one: the change event has run, so the text is a lone
    // line feed and not empty.
    EXPECT_EQ(dialog->m_strNotice, "\n");
    EXPECT_EQ(dialog->m_editCurrentLength->GetValue(), "1");
}

TEST_F(NoticeDialog, LinesBeyondTheReadersBufferStayInTheBoxButAreNotSent)
{
    auto dialog = Open(kKavio);
    // 1022 bytes and its line feed fill the buffer but its terminator.
    const std::string fits(1022, 'a');
    Type(dialog->m_editNotice, fits);
    EXPECT_EQ(dialog->m_strNotice.size(), 1023u);
    EXPECT_EQ(dialog->m_editCurrentLength->GetValue(), "1023");

    // A two-byte letter more: the line no longer fits and is left out.
    Type(dialog->m_editNotice, "short line\n" + std::string(1011, 'b') + "\xC3\xA9");
    // The first line takes 11 bytes and the second 1011 + 2 + 1 = 1014, together 1025. The second
    // is dropped whole, not cut in the middle of its last letter.
    EXPECT_EQ(dialog->m_strNotice, "short line\n");
    EXPECT_EQ(dialog->m_editCurrentLength->GetValue(), "1025") << "the length of the text that did not fit";
    Click(dialog.get(), wxID_OK);
    EXPECT_EQ(Shown(kKavio), "short line\n");
}

TEST_F(NoticeDialog, ApplyGatesNewerReadersAndReportsAFailure)
{
    // The expected number of gate calls for each reader: two around the write for the first pair,
    // none for the others.
    const struct {
        uint32_t device;
        int gateCalls;
    } cases[] = {{kTarvo, 2}, {kUlvan, 2}, {kOrvex, 0}, {kWenlo, 0}};
    for (const auto& c : cases) {
        // Resetting the simulator starts the call counts at zero for every reader, so the numbers
        // below belong to one click.
        ostrel::sim::Reset();
        ClearModals();
        auto dialog = Open(c.device);
        Type(dialog->m_editNotice, "Closed today");
        if (c.device == kOrvex || c.device == kWenlo)
            ExpectMessageBox(); // no notice screen
        Click(dialog.get(), wxID_OK);
        EXPECT_EQ(ostrel::sim::CallCount("ExecuteEnableControlToDevice"), c.gateCalls) << c.device;
        EXPECT_EQ(ostrel::sim::CallCount("SetNoticeToDevice"), 1);
        if (c.gateCalls) {
            EXPECT_EQ(ostrel::sim::GetControl(c.device), 1) << "the gate is back on";
        }
    }
    // ClearModals runs at the start of a round, so the message of the last reader, kWenlo, is
    // still here after the loop.
    EXPECT_EQ(MessageTexts().back(), "Unsupported operation or parameter");

    ostrel::sim::SetConnected(kVimra, false);
    auto dialog = Open(kVimra);
    ExpectMessageBox();
    Click(dialog.get(), wxID_OK);
    EXPECT_EQ(MessageTexts().back(), "Cannot connect to the socket");
    EXPECT_EQ(dialog->GetReturnCode(), 0);

    // A reader no longer in the device list: nothing happens.
    auto gone = Open(999);
    Click(gone.get(), wxID_OK);
    // No box was queued for this click, and none is left waiting from the earlier ones.
    EXPECT_EQ(PendingModals(), 0u);
}

TEST_F(NoticeDialog, ApplyToOthersReportsEachFailureAndThenSuccess)
{
    auto dialog = Open(kTarvo);
    Type(dialog->m_editNotice, "Canteen closed");
    // The failure is tied to kUlvan, the middle of the three, so the reader after it shows whether
    // the loop goes on past a failure.
    ostrel::sim::FailNext("SetNoticeToDevice", -401, 1, kUlvan);
    ExpectMessageBox();
    ExpectMessageBox();
    const int written = dialog->ApplyToDevices({Device(kKavio), Device(kUlvan), Device(kVimra)});
    // The result counts the readers written, not those tried: two of three.
    EXPECT_EQ(written, 2);
    ASSERT_EQ(MessageTexts().size(), 2u);
    EXPECT_EQ(MessageTexts()[0], "Fail to write parameters to Device[ID:521]\r\nCannot find device");
    EXPECT_EQ(MessageTexts()[1], "Writing success");
    EXPECT_EQ(Shown(kKavio), "Canteen closed\n");
    EXPECT_EQ(Shown(kUlvan), "(none)");
    EXPECT_EQ(Shown(kVimra), "Canteen closed\n");

    // Nobody took it: no success message.
    ClearModals();
    ostrel::sim::SetConnected(kVimra, false);
    ExpectMessageBox();
    EXPECT_EQ(dialog->ApplyToDevices({Device(kVimra)}), 0);
    EXPECT_EQ(MessageTexts().size(), 1u);

    // Through the picker: the readers checked there, in tree order, get the text.
    ClearModals();
    ostrel::sim::SetConnected(kVimra, true);
    // Plays the operator in the picker. The return type is spelled out because wxID_CANCEL is an
    // enumerator while GetReturnCode gives an int, and the two would not deduce to one type.
    ExpectModal([](wxDialog* shown) -> int {
        auto* picker = dynamic_cast<CSelectDeviceTreeDlg*>(shown);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return wxID_CANCEL;
        EXPECT_EQ(picker->m_nFilterKind, 8) << "Tarvo readers only";
        picker->OnInitDialog(); // the hook answers before the dialog initialises itself
        std::vector<wxTreeItemId> items;
        // A lambda cannot name itself, so it is handed itself as the first argument to recurse. It
        // collects a parent before its children, which is tree order.
        const auto visit = [&](auto&& self, const wxTreeItemId& parent) -> void {
            wxTreeItemIdValue cookie;
            for (auto child = picker->m_treeDevice->GetFirstChild(parent, cookie); child.IsOk();
                 child = picker->m_treeDevice->GetNextChild(parent, cookie)) {
                items.push_back(child);
                self(self, child);
            }
        };
        visit(visit, picker->m_treeDevice->GetRootItem());
        // The items are gathered before any is clicked, so ticking cannot disturb the walk.
        for (const auto& item : items)
            if (picker->m_treeDevice->GetItemText(item) == "Lobby")
                picker->ClickTreeItem(item, true);
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        picker->OnOK(press);
        return picker->GetReturnCode();
    });
    // The box for the success message is queued ahead of the click, because picker, writing and
    // message all run inside it.
    ExpectMessageBox();
    Type(dialog->m_editNotice, "Lift out of order");
    Click(dialog.get(), CSetupNoticeDlg::IDC_APPLY_TO_OTHERS);
    ASSERT_FALSE(MessageTexts().empty());
    EXPECT_EQ(MessageTexts().back(), "Writing success");
    EXPECT_EQ(Shown(kTarvo), "Lift out of order\n");
    EXPECT_EQ(Shown(kVimra), "Canteen closed\n") << "another model is not offered";

    // Pairs a reader's model with the filter the picker opens with; the 8 for a Tarvo is the value
    // checked in the picker above.
    const struct {
        uint32_t model;
        int kind;
    } kinds[] = {{MODEL_TARVO, 8}, {MODEL_ULVAN, 9}, {MODEL_LUNET, 10}, {MODEL_VIMRA, 15}, {MODEL_KAVIO, 4}};
    for (const auto& k : kinds)
        EXPECT_EQ(CSetupNoticeDlg::FilterKindOfModel(k.model), k.kind) << k.model;
}

} // namespace
