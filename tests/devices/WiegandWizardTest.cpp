// The Wiegand format wizard, driven page by page as an operator does: the
// type page, the format and parity grids and the alternative values.

#include <cstring>
#include <functional>

#include <gtest/gtest.h>
#include <wx/spinbutt.h>
#include <wx/tglbtn.h>

#include "devices/WiegandGridPages.h"
#include "devices/WiegandWizard.h"
#include "tests/devices/DeviceDialogTesting.h"

using namespace ostrel::test;

namespace {

using Drive = std::function<void(CPSWiegandWizard&)>;

void Press(CPSWiegandWizard& wizard, int id)
{
    Click(&wizard, id);
}
void Next(CPSWiegandWizard& wizard)
{
    Press(wizard, wxID_FORWARD);
}
void Back(CPSWiegandWizard& wizard)
{
    Press(wizard, wxID_BACKWARD);
}
// A failed ASSERT_TRUE leaves this helper, not the test, so after a disabled tool the caller still
// goes on to its next step. Tool 0 marks user ID bits (I), tool 1 the C bits and tool 2 the E
// parity bits.
void Tool(CPSWiegandFormat& page, int tool)
{
    wxToggleButton* button = page.m_tools[tool];
    ASSERT_TRUE(button->IsEnabled()) << "tool " << tool;
    button->SetValue(true);
    // SetValue changes the button without sending an event, so the toggle event is built and sent
    // by hand; otherwise the page would not learn of the new tool.
    wxCommandEvent event(wxEVT_TOGGLEBUTTON, button->GetId());
    event.SetEventObject(button);
    event.SetInt(1);
    button->ProcessWindowEvent(event);
}
void ClickBits(CPSWiegandFormat& page, int tool, std::initializer_list<int> bits)
{
    Tool(page, tool);
    for (int bit : bits)
        page.m_cells[bit]->OnBnClicked();
}
void Spin(CPSWiegandAltValue& page, int position)
{
    // SetValue moves the spin button silently, so the page hears of the new position through the
    // event below. The position is the field number counted from 0: 1 shows the second field.
    page.m_spinField->SetValue(position);
    wxSpinEvent event(wxEVT_SPIN, page.m_spinField->GetId());
    event.SetEventObject(page.m_spinField);
    event.SetPosition(position);
    page.m_spinField->ProcessWindowEvent(event);
}
// The label a cell draws.
std::string CellLabelOf(const CWiegandCell* cell)
{
    return ostrel::wiegand::CellLabel(cell->m_nBitType, cell->m_nParityNumber);
}
std::string Labels(const CPSWiegandFormat& page, int count)
{
    std::string text;
    // An unassigned bit has an empty label and is written as a dash, so the place in the text
    // still tells the bit number: I, nothing, C reads "I - C".
    for (int bit = 0; bit < count; ++bit) {
        const std::string label = CellLabelOf(page.m_cells[bit]);
        text += (bit ? " " : "") + (label.empty() ? std::string("-") : label);
    }
    return text;
}

class WiegandWizard : public UiTest {
protected:
    // Answer of the latest DoModal, kept here because Run returns the record. A test that calls
    // Run twice must check it between the calls.
    int result = 0;

