// The Mifare and iCLASS layout dialogs over the device library and simulated readers.

#include <cstring>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "app/records/ops/FleetOps.h"
#include "devices/SmartCardLayout.h"
#include "tests/devices/CardDialogTesting.h"

using namespace ostrel::test;

namespace {

// Checks how a card layout travels between the server's stored record, the controls of the two
// layout dialogs and the configuration held by a reader. A test may first put a record on the
// server, then opens a dialog with InitDialog, and may change controls and call SaveLayout or
// ApplyToDevices before it looks at what arrived. Layouts are compared as one line of text, so the
// dialog's view and a stored record can be held against the same literal. Failures are injected
// into library calls by name, and message box texts are collected for comparison.
MifareLayout Stored(int kind)
{
    MifareLayout layout{};
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. After
    // a failed read the caller goes on with whatever is in the layout, which starts out zeroed.
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectMifareLayout, kind, &layout), 0);
    return layout;
}

// The layout is taken by value so that callers can pass a braced literal and the library call
// still gets an address. ASSERT leaves only this helper, not the test that called it.
void Store(int kind, MifareLayout layout)
{
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateMifareLayout, kind, &layout), 0);
}

// What the dialog shows: CIS block / count / size / the four start blocks.
std::string Shown(const CCardLayoutDialog& dialog)
{
    // CIS, count and size each have a list and a plain edit box, of which the dialog shows one
    // depending on card kind and mode. Reading the visible one makes the text follow what an
    // operator would see.
    const wxString cis = dialog.m_comboCis->IsShown() ? dialog.m_comboCis->GetValue() : dialog.m_editCis->GetValue();
    const wxString count = dialog.m_comboTemplateCount->IsShown() ? dialog.m_comboTemplateCount->GetValue()
                                                                  : dialog.m_editTemplateCount->GetValue();
    const wxString size = dialog.m_comboTemplateSize->IsShown() ? dialog.m_comboTemplateSize->GetValue()
                                                                : dialog.m_editTemplateSize->GetValue();
    wxString text = cis + " / " + count + " / " + size + " /";
    for (wxTextCtrl* edit : dialog.m_editStartBlock)
        text += " " + edit->GetValue();
    return text.ToStdString();
}

// Same format as Shown, so both can be compared with one literal. A change to the separators has
// to be made in both.
std::string Text(const MifareLayout& layout)
{
    return std::to_string(layout.nCisBlock) + " / " + std::to_string(layout.nTemplateCount) + " / " +
           std::to_string(layout.nTemplateSize) + " / " + std::to_string(layout.nStartBlock[0]) + " " +
           std::to_string(layout.nStartBlock[1]) + " " + std::to_string(layout.nStartBlock[2]) + " " +
           std::to_string(layout.nStartBlock[3]);
}

