/*
 * Opens real message boxes and checks their icon, buttons, title and width. ShowAndLook registers
 * a handler with ExpectModal and then opens the box; the handler measures the dialog, copies what
 * it finds into a Look and answers wxID_OK in place of a user. The handler has to be registered
 * before the box opens, and the tests judge the copied Look after the box has returned.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/settings.h>
#include <wx/statbmp.h>

#include "platform/ui/MessageBox.h"
#include "tests/support/UiTesting.h"

using namespace ostrel::test;

namespace {

// Walks the tree depth first, so controls nested in panels are found too; the window itself is not
// included. The pointers belong to their parents and last no longer than the dialog.
template <class Control>
std::vector<Control*> ChildrenOf(wxWindow* window)
{
    std::vector<Control*> found;
    for (wxWindow* child : window->GetChildren()) {
        if (auto* control = dynamic_cast<Control*>(child))
            found.push_back(control);
        for (Control* inner : ChildrenOf<Control>(child))
            found.push_back(inner);
    }
    return found;
}

// What a shown box looked like: its icon, its buttons and its width.
struct Look {
    wxBitmap icon;
    std::vector<std::string> buttons;
    // Stays true until some button turns out wider than it needs to be.
    bool naturalButtons = true;
    int width = 0;
};

Look ShowAndLook(const wxString& text, long style, const std::string& screenshot)
{
    Look look;
    // The lambda fills look by reference, so it must run inside the MessageBox call below, before
    // this function returns.
    ExpectModal([&](wxDialog* dialog) {
        dialog->Layout();
        for (wxStaticBitmap* bitmap : ChildrenOf<wxStaticBitmap>(dialog))
            look.icon = bitmap->GetBitmap();
        for (wxButton* button : ChildrenOf<wxButton>(dialog)) {
            look.buttons.push_back(button->GetLabel().ToStdString());
            // Two pixels of slack: with a best width of 85, 87 passes and 88 does not.
            if (button->GetSize().x > button->GetBestSize().x + 2)
                look.naturalButtons = false;
        }
        look.width = dialog->GetSize().x;
        if (!ScreenshotFolder().empty()) {
            dialog->Show();
            SaveScreenshot(dialog, screenshot);
            dialog->Hide();
        }
        return wxID_OK;
    });
    ostrel::ui::MessageBox(text, style);
    return look;
}

class MessageBoxes : public UiTest {};

TEST_F(MessageBoxes, ShowTheIconOfTheirKindAndButtonsOfTheirNaturalWidth)
{
    struct Case {
        long style;
        long iconShown; // the kind a box without one gets
        std::vector<std::string> buttons;
        const char* screenshot;
    };
    // The last two rows name no icon: a yes/no box is expected to get the question icon, a plain
    // OK box the warning.
    const Case cases[] = {
        {wxOK | wxICON_INFORMATION, wxICON_INFORMATION, {"OK"}, "box_information.png"},
        {wxOK | wxICON_EXCLAMATION, wxICON_WARNING, {"OK"}, "box_warning.png"},
        {wxOK | wxICON_ERROR, wxICON_ERROR, {"OK"}, "box_error.png"},
        {wxYES_NO, wxICON_QUESTION, {"Yes", "No"}, "box_question.png"},
        {wxOK, wxICON_WARNING, {"OK"}, "box_plain.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenshot);
        const Look look = ShowAndLook("Please enter Admin ID", c.style, c.screenshot);
        const wxBitmap expected = wxArtProvider::GetMessageBoxIcon(c.iconShown);
        ASSERT_TRUE(expected.IsOk()) << "the desktop's icon theme has no icon of this kind";
        ASSERT_TRUE(look.icon.IsOk()) << "no icon";
        EXPECT_EQ(look.icon.GetSize(), expected.GetSize());
        EXPECT_TRUE(look.icon.ConvertToImage().GetData() != nullptr);
        EXPECT_TRUE(look.naturalButtons);
        std::vector<std::string> labels;
        // Drops the mnemonic markers, so "&Yes" and "_Yes" both compare as "Yes".
        for (const std::string& label : look.buttons) {
            std::string plain;
            for (char ch : label)
                if (ch != '&' && ch != '_')
                    plain += ch;
            labels.push_back(plain);
        }
        // Both lists are sorted, so the order in which the buttons stand does not matter.
        std::sort(labels.begin(), labels.end());
        std::vector<std::string> wanted = c.buttons;
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(labels, wanted);
        const std::vector<ModalRecord>& seen = Modals();
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(seen.back().isMessageBox);
        EXPECT_EQ(seen.back().title, "VARNEK Ostrel V1.02");
    }
}

TEST_F(MessageBoxes, AreNeverNarrowerThanTheirTitleAndWrapALongText)
{
    wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
    // Measuring text takes a window, so a dialog that is not shown lends itself and is then
    // destroyed.
    wxWindow* any = new wxDialog(nullptr, wxID_ANY, "");
    int title = 0;
    any->GetTextExtent("VARNEK Ostrel V1.02", &title, nullptr, nullptr, nullptr, &bold);
    any->Destroy();

    const Look shortText = ShowAndLook("Saved.", wxOK | wxICON_INFORMATION, "box_short.png");
    // "Saved." is far shorter than the title, so this width can only come from making room for the
    // title.
    EXPECT_GT(shortText.width, title + 100);

    // About 1145 characters, too long for one line.
    wxString text = "The console cannot go on:";
    for (int i = 0; i < 40; ++i)
        text += " every word of this sentence";
    const Look longText = ShowAndLook(text, wxOK | wxICON_ERROR, "box_long.png");
    // On a display 1920 wide the box must stay below 1280.
    EXPECT_LT(longText.width, wxGetDisplaySize().x * 2 / 3);
}

} // namespace
