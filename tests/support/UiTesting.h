#pragma once

// Driving modal dialogs and message boxes from window tests.
//
// Every modal dialog shown while a test runs goes through one hook. A test
// queues what should answer each expected dialog; a dialog that nobody
// expected fails the test and is answered with wxID_CANCEL instead of being
// shown (a real modal loop would hang an unattended run).

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dialog.h>

class wxTextCtrl;

namespace ostrel::test {

struct ModalRecord {
    std::string className; // wx class name of the dialog
    std::string title;
    bool isMessageBox = false;
    std::string message;   // the text of a message box, empty for other dialogs
    long style = 0;        // a message box's buttons and icon (wxOK, wxICON_ERROR, ...)
    int result = 0;
};

// Answers the next modal dialog: the handler may drive the dialog (set its
// controls, call its handlers) and returns the result ShowModal gives.
void ExpectModal(std::function<int(wxDialog*)> handler);

// Answers the next message box with the given button id (wxID_OK, wxID_YES, ...).
void ExpectMessageBox(int answer = wxID_OK);

// Lets the next modal dialog run its own loop on the screen, for tests that
// drive it with real input under a window manager; the test must end it.
void ExpectRealModal();

// Answers every message box from now on with the given id until cleared
// (for code that shows many boxes whose texts the test reads afterwards).
void AnswerAllMessageBoxes(int answer);
// Answers every dialog, message boxes included, with the given id until
// cleared (for a walk over commands whose dialogs the test does not drive).
void AnswerAllDialogs(int answer);

// Every modal dialog seen since the last ClearModals(), in order.
const std::vector<ModalRecord>& Modals();
// Texts of the message boxes seen since the last ClearModals(), in order.
std::vector<std::string> MessageTexts();
// Drops the record and every pending expectation.
void ClearModals();
// How many queued expectations no dialog has used yet.
size_t PendingModals();

// Runs pending events (timers' callbacks, CallAfter) until `done` is true or
// `timeoutMs` passes. Returns `done()`.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs the events that are pending now.
void PumpPending();

// Selects the text of a field and types `text` into it one character at a
// time, as the keyboard does (each character sends the field's text event);
// returns what the field showed after each character.
std::vector<std::string> TypeInto(wxTextCtrl* field, const std::string& text);
// The focus leaves the window (its kill-focus event); then runs the events
// that posts.
void LeaveField(wxWindow* window);
// Enter pressed in a field made with wxTE_PROCESS_ENTER.
void PressEnterIn(wxTextCtrl* field);

// Dates written as the C locale writes them (month/day/year, the short form)
// while the object lives, whatever the machine's locale.
class ScopedCDates {
public:
    ScopedCDates();
    ~ScopedCDates();
    ScopedCDates(const ScopedCDates&) = delete;
    ScopedCDates& operator=(const ScopedCDates&) = delete;

private:
    std::string m_previous;
};

// Pictures for a person to look at: the folder OSTREL_SCREENSHOT_DIR names,
// empty when unset (tests then take none).
std::string ScreenshotFolder();
// Saves what the screen shows inside `window`'s frame, title bar and border
// included where a window manager draws them, as <folder>/<name>; first lets
// the window paint, unless `settle` is false (a caller inside an event handler).
void SaveScreenshot(wxWindow* window, const std::string& name, bool settle = true);
// The same for a window that is not on the screen (a dialog driven without
// its modal loop): shown for the picture, hidden again; nothing without a folder.
void SaveHiddenWindowScreenshot(wxWindow* window, const std::string& name);

// Fixture for window tests: starts each test with no record and no
// expectation, and fails a test that left expectations unused.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace ostrel::test