TEST_F(CardDialogs, EmptyServerStoresAndShowsTheDefaultsOfEachCardKind)
{
    // Nothing is stored beforehand, so InitDialog itself must put the default record on the
    // server. That is why Stored already finds it without any save.
    CSmartCardLayout mifare;
    mifare.InitDialog();
    EXPECT_EQ(Shown(mifare), "4 / 2 / 334 / 8 36 0 0");
    EXPECT_EQ(Text(Stored(CARD_LAYOUT_MIFARE)), "4 / 2 / 334 / 8 36 0 0");
    EXPECT_EQ(mifare.m_comboCis->GetCount(), 4u);
    EXPECT_FALSE(mifare.m_editCis->IsShown());

    CiClassCardLayout iclass;
    iclass.InitDialog();
    EXPECT_EQ(Shown(iclass), "13 / 2 / 382 / 19 67 0 0");
    EXPECT_EQ(Text(Stored(CARD_LAYOUT_ICLASS)), "13 / 2 / 382 / 19 67 0 0");
    EXPECT_FALSE(iclass.m_comboCis->IsShown());
    EXPECT_TRUE(iclass.m_editCis->IsShown());
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(CardDialogs, StoredValuesOutsideTheListsShowAsTheDialogsRulesSay)
{
    // CIS 20 becomes a fifth list item; a size or count outside the lists
    // leaves those lists on their first choice.
    Store(CARD_LAYOUT_MIFARE, {20, 7, 320, {24, 52, 0, 0}});
    // For iCLASS the count 3 is shown as stored, while size 400 is not in the list and leaves 382
    // selected. The start block -1 appears unchanged, unlike in device mode, where negative ones
    // are shown as 0.
    Store(CARD_LAYOUT_ICLASS, {9, 3, 400, {-1, 30, 0, 0}});
    CSmartCardLayout mifare;
    mifare.InitDialog();
    EXPECT_EQ(Shown(mifare), "20 / 2 / 286 / 24 52 0 0");
    EXPECT_EQ(mifare.m_comboCis->GetCount(), 5u);
    EXPECT_EQ(mifare.m_comboCis->GetSelection(), 4);
    CiClassCardLayout iclass;
    iclass.InitDialog();
    EXPECT_EQ(Shown(iclass), "9 / 3 / 382 / -1 30 0 0");
}

TEST_F(CardDialogs, ServerThatCannotBeReadIsReportedAndTheDialogGoesOn)
{
    // The count of 2 covers one read by each dialog. The reads made by Stored at the end come
    // third and fourth, so they reach the server again.
    ostrel::sim::FailNext("SelectMifareLayout", -502, 2);
    CSmartCardLayout mifare;
    mifare.InitDialog();
    EXPECT_EQ(Shown(mifare), "0 / 0 / 286 / 0 0 0 0");
    CiClassCardLayout iclass;
    iclass.InitDialog();
    EXPECT_EQ(Shown(iclass), "13 / 2 / 382 / 19 67 0 0");
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Fail to receive data from server",
                                                         "Fail to receive data from server"}));
    // Nothing was stored by either.
    EXPECT_EQ(Stored(CARD_LAYOUT_MIFARE).nCisBlock, 0);
    EXPECT_EQ(Stored(CARD_LAYOUT_ICLASS).nCisBlock, 0);
}

TEST_F(CardDialogs, SaveStoresWhatTheControlsHoldAndRefusesWhatCannotBeStored)
{
    Store(CARD_LAYOUT_MIFARE, {4, 2, 334, {8, 36, 0, 0}});
    CSmartCardLayout dialog;
    dialog.InitDialog();
    dialog.m_comboCis->SetValue("12"); // typed: the edit handler keeps the value
    // List positions, not values: position 3 is a count of 3, and position 8 is a size of 382.
    dialog.m_comboTemplateCount->SetSelection(3);
    dialog.m_comboTemplateSize->SetSelection(8);
    dialog.m_editStartBlock[0]->SetValue("16");
    dialog.m_editStartBlock[1]->SetValue("48");
    dialog.m_editStartBlock[2]->SetValue("80");
    dialog.SaveLayout();
    // The layout just fits: 382 bytes need 24 blocks of 16 bytes, which is 8 sectors of three data
    // blocks, or 32 blocks with the trailers. Templates at 16, 48 and 80 therefore follow each
    // other without a gap.
    EXPECT_EQ(Text(Stored(CARD_LAYOUT_MIFARE)), "12 / 3 / 382 / 16 48 80 0");

    // A start block that is no integer, a header across a trailer, a server
    // that does not store: each says so and the stored layout stays.
    dialog.m_editStartBlock[3]->SetValue("12x");
    dialog.SaveLayout();
    dialog.m_editStartBlock[3]->SetValue("0");
    dialog.m_comboCis->SetValue("5");
    dialog.SaveLayout();
    dialog.m_comboCis->SetSelection(1);
    wxCommandEvent chosen;
    // Selecting a list item from code sends no event in wxWidgets, so the handler is called by
    // hand to make the dialog take over block 8.
    dialog.OnCisSelChange(chosen);
    ostrel::sim::FailNext("UpdateMifareLayout", -502);
    dialog.SaveLayout();
    const auto texts = MessageTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Please enter an integer.");
    EXPECT_NE(texts[1].find("cannot start at block 5"), std::string::npos) << texts[1];
    EXPECT_EQ(texts[2], "Fail to save data to server");
    EXPECT_EQ(Text(Stored(CARD_LAYOUT_MIFARE)), "12 / 3 / 382 / 16 48 80 0");

    // The same save without the injected failure goes through, which shows that the refused
    // attempts left the operator's input in the controls.
    dialog.SaveLayout();
    EXPECT_EQ(Text(Stored(CARD_LAYOUT_MIFARE)), "8 / 3 / 382 / 16 48 80 0");
}