    // Runs the wizard over a copy of `record`; Finish answers ID_WIZFINISH.
    WiegandFormat Run(const WiegandFormat& record, const Drive& drive)
    {
        CPSWiegandWizard wizard(nullptr);
        wizard.LoadWiegandFormat(&record);
        // The callback has to be registered before DoModal, which does not return until the dialog
        // ends, so the whole drive runs inside that call. A drive that stops before Finish leaves
        // the return code at something other than wxID_OK and ends as a cancel.
        ExpectModal([&](wxDialog* dialog) {
            auto* shown = static_cast<CPSWiegandWizard*>(dialog);
            drive(*shown);
            return shown->GetReturnCode() == wxID_OK ? wxID_OK : wxID_CANCEL;
        });
        result = wizard.DoModal();
        // Copied out by value, since the wizard and its record are gone once Run returns.
        return *wizard.GetWiegandFormat();
    }
};

TEST_F(WiegandWizard, StandardRecordShowsItsFixedLayoutAndKeepsOnlyTheFacilityCode)
{
    WiegandFormat record{};
    record.nPulseWidth = 40;
    record.nPulseInterval = 10000;
    record.nFormatType = WIEGAND_FORMAT_26BIT;
    record.nTotalBits = 26;
    record.aAltValue[0] = 37;
    const WiegandFormat out = Run(record, [](CPSWiegandWizard& w) {
        EXPECT_TRUE(w.m_pageType->m_radios[0]->GetValue());
        EXPECT_EQ(w.GetTitle(), "Wiegand Configuration ");
        Next(w);
        CPSWiegandFormat& format = *w.m_pageFormat;
        ASSERT_EQ(w.GetCurrentPage(), &format);
        EXPECT_EQ(w.GetTitle(), "Wiegand Configuration - Format");
        // One E, 8 unmarked facility code bits, 16 user ID bits and one O make 1 + 8 + 16 + 1 =
        // 26. The record has no field list, so this layout comes from the type alone.
        EXPECT_EQ(Labels(format, 26), "E - - - - - - - - I I I I I I I I I I I I I I I I O");
        EXPECT_FALSE(format.m_cells[26]->IsEnabled());
        EXPECT_EQ(format.m_editIdBits->GetValue(), "16");
        EXPECT_EQ(format.m_editTotalBits->GetValue(), "26");
        for (wxWindow* control : std::initializer_list<wxWindow*>{format.m_btnApply, format.m_btnResetParity,
                                                                  format.m_editTotalBits, format.m_tools[0],
                                                                  format.m_tools[2], format.m_tools[4]})
            EXPECT_FALSE(control->IsEnabled());
        // Calling the handler directly gets past the disabled state of the cell, so this checks
        // that the click itself changes nothing in the fixed layout.
        format.m_cells[3]->OnBnClicked();
        EXPECT_EQ(CellLabelOf(format.m_cells[3]), "");

        Next(w);
        CPSWiegandParity& parity = *w.m_pageParity;
        EXPECT_EQ(parity.m_editTitle->GetValue(), "Parity: 1/2");
        EXPECT_TRUE(parity.m_cells[12]->m_bCovered);
        EXPECT_FALSE(parity.m_btnInitialize->IsEnabled());
        // Bit 20 is covered by the second parity bit, as the step to 2/2 shows. Clicking it under
        // the first one must leave the fixed coverage alone.
        parity.m_cells[20]->OnBnClicked();
        EXPECT_FALSE(parity.m_cells[20]->m_bCovered);
        Click(&parity, CPSWiegandParity::IDC_NEXT);
        EXPECT_EQ(parity.m_editTitle->GetValue(), "Parity: 2/2");
        EXPECT_TRUE(parity.m_cells[20]->m_bCovered);

        Next(w);
        CPSWiegandAltValue& alt = *w.m_pageAltValue;
        EXPECT_TRUE(alt.m_checkFCCode->GetValue());
        EXPECT_EQ(alt.m_editFacility->GetValue(), "37");
        EXPECT_FALSE(alt.m_spinField->IsEnabled());
        EXPECT_FALSE(alt.m_checkAltValue->IsEnabled());
        Type(alt.m_editFacility, "42");
        // The typed code reaches the record at once, before Finish. Clearing the check box
        // afterwards therefore has to replace 42 by the 0 expected at the end.
        EXPECT_EQ(w.GetWiegandFormat()->aAltValue[0], 42u);
        Check(alt.m_checkFCCode, false);
        EXPECT_FALSE(alt.m_editFacility->IsEnabled());
        Next(w); // Finish
    });
    EXPECT_EQ(result, ID_WIZFINISH);
    EXPECT_EQ(out.nFormatType, WIEGAND_FORMAT_26BIT);
    EXPECT_EQ(out.nTotalBits, 26u);
    EXPECT_EQ(out.aAltValue[0], 0u) << "FC Code cleared";
    EXPECT_EQ(out.nPulseWidth, 40);
    EXPECT_EQ(out.nFieldCount, 0u);
}

TEST_F(WiegandWizard, ANewTypeClearsTheFormatButNotThePulseSettingsAndTheSameTypeClearsNothing)
{
    WiegandFormat record{};
    record.nPulseWidth = 60;
    record.nPulseInterval = 2000;
    record.bUseFailCode = 1;
    record.nFailCode = 1;
    record.nFormatType = WIEGAND_FORMAT_CUSTOM;
    record.nTotalBits = 34;
    record.nFieldCount = 3;
    record.aField[0] = {0, 34};
    record.nIdFieldMask = 1;
    record.nParityCount = 1;
    record.aAltValue[0] = 9;
    record.aAltValue[11] = 5;
    const WiegandFormat out = Run(record, [&](CPSWiegandWizard& w) {
        CPSWiegandType& type = *w.m_pageType;
        Pick(type.m_radios[1]);
        Next(w);
        const WiegandFormat& now = *w.GetWiegandFormat();
        EXPECT_EQ(now.nFormatType, WIEGAND_FORMAT_PASS_THROUGH);
        EXPECT_EQ(std::memcmp(&now, &record, 8), 0) << "pulse settings and fail code";
        EXPECT_EQ(now.nTotalBits, 34u);
        // The first 8 bytes were compared above, and the type and bit count lie in the next 8.
        // From byte 16 on the record has to be zero, which covers the old field, masks, parity
        // count and alternative values.
        for (size_t i = 16; i < sizeof now; ++i)
            ASSERT_EQ(reinterpret_cast<const uint8_t*>(&now)[i], 0) << "byte " << i;

        // Pass-through: user ID bits 0-3 and 8-11 of a 16-bit frame.
        CPSWiegandFormat& format = *w.m_pageFormat;
        EXPECT_FALSE(format.m_tools[1]->IsEnabled());
        EXPECT_FALSE(format.m_btnResetParity->IsEnabled());
        Type(format.m_editTotalBits, "16");
        Click(&format, CPSWiegandFormat::IDC_APPLY);
        ClickBits(format, 0, {0, 1, 2, 3, 8, 9, 10, 11});
        Next(w);
        EXPECT_EQ(w.m_pageParity->m_editTitle->GetValue(), "No parity bits in Pass Through format");
        EXPECT_FALSE(w.m_pageParity->m_cells[0]->IsEnabled());
        EXPECT_FALSE(w.m_pageParity->m_btnNext->IsEnabled());
        Back(w);
        EXPECT_EQ(Labels(format, 12), "I I I I - - - - I I I I") << "the grid edits were kept";
        // This goes from the format page back to the type page, then forward through format and
        // parity to the alternative values. Had the unchanged type cleared the record, the 16 bits
        // and two runs checked after the drive would be gone.
        Back(w);
        Next(w); // the same type again
        Next(w);
        Next(w);
        EXPECT_EQ(w.GetCurrentPage(), w.m_pageAltValue);
        EXPECT_FALSE(w.m_pageAltValue->m_checkFCCode->IsEnabled());
        EXPECT_FALSE(w.m_pageAltValue->m_checkAltValue->IsEnabled());
        Next(w);
    });
    EXPECT_EQ(result, ID_WIZFINISH);
    EXPECT_EQ(out.nTotalBits, 16u);
    // Unmarked bits make no field in pass-through: bits 0-3 and 8-11 give two runs, while the gap
    // 4-7 and the tail 12-15 are left out.
    EXPECT_EQ(out.nFieldCount, 2u);
    EXPECT_EQ(GetWiegandRun(out, 0).nStartBit, 0u);
    EXPECT_EQ(GetWiegandRun(out, 1).nStartBit, 8u);
    EXPECT_EQ(GetWiegandRun(out, 1).nBitCount, 4u);
    EXPECT_EQ(out.nPulseInterval, 2000);

    // Cancel after editing: the wizard answers no Finish and the caller keeps its record.
    const WiegandFormat kept = record;
    // The drive stops on the format page, so Run closes the wizard as cancelled. A new type has
    // been picked by then, but in the wizard's own copy.
    Run(record, [](CPSWiegandWizard& w) {
        Pick(w.m_pageType->m_radios[0]);
        Next(w);
    });
    EXPECT_NE(result, ID_WIZFINISH);
    EXPECT_EQ(std::memcmp(&kept, &record, sizeof record), 0);
}

TEST_F(WiegandWizard, RecordWithoutATypeOpensWithNoneChosenAndTheGridsChangeNothing)
{
    WiegandFormat record{};
    record.nTotalBits = 12;
    record.nFieldCount = 2;
    record.aAltValue[1] = 3;
    Run(record, [&](CPSWiegandWizard& w) {
        for (wxRadioButton* radio : w.m_pageType->m_radios)
            EXPECT_FALSE(radio->GetValue());
        Next(w);
        CPSWiegandFormat& format = *w.m_pageFormat;
        EXPECT_EQ(w.GetCurrentPage(), &format);
        EXPECT_FALSE(format.m_cells[0]->IsEnabled());
        EXPECT_FALSE(format.m_btnApply->IsEnabled());
        EXPECT_EQ(std::memcmp(w.GetWiegandFormat(), &record, sizeof record), 0);
        ExpectMessageBox();
        Next(w);
        // The upper limit follows the grid, which has no usable bits without a type, so it reads 0
        // even though the record says 12. The refusal keeps the wizard on this page.
        EXPECT_EQ(MessageTexts().back(), "Please set an user ID Bits between 1 and 0");
        EXPECT_EQ(w.GetCurrentPage(), &format);
    });
    EXPECT_NE(result, ID_WIZFINISH);
}

TEST_F(WiegandWizard, CustomFrameIsLaidOutBitByBitWithParityCoverageAndFixedValues)
{
    const WiegandFormat out = Run(WiegandFormat{}, [](CPSWiegandWizard& w) {
        Pick(w.m_pageType->m_radios[2]);
        Next(w);
        CPSWiegandFormat& format = *w.m_pageFormat;
        Type(format.m_editTotalBits, "5");
        Click(&format, CPSWiegandFormat::IDC_APPLY);
        EXPECT_TRUE(format.m_cells[4]->IsEnabled());
        EXPECT_FALSE(format.m_cells[5]->IsEnabled());

        ExpectMessageBox();
        Next(w);
        EXPECT_EQ(MessageTexts().back(), "Please set an user ID Bits between 1 and 5");
        ClickBits(format, 0, {0, 1});
        ClickBits(format, 1, {2, 3});
        ClickBits(format, 2, {4});
        EXPECT_EQ(Labels(format, 5), "I I C C E1");
        EXPECT_EQ(format.m_editIdBits->GetValue(), "2");
        Next(w);

        CPSWiegandParity& parity = *w.m_pageParity;
        EXPECT_EQ(parity.m_editTitle->GetValue(), "Choose bits for calculating parity 1/1");
        // The parity bit's own cell is drawn as covered but is disabled, and it stays out of the
        // stored mask: bit 4 would add 0x10 to the 0x0D checked at the end.
        EXPECT_TRUE(parity.m_cells[4]->m_bCovered);
        EXPECT_FALSE(parity.m_cells[4]->IsEnabled());
        EXPECT_EQ(CellLabelOf(parity.m_cells[4]), "E1");
        for (int bit : {0, 1, 2, 3})
            parity.m_cells[bit]->OnBnClicked();
        parity.m_cells[1]->OnBnClicked(); // and off again
        Next(w);

        CPSWiegandAltValue& alt = *w.m_pageAltValue;
        EXPECT_FALSE(alt.m_checkFCCode->IsEnabled());
        EXPECT_EQ(alt.m_editDescription->GetValue(), "ID: Bit 0 to Bit 1");
        EXPECT_FALSE(alt.m_checkAltValue->IsEnabled());
        Spin(alt, 1);
        EXPECT_EQ(alt.m_editField->GetValue(), "1");
        EXPECT_EQ(alt.m_editDescription->GetValue(), "Non ID: Bit 2 to Bit 3");
        ASSERT_TRUE(alt.m_checkAltValue->IsEnabled());
        Check(alt.m_checkAltValue, true);
        Type(alt.m_editAltValue, "3");
        // This is 2 to the power of 32, one more than an unsigned 32-bit value can hold, so
        // leaving the page must be refused. The 4294967295 typed later is the largest accepted
        // value.
        Type(alt.m_editAltValue, "4294967296");
        ExpectMessageBox();
        Next(w);
        EXPECT_EQ(MessageTexts().back(), "Enter an integer between 0 and 4294967295.");
        EXPECT_EQ(w.GetCurrentPage(), &alt);
        Type(alt.m_editAltValue, "4294967295");
        Next(w);
    });
    EXPECT_EQ(result, ID_WIZFINISH);
    EXPECT_EQ(out.nFormatType, WIEGAND_FORMAT_CUSTOM);
    EXPECT_EQ(out.nTotalBits, 5u);
    EXPECT_EQ(out.nFieldCount, 2u);
    EXPECT_EQ(out.aField[1].nStartBit, 2u);
    // Bit 0 marks field 0 as user ID. Bit 17 is 16 + 1 and marks field 1 as C bits, which use the
    // upper half of the mask.
    EXPECT_EQ(out.nIdFieldMask, 1u | (1u << 17));
    EXPECT_EQ(out.nParityCount, 1u);
    EXPECT_EQ(out.aParity[0].nPosition, 4u);
    // The values 1 + 4 + 8 give 0x0D; bit 1 would add 2, but its second click took it out again.
    EXPECT_EQ(out.aParity[0].bMask[0], 0x0D) << "bits 0, 2 and 3";
    EXPECT_EQ(out.aAltValue[1], 4294967295u);
    EXPECT_EQ(out.aAltValue[0], 0u);
}

TEST_F(WiegandWizard, CustomFrameWithoutParityAndOneWithTooManyFields)
{
    WiegandFormat record{};
    record.nFormatType = WIEGAND_FORMAT_CUSTOM;
    record.nTotalBits = 26;
    Run(record, [](CPSWiegandWizard& w) {
        Next(w);
        CPSWiegandFormat& format = *w.m_pageFormat;
        Tool(format, 0);
        // Marking the 13 even bits leaves 13 single gaps between and after them. A custom format
        // counts unmarked runs as fields too, unlike pass-through, so 13 + 13 = 26 fields.
        for (int bit = 0; bit < 26; bit += 2)
            format.m_cells[bit]->OnBnClicked();
        ExpectMessageBox();
        Next(w);
        EXPECT_EQ(MessageTexts().back(),
                  "The format has 26 fields; a Wiegand format can hold at most 12.\n"
                  "Join neighbouring bits of one kind into fewer fields.");
        EXPECT_EQ(w.GetCurrentPage(), &format);

        Type(format.m_editTotalBits, "8");
        Click(&format, CPSWiegandFormat::IDC_APPLY);
        ClickBits(format, 0, {0, 1, 2, 3, 4, 5, 6, 7});
        Next(w);
        EXPECT_EQ(w.m_pageParity->m_editTitle->GetValue(), "There are no defined parity bit.");
    });
}

TEST_F(WiegandWizard, LunetSectionLosesAlternativeValuesFromTheFourthOn)
{
    WiegandConfig config{};
    config.nPulseWidth = 50;
    config.nPulseInterval = 1500;
    config.nWiegandMode = 2;
    config.bUseFailCode = 1;
    config.nFailCode = 1;
    config.nFormatType = WIEGAND_FORMAT_CUSTOM;
    config.nTotalBits = 6;
    // I A C B C D: one bit per field, the odd ones other fields.
    WiegandFormat layout{};
    layout.nFieldCount = 6;
    for (uint32_t i = 0; i < 6; ++i)
        layout.aField[i] = {i, 1};
    layout.nIdFieldMask = 1u | 1u << (2 + kWiegandCustomIdShift) | 1u << (4 + kWiegandCustomIdShift);
    // The block has the same layout as WiegandFormat from nFieldCount on, so the copy starts at
    // that member and runs on over the fields and the mask behind it. Reordering those members
    // would break this.
    std::memcpy(config.formatBlock, &layout.nFieldCount, sizeof config.formatBlock);
    for (int i = 0; i < 6; ++i)
        config.aAltValue[i] = 10 + i;

    CPSWiegandWizard wizard(nullptr);
    wizard.LoadWiegandConfig(&config);
    EXPECT_EQ(wizard.GetWiegandFormat()->aAltValue[3], 0u);
    ExpectModal([](wxDialog* dialog) {
        auto& w = *static_cast<CPSWiegandWizard*>(dialog);
        Next(w);
        Next(w);
        Next(w);
        CPSWiegandAltValue& alt = *w.m_pageAltValue;
        Spin(alt, 3);
        Check(alt.m_checkAltValue, true);
        Type(alt.m_editAltValue, "99");
        // Moving to another field must not lose the 99 just typed. Field 2 still shows the value
        // loaded from the section, 10 + 2 = 12.
        Spin(alt, 2);
        EXPECT_EQ(alt.m_editAltValue->GetValue(), "12");
        Next(w);
        return w.GetReturnCode() == wxID_OK ? wxID_OK : wxID_CANCEL;
    });
    ASSERT_EQ(wizard.DoModal(), ID_WIZFINISH);
    EXPECT_EQ(wizard.GetWiegandFormat()->aAltValue[3], 99u);
    // Storing leaves the section's fourth alternative value alone: the 99 stays behind in the
    // wizard's record and the section's 13 survives.
    wizard.StoreWiegandConfig(&config);
    EXPECT_EQ(config.aAltValue[1], 11u);
    EXPECT_EQ(config.aAltValue[2], 12u);
    EXPECT_EQ(config.aAltValue[3], 13u) << "the section keeps its own fourth value";
    EXPECT_EQ(config.nPulseWidth, 50);
    EXPECT_EQ(config.nPulseInterval, 1500);
    EXPECT_EQ(config.nWiegandMode, 2);
    EXPECT_EQ(config.bUseFailCode, 1);
    EXPECT_EQ(config.nFailCode, 1);
    EXPECT_EQ(config.nTotalBits, 6u);
}

} // namespace