TEST_F(CardDialogs, SaveAndApplyRefuseTemplatesOnTheHeaderOnEachOtherOrOnATrailer)
{
    // The stored default: header 4-6; 334-byte templates take 21 blocks (7 sectors).
    CSmartCardLayout dialog;
    dialog.InitDialog();
    struct Case {
        const char* starts[2];
        const char* says; // empty: stored
    };
    // Template 1 at block 8 covers 7 sectors of 4 blocks, with its last data block at 34 and the
    // trailer at 35. So 33 overlaps it, 36 is the first free start, and 39 is free but is the
    // trailer of its sector. The accepted case stays last, because each refused one expects the
    // default record to be still stored.
    const Case cases[] = {
        {{"5", "36"}, "Template 1 cannot start at block 5: its blocks would overwrite the card header (blocks 4 to 6)."},
        {{"8", "33"}, "Template 2 cannot start at block 33: its blocks would overwrite those of template 1."},
        {{"8", "39"}, "Template 2 cannot start at block 39: that block is a sector trailer, which holds the "
                      "sector's keys."},
        {{"0", "36"}, "Template 1 cannot start at block 0: a template's blocks lie between block 1 and block 255."},
        {{"36", "8"}, ""}, // neighbours in either order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.starts[0]) + " " + c.starts[1]);
        ClearModals();
        AnswerAllMessageBoxes(wxID_OK);
        for (int i = 0; i < 2; ++i)
            dialog.m_editStartBlock[i]->SetValue(c.starts[i]);
        dialog.SaveLayout();
        // Only the accepted layout gets as far as the picker, so only then is one expected. It is
        // cancelled, which adds no message.
        if (!*c.says)
            ExpectDevicePicker(DEVICE_FILTER_MIFARE, {}, wxID_CANCEL);
        dialog.ApplyToDevices(); // a refusal stops before the picker
        if (*c.says) {
            // Two equal texts, one from SaveLayout and one from ApplyToDevices: both apply the
            // same check.
            EXPECT_EQ(MessageTexts(), (std::vector<std::string>{c.says, c.says}));
            EXPECT_EQ(Text(Stored(CARD_LAYOUT_MIFARE)), "4 / 2 / 334 / 8 36 0 0");
        } else {
            EXPECT_TRUE(MessageTexts().empty());
            EXPECT_EQ(Text(Stored(CARD_LAYOUT_MIFARE)), "4 / 2 / 334 / 36 8 0 0");
        }
    }
}

TEST_F(CardDialogs, DefaultShowsTheDefaultsAndStoresNothing)
{
    Store(CARD_LAYOUT_ICLASS, {21, 1, 254, {30, 0, 0, 0}});
    CiClassCardLayout dialog;
    dialog.InitDialog();
    EXPECT_EQ(Shown(dialog), "21 / 1 / 254 / 30 0 0 0");
    dialog.SetDefaultLayout();
    EXPECT_EQ(Shown(dialog), "13 / 2 / 382 / 19 67 0 0");
    EXPECT_EQ(Text(Stored(CARD_LAYOUT_ICLASS)), "21 / 1 / 254 / 30 0 0 0");
}

TEST_F(CardDialogs, DeviceModeOnlyShowsTheReadersConfiguration)
{
    MifareConfig config{};
    config.layout = {8, 3, 302, {12, -1, 40, -7}};
    CSmartCardLayout dialog;
    // Set before InitDialog, which then shows this configuration instead of asking the server.
    dialog.m_pDeviceConfig = &config;
    dialog.InitDialog();
    EXPECT_EQ(Shown(dialog), "8 / 3 / 302 / 12 0 40 0"); // negative start blocks are not shown
    EXPECT_FALSE(dialog.m_comboCis->IsShown());
    EXPECT_FALSE(dialog.m_comboTemplateCount->IsShown());
    EXPECT_FALSE(dialog.m_btnSave->IsShown());
    EXPECT_FALSE(dialog.m_btnApply->IsShown());
    EXPECT_FALSE(dialog.m_btnDefault->IsShown());
    EXPECT_TRUE(dialog.m_btnClose->IsShown());
    EXPECT_FALSE(dialog.m_editStartBlock[0]->IsEditable());
    EXPECT_EQ(Stored(CARD_LAYOUT_MIFARE).nCisBlock, 0); // nothing read or stored
}

TEST_F(CardDialogs, LayoutGoesIntoEachChosenReadersConfigurationAndNothingElse)
{
    DeviceListItem* lobby = AddReader(0x02000021, MODEL_ORVEX, "ORVX-MF");
    DeviceListItem* dock = AddReader(0x02000022, MODEL_KAVIO, "KAV-RF"); // no smart cards
    DeviceListItem* hall = AddReader(0x02000023, MODEL_TARVO, "TRV-N");
    MifareConfig before{};
    // A recognisable fill in every byte, so that the comparison below notices any byte outside the
    // layout that the dialog changes.
    std::memset(&before, 0x3C, sizeof(before));
    ASSERT_EQ(OSTREL_CALL(Fleet, SetMifareConfigToDevice, lobby, &before), 0);
    // Tied to the hall reader's id; otherwise the write to the lobby reader, which should succeed,
    // could use up the single failure.
    ostrel::sim::FailNext("SetMifareConfigToDevice", -402, 1, hall->nDeviceID);

    CSmartCardLayout dialog;
    dialog.InitDialog();
    dialog.m_comboTemplateSize->SetSelection(0);
    dialog.m_editStartBlock[1]->SetValue("40");
    ExpectDevicePicker(DEVICE_FILTER_MIFARE, {lobby, dock, hall});
    dialog.ApplyToDevices();

    MifareConfig after{};
    ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, lobby, &after), 0);
    EXPECT_EQ(Text(after.layout), "4 / 2 / 254 / 8 40 0 0");
    EXPECT_EQ(std::memcmp(&after, &before, 40), 0); // the library's own bytes go back as read
    // The seven layout numbers take bytes 40 to 67, so the comparison resumes at 68 and covers the
    // 60 bytes behind them.
    EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(&after) + 68, reinterpret_cast<uint8_t*>(&before) + 68, 60), 0);
    // The messages show the low part of the id: 0x02000022 is reported as 34 and 0x02000023 as 35.
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Fail to write parameters to Device[ID:34]",
                                                         "Fail to write parameters to Device[ID:35]"}));
    // Every reader is back under normal control; the stored layout is the default one still.
    for (DeviceListItem* device : {lobby, dock, hall})
        EXPECT_EQ(ostrel::sim::GetControl(device->nDeviceID), 1);
    EXPECT_EQ(Text(Stored(CARD_LAYOUT_MIFARE)), "4 / 2 / 334 / 8 36 0 0");
}

TEST_F(CardDialogs, IClassLayoutGoesOnlyToIClassReaders)
{
    DeviceListItem* garage = AddReader(0x02000031, MODEL_ORVEX, "ORVX-I");
    DeviceListItem* lobby = AddReader(0x02000032, MODEL_ORVEX, "ORVX-MF");
    CiClassCardLayout dialog;
    dialog.InitDialog();
    // Block 6 is accepted here, although a three-block Mifare header at 6 would run across the
    // trailer at 7. The sector rules of the Mifare dialog do not hold for iCLASS.
    dialog.m_editCis->SetValue("6");
    ExpectDevicePicker(DEVICE_FILTER_ICLASS, {garage, lobby});
    dialog.ApplyToDevices();
    MifareConfig config{};
    ASSERT_EQ(OSTREL_CALL(Fleet, GetiClassConfigFromDevice, garage, &config), 0);
    EXPECT_EQ(Text(config.layout), "6 / 2 / 382 / 19 67 0 0");
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Fail to write parameters to Device[ID:50]"}));
}

TEST_F(CardDialogs, ApplyToDevicesWritesNothingWithoutAChoice)
{
    DeviceListItem* lobby = AddReader(0x02000061, MODEL_ORVEX, "ORVX-MF");
    CSmartCardLayout dialog;
    dialog.InitDialog();
    dialog.m_editStartBlock[0]->SetValue("72");
    ExpectDevicePicker(DEVICE_FILTER_MIFARE, {lobby}, wxID_CANCEL);
    dialog.ApplyToDevices();
    // This time the picker is confirmed with no reader chosen, which must end as quietly as the
    // cancel before it.
    ExpectDevicePicker(DEVICE_FILTER_MIFARE, {});
    dialog.ApplyToDevices();
    // A start block that is no integer stops before the picker.
    dialog.m_editStartBlock[0]->SetValue("x");
    dialog.ApplyToDevices();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Please enter an integer."});
    MifareConfig config{};
    ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, lobby, &config), 0);
    // The reader still has its own start block 8, not the 72 typed into the dialog.
    EXPECT_EQ(config.layout.nStartBlock[0], 8);
    EXPECT_EQ(ostrel::sim::CallCount("SetMifareConfigToDevice"), 0);
}

} // namespace
