/*
 * Shows the photo that belongs to an event, in a panel that sits in its page or floats in a popup,
 * and in a separate window at the photo's own size. ShowRecordPhoto and ShowEntryPhoto take an
 * entry, fetch the event's own photo or the user's stored one, and write it to the single event
 * photo file. Finish then sets the texts, tells the owner page and asks for a repaint. Painting
 * takes no image from the loaders: it reads the file back through one shared cache, so the file
 * has to be written or deleted before the repaint. The owner page is told of floating, closing and
 * real-size changes through CMonitoringPhotoOwner.
 */
#include "monitoring/MonitoringPhoto.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <sys/stat.h>

#include "app/PalisarApp.h"
#include "app/core/ImageHeader.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/RosterOps.h"
#include "app/records/ops/VigilOps.h"
#include "monitoring/EventPhotoPath.h"
#include "platform/ui/Images.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"

namespace {

constexpr int kVimraModel = 10;
constexpr int IDS_FAIL_RECEIVE = 10772;
// COLORREF 0xFFC39B and 0xCF9365 (blue in the high byte).
const wxColour kPanelColour(0x9B, 0xC3, 0xFF);
const wxColour kFrameColour(0x65, 0x93, 0xCF);
const wxColour kRealStaticColour(0xE0, 0xE0, 0xE0);
// 172 x 129 is 4:3 and 97 x 129 is close to 3:4. The photo is stretched to the whole area whatever
// its own ratio, so PhotoRect's choice between the two keeps the distortion small.
const wxRect kPhotoArea(10, 10, 172, 129);
const wxRect kPortraitArea(38, 10, 97, 129);

// The event photo file, decoded once per change of the file (the panels and
// the real-size windows of both pages share it, as they share the file): a
// repaint only looks at the file's identity. A file beyond a photo's limits
// reads as no photo and is not decoded at all.
class EventPhotoCache {
public:
    // The photo as the file holds it now; an empty image for none.
    const wxImage& Get()
    {
        // The path is asked for and the file looked at on every call, so a photo replaced or
        // deleted between two repaints is noticed without anyone telling the cache.
        const std::string path = ostrel::monitoring::GetEventPhotoPath();
        struct stat st {};
        if (path.empty() || ::stat(path.c_str(), &st) != 0) {
            Forget();
            return m_image;
        }
        const Key key{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
        // m_bKnown is set even when the file gave no usable image, so a bad file is tried once and
        // not again on each repaint. The returned reference is to the cache's own image and
        // changes with a later Get.
        if (!m_bKnown || !(key == m_key)) {
            ostrel::monitoring::LoadBoundedPhotoFile(path, m_image);
            m_key = key;
            m_bKnown = true;
            ++m_nGeneration;
        }
        return m_image;
    }
    // Counts the photos decoded, so that what was made of one can be kept.
    uint64_t Generation() const { return m_nGeneration; }

private:
    // Size alone would miss a new photo of equal length; the inode and the nanosecond part of the
    // time also tell apart two files written within the same second.
    struct Key {
        dev_t dev;
        ino_t ino;
        off_t size;
        time_t seconds;
        long nanoseconds;
        bool operator==(const Key& other) const
        {
            return dev == other.dev && ino == other.ino && size == other.size && seconds == other.seconds &&
                   nanoseconds == other.nanoseconds;
        }
    };
    // Counts a generation only when there was something to forget. Repeated calls while the file
    // is missing leave the number alone, so bitmaps made from the cache are not taken for
    // outdated.
    void Forget()
    {
        if (m_bKnown || m_image.IsOk()) {
            m_image = wxImage();
            m_bKnown = false;
            ++m_nGeneration;
        }
    }
    Key m_key{};
    bool m_bKnown = false;
    wxImage m_image;
    uint64_t m_nGeneration = 0;
};

EventPhotoCache& EventPhoto()
{
    // Created at the first call, which is after start-up, and shared by all callers. It has no
    // lock, so it is for the GUI thread.
    static EventPhotoCache cache;
    return cache;
}

// Lets a press of the left button anywhere in `handle` drag the top-level
// window that `moved` names (none: no drag), as a press on a caption does.
void EnableDrag(wxWindow* handle, std::function<wxWindow*()> moved)
{
    // The handlers below each hold a copy of these pointers, so all of them work on the same
    // offset and target, which live as long as the bindings do.
    auto offset = std::make_shared<wxPoint>();
    auto target = std::make_shared<wxWindow*>(nullptr);
    handle->Bind(wxEVT_LEFT_DOWN, [=](wxMouseEvent& event) {
        *target = moved();
        // Capturing the mouse keeps the motion events coming when the pointer runs ahead of the
        // window. The HasCapture test avoids a second capture, which wxWidgets does not allow.
        if (*target && !handle->HasCapture()) {
            *offset = handle->ClientToScreen(event.GetPosition()) - (*target)->GetPosition();
            handle->CaptureMouse();
        }
        event.Skip();
    });
    handle->Bind(wxEVT_MOTION, [=](wxMouseEvent& event) {
        // The offset is kept in screen coordinates because the client ones shift with the window.
        // A press at (500, 300) on a window at (450, 280) stores (50, 20); moving the pointer to
        // (510, 300) puts the window at (460, 280).
        if (*target && handle->HasCapture() && event.LeftIsDown())
            (*target)->Move(handle->ClientToScreen(event.GetPosition()) - *offset);
        event.Skip();
    });
    handle->Bind(wxEVT_LEFT_UP, [=](wxMouseEvent& event) {
        if (handle->HasCapture())
            handle->ReleaseMouse();
        *target = nullptr;
        event.Skip();
    });
    // wxWidgets requires a window that captures the mouse to handle its loss. The capture is
    // already gone here, so only the target is dropped and nothing is released.
    handle->Bind(wxEVT_MOUSE_CAPTURE_LOST, [=](wxMouseCaptureLostEvent&) { *target = nullptr; });
}

} // namespace

// ---- The panel ----

CMonitoringPhoto::CMonitoringPhoto(wxWindow* pOwnerPage, CMonitoringPhotoOwner* pOwner)
    : wxPanel(pOwnerPage, wxID_ANY, wxDefaultPosition, wxSize(400, kDockedHeight), wxBORDER_NONE | wxTAB_TRAVERSAL),
      m_pOwnerPage(pOwnerPage), m_pOwner(pOwner)
{
    // The owner is a precondition: the methods below call it without testing for null.
    wxASSERT(pOwner);
    // Background erasing is left out, as wxAutoBufferedPaintDC needs, so OnPaint has to fill the
    // whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(kPanelColour);
    m_btnShowPopup = new wxToggleButton(this, IDC_BUTTON_SHOW_POPUP, "Show Popup", wxDefaultPosition, wxSize(95, 22));
    m_icoClose = new wxStaticBitmap(this, IDC_STATIC_CLOSE, wxArtProvider::GetBitmap(wxART_CLOSE, wxART_MENU, wxSize(14, 14)));
    m_icoClose->SetCursor(wxCursor(wxCURSOR_HAND));
    m_btnRealSize = new wxToggleButton(this, IDC_BUTTON_REAL_SIZE, "Real Size", wxDefaultPosition, wxSize(95, 22));
    // These arrays, m_stLabels, m_stTexts and the values in ShowTexts share one row order; a row
    // added or moved in one has to change in the others.
    const int labels[] = {IDC_LABEL_USER_ID, IDC_LABEL_NAME, IDC_LABEL_DATE, IDC_LABEL_DEVICE, IDC_LABEL_EVENT};
    const char* captions[] = {"User ID:", "Name:", "Date:", "Device:", "Event:"};
    const int texts[] = {IDC_TEXT_USER_ID, IDC_TEXT_USER_NAME, IDC_TEXT_DATE, IDC_TEXT_DEVICE, IDC_TEXT_EVENT};
    for (size_t row = 0; row < m_stLabels.size(); ++row) {
        m_stLabels[row] = new wxStaticText(this, labels[row], captions[row]);
        m_stTexts[row] = new wxStaticText(this, texts[row], wxEmptyString, wxDefaultPosition, wxSize(150, -1),
                                          wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    }
    m_stTALabel = new wxStaticText(this, IDC_LABEL_TA_EVENT, "TA Event:");
    m_stTAText = new wxStaticText(this, IDC_TEXT_TA_EVENT, wxEmptyString);
    m_stTALabel->Hide();
    m_stTAText->Hide();
    m_stMessage = new wxStaticText(this, IDC_TEXT_MESSAGE, wxEmptyString);
    m_stMessage->Hide();
    for (wxWindow* child : GetChildren())
        if (dynamic_cast<wxStaticText*>(child))
            child->SetBackgroundColour(kPanelColour);
    m_bmpNoPhoto = ostrel::ui::LoadEmbeddedBitmap("photo_empty.png");

    Bind(wxEVT_PAINT, &CMonitoringPhoto::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        if (m_bInitialized)
            LayoutControls();
        event.Skip();
    });
    // Docked, the function gives null and a press drags nothing; floating, the panel acts as the
    // caption of its popup, which has none.
    EnableDrag(this, [this]() -> wxWindow* { return m_bFloating ? m_pPopup : nullptr; });
    Bind(wxEVT_LEFT_DCLICK, &CMonitoringPhoto::OnLeftDClick, this);
    Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { OnShowPopup(); }, IDC_BUTTON_SHOW_POPUP);
    Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { OnRealSize(); }, IDC_BUTTON_REAL_SIZE);
    m_icoClose->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { OnCloseIcon(); });
    // The panel goes with its page, also while it floats outside it.
    m_pOwnerPage->Bind(wxEVT_DESTROY, &CMonitoringPhoto::OnOwnerDestroy, this);
    m_bInitialized = true;
    LayoutControls();
}

// Destroy events also travel up from the page's child windows, so only the one whose object is the
// page itself counts. When floating, the popup is the panel's parent and destroying it takes the
// panel along. m_bOwnerGone keeps the destructor from unbinding from a page that is going away.
void CMonitoringPhoto::OnOwnerDestroy(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == m_pOwnerPage) {
        m_bOwnerGone = true;
        if (m_pPopup && !m_pPopup->IsBeingDeleted())
            m_pPopup->Destroy();
    }
    event.Skip();
}

// Undoes the binding to the page, which would otherwise call into a deleted panel. A popup already
// being deleted is the one destroying this panel as its child, so it is not destroyed a second
// time.
CMonitoringPhoto::~CMonitoringPhoto()
{
    if (!m_bOwnerGone)
        m_pOwnerPage->Unbind(wxEVT_DESTROY, &CMonitoringPhoto::OnOwnerDestroy, this);
    if (m_pPopup && !m_pPopup->IsBeingDeleted()) {
        // Floating: the popup goes with the panel.
        wxFrame* popup = m_pPopup;
        m_pPopup = nullptr;
        popup->Destroy();
    }
}

// Places the buttons from the right edge and the rows from x 200, with the widest label setting
// where the texts begin. With a width of 800 and buttons of 95 x 22, Show Popup is at 680, Real
// Size at 580 and the band ends at y 27. The docked first row, at y 15, therefore ends at 575,
// while rows from y 27 on reach 790.
void CMonitoringPhoto::LayoutControls()
{
    const int width = GetClientSize().GetWidth();
    m_btnShowPopup->Move(width - 120, 5);
    m_btnRealSize->Move(width - 120 - m_btnRealSize->GetSize().GetWidth() - 5, 5);
    m_icoClose->Move(width - 20, 5);
    // Data texts in the buttons' band end before the buttons.
    const int bandBottom = 5 + m_btnShowPopup->GetSize().GetHeight();
    const int bandLeft = m_btnRealSize->GetPosition().x - 5;
    // Floating rows start at 30, below the buttons' band, so in the narrower popup they can use
    // the full width.
    const int top = m_bFloating ? 30 : 15;
    const int gap = m_bFloating ? 5 : 8;
    const int textGap = m_bFloating ? 5 : 10;
    int y = top;
    int labelWidth = 0;
    for (wxStaticText* label : m_stLabels)
        labelWidth = std::max(labelWidth, label->GetBestSize().GetWidth());
    for (size_t row = 0; row < m_stLabels.size(); ++row) {
        const int height = m_stLabels[row]->GetBestSize().GetHeight();
        m_stLabels[row]->SetSize(200, y, labelWidth, height);
        const int x = 200 + labelWidth + textGap;
        const int right = y < bandBottom ? bandLeft : width - 10;
        // The lower limit of 40 keeps the width positive when the panel is too narrow for the text
        // column.
        m_stTexts[row]->SetSize(x, y, std::max(40, right - x), height);
        y += height + gap;
    }
}

// Gives an empty rectangle when there is nothing to draw, which makes OnPaint show the
// placeholder. A photo counts when the entry has its own (flag 1), or when the profile is on and
// ShowTexts found a positive user ID. A 640 x 480 image gets the wide area; a 480 x 640 or a
// square one gets the portrait area.
wxRect CMonitoringPhoto::PhotoRect() const
{
    if (!(m_nImageFlag == 1 || (m_bProfile && m_nUserID > 0)))
        return wxRect();
    const wxImage& image = EventPhoto().Get();
    if (!image.IsOk())
        return wxRect();
    return image.GetHeight() < image.GetWidth() ? kPhotoArea : kPortraitArea;
}

void CMonitoringPhoto::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(kPanelColour));
    dc.Clear();
    // PhotoRect goes first because its look at the cache also brings the generation number up to
    // date for the comparison below.
    const wxRect area = PhotoRect();
    if (!area.IsEmpty()) {
        // Scaled once per photo, not on every paint.
        if (!m_bmpPhoto.IsOk() || m_nPhotoGeneration != EventPhoto().Generation() || m_bmpPhoto.GetSize() != area.GetSize()) {
            m_bmpPhoto = wxBitmap(EventPhoto().Get().Scale(area.width, area.height, wxIMAGE_QUALITY_HIGH));
            m_nPhotoGeneration = EventPhoto().Generation();
        }
        dc.DrawBitmap(m_bmpPhoto, area.GetTopLeft());
    } else if (m_bmpNoPhoto.IsOk()) {
        const wxImage empty = m_bmpNoPhoto.ConvertToImage().Scale(kPhotoArea.width, kPhotoArea.height + 1,
                                                                  wxIMAGE_QUALITY_HIGH);
        dc.DrawBitmap(wxBitmap(empty), kPhotoArea.GetTopLeft());
    }
    // The one-pixel frame around the panel.
    dc.SetPen(wxPen(kFrameColour));
    // Without the transparent brush the rectangle would be filled and cover what was just drawn.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxRect(GetClientSize()));
}

void CMonitoringPhoto::ShowTexts(const EventPhotoEntry& entry)
{
    m_stMessage->Hide();
    m_stMessage->SetLabel(wxEmptyString);
    const wxString values[] = {entry.strUserID, entry.strUserName, entry.strDate, entry.strDeviceName,
                               entry.strEventName};
    for (size_t row = 0; row < m_stLabels.size(); ++row) {
        m_stLabels[row]->Show();
        m_stTexts[row]->SetLabel(values[row]);
        m_stTexts[row]->Show();
    }
    m_stTAText->SetLabel(wxEmptyString);
    // Cleared first because ToLong leaves it alone for an ID such as "abc" or an empty one; the
    // previous user's number would otherwise still satisfy PhotoRect.
    m_nUserID = 0;
    entry.strUserID.ToLong(&m_nUserID);
}

// Deleting the file is what empties the picture: flag and user ID may still ask for a photo, but
// the cache then finds none and the placeholder is drawn. The next ShowTexts hides the message and
// brings the rows back.
void CMonitoringPhoto::ShowNoItems()
{
    ostrel::monitoring::DeleteEventPhoto();
    for (size_t row = 0; row < m_stLabels.size(); ++row) {
        m_stLabels[row]->Hide();
        m_stTexts[row]->Hide();
    }
    m_stMessage->SetSize(200, 60, 250, 30);
    m_stMessage->SetLabel("There is no items to show.");
    m_stMessage->Show();
}

// A failed query returns before the old file is deleted, so the caller can leave the present
// display alone. After that the old photo is gone whatever the result. With bKeepEmpty, an event
// without photo bytes still counts as Photo, so its texts are shown beside the placeholder; a
// photo beyond the limits is NoPhoto in both cases.
CMonitoringPhoto::Load CMonitoringPhoto::LoadEventPhoto(const EventPhotoEntry& entry, bool bKeepEmpty)
{
    const uint8_t* data = nullptr;
    int length = 0;
    if (OSTREL_CALL(Vigil, SelectEventFaceInfo, entry.nEventIndex, &data, &length) < 0)
        return Load::Failed;
    ostrel::monitoring::DeleteEventPhoto();
    if (length > 0 && data) {
        // A photo beyond a photo's limits is not kept, so nothing decodes it.
        if (ostrel::image::PhotoKindWithinLimits(data, static_cast<size_t>(length)) == ostrel::image::ImageKind::None)
            return Load::NoPhoto;
        // Photos of this device type go through their own conversion; those of other types are
        // written as the bytes received.
        if (TheApp().GetDeviceType(entry.nDeviceID) == kVimraModel)
            ostrel::monitoring::ConvertVimraEventPhoto(data, static_cast<size_t>(length));
        else
            ostrel::monitoring::WriteEventPhoto(data, static_cast<size_t>(length));
        return Load::Photo;
    }
    return bKeepEmpty ? Load::Photo : Load::NoPhoto;
}

// Goes from the user ID text to the user's index and from there to the stored image. The ID must
// be a whole positive number ("12a" and "0" are refused) and the owner must accept the event name.
// A user without an image still gives Photo, so the texts appear beside the placeholder.
CMonitoringPhoto::Load CMonitoringPhoto::LoadUserPhoto(const EventPhotoEntry& entry)
{
    long userID = 0;
    if (!entry.strUserID.ToLong(&userID) || userID <= 0 || !m_pOwner->IsProfileEventName(entry.strEventName))
        return Load::NoPhoto;
    int index = -1;
    if (OSTREL_CALL(Roster, SelectUserIndex, entry.strUserID.utf8_str().data(), &index) < 0)
        return Load::NoPhoto;
    std::vector<uint8_t> buffer(kUserPhotoBytes, 0);
    int length = 0;
    if (OSTREL_CALL(Roster, SelectUserImageInfo, index, buffer.data(), kUserPhotoBytes, &length) < 0)
        return Load::NoPhoto;
    ostrel::monitoring::DeleteEventPhoto();
    if (length > 0) {
        // The reported length is cut to the buffer's size, so neither the check nor the write
        // reads past its end.
        const size_t size = static_cast<size_t>(std::min(length, kUserPhotoBytes));
        if (ostrel::image::PhotoKindWithinLimits(buffer.data(), size) == ostrel::image::ImageKind::None)
            return Load::NoPhoto;
        ostrel::monitoring::WriteEventPhoto(buffer.data(), size);
    }
    return Load::Photo;
}

// The texts come before the repaint because ShowTexts sets the user ID PhotoRect tests. The owner
// is given the real-size state on every show, also when it has not changed. True means the entry's
// texts are on display, not that a picture was found.
bool CMonitoringPhoto::Finish(Load result, const EventPhotoEntry& entry)
{
    if (result == Load::Photo)
        ShowTexts(entry);
    else
        ShowNoItems();
    m_pOwner->OnPhotoRealSize(m_bRealSize);
    Refresh();
    return result == Load::Photo;
}

// A failed query is treated like a missing photo and shown as no items, without a message box,
// unlike in ShowEntryPhoto.
bool CMonitoringPhoto::ShowRecordPhoto(const EventPhotoEntry& entry, bool bProfile)
{
    if (!m_bInitialized)
        return false;
    m_bProfile = bProfile;
    m_nImageFlag = entry.nImageFlag;
    Load result = Load::NoPhoto;
    if (entry.nImageFlag == 1)
        result = LoadEventPhoto(entry, false);
    else if (bProfile)
        result = LoadUserPhoto(entry);
    return Finish(result == Load::Failed ? Load::NoPhoto : result, entry);
}

// Takes the row's texts by position: 0 image flag, 1 date, 2 device ID, 3 device name, 4 event
// name, 5 user ID, 6 user name, 7 status, 8 event index. Numbers that cannot be read become 0, so
// a bad flag means no event photo.
bool CMonitoringPhoto::ShowEntryPhoto(const std::array<wxString, 9>& texts, bool bProfile, uint32_t nDeviceID)
{
    if (!m_bInitialized)
        return false;
    EventPhotoEntry entry;
    long number = 0;
    entry.nImageFlag = texts[0].ToLong(&number) ? static_cast<int>(number) : 0;
    entry.strDate = texts[1];
    unsigned long device = 0;
    // The caller's whole ID wins over the text, which may hold only the low 24 bits: 0x02000005
    // would come back as 5, and the device type would be looked up for another reader.
    entry.nDeviceID = nDeviceID != 0 ? nDeviceID : texts[2].ToULong(&device) ? static_cast<uint32_t>(device) : 0;
    entry.strDeviceName = texts[3];
    entry.strEventName = texts[4];
    entry.strUserID = texts[5];
    entry.strUserName = texts[6];
    entry.strStatus = texts[7];
    entry.nEventIndex = texts[8].ToLong(&number) ? static_cast<int>(number) : 0;

    m_bProfile = bProfile;
    Load result = Load::NoPhoto;
    if (entry.nImageFlag == 1) {
        result = LoadEventPhoto(entry, true);
        // Returns without Finish, so the texts, the photo file and m_nImageFlag still belong to
        // the entry shown before. That is why the flag is stored only after this point.
        if (result == Load::Failed) {
            ostrel::ui::MessageBoxId(IDS_FAIL_RECEIVE, wxOK | wxICON_ERROR, this);
            return false;
        }
    } else if (bProfile) {
        result = LoadUserPhoto(entry);
    }
    m_nImageFlag = entry.nImageFlag;
    return Finish(result, entry);
}

// Switches between docked and floating by moving the panel itself to another parent, so its texts,
// photo and real-size state carry over.
void CMonitoringPhoto::OnShowPopup()
{
    if (!m_bFloating) {
        wxPoint at(400, 400);
        if (m_pOwnerPage) {
            const wxSize client = m_pOwnerPage->GetClientSize();
            // A page client area of 1000 x 700 gives (580, 530), which leaves 20 pixels to the
            // right of and below the 400 x 150 popup.
            at = m_pOwnerPage->ClientToScreen(wxPoint(client.GetWidth() - 420, client.GetHeight() - 170));
        }
        m_pPopup = new wxFrame(wxGetTopLevelParent(m_pOwnerPage), wxID_ANY, wxEmptyString, at, wxDefaultSize,
                               wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxBORDER_SIMPLE |
                                   wxFRAME_FLOAT_ON_PARENT);
        m_pPopup->SetClientSize(400, 150);
        Reparent(m_pPopup);
        SetSize(m_pPopup->GetClientSize());
        m_pPopup->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            SetSize(m_pPopup->GetClientSize());
            event.Skip();
        });
        m_pPopup->Show();
        m_pPopup->Raise();
        m_bFloating = true;
    } else {
        // The panel has to leave the popup before it is destroyed, since a window deletes its
        // children with it.
        Reparent(m_pOwnerPage);
        wxFrame* popup = m_pPopup;
        m_pPopup = nullptr;
        popup->Destroy();
        m_bFloating = false;
    }
    // The button follows the state, so it is also right when the switch did not come from a click
    // on it.
    m_btnShowPopup->SetValue(m_bFloating);
    LayoutControls();
    m_pOwner->OnPhotoPanelFloating(m_bFloating);
    Refresh();
}

// Reached from the toggle button, a double click on the photo and RealSizeWindowClosed. SetValue
// sends no toggle event, so this does not call itself again.
void CMonitoringPhoto::OnRealSize()
{
    m_bRealSize = !m_bRealSize;
    m_btnRealSize->SetValue(m_bRealSize);
    m_pOwner->OnPhotoRealSize(m_bRealSize);
}

// Switches real size off only if it is on; an unconditional call would turn it on again for a
// window already closed.
void CMonitoringPhoto::RealSizeWindowClosed()
{
    if (m_bRealSize)
        OnRealSize();
    m_btnRealSize->SetValue(false);
}

void CMonitoringPhoto::OnCloseIcon()
{
    m_pOwner->OnPhotoPanelClose();
}

// The tested area spans the width of kPhotoArea, and the portrait area lies inside it, so both
// photo shapes respond.
void CMonitoringPhoto::OnLeftDClick(wxMouseEvent& event)
{
    const wxPoint at = event.GetPosition();
    if (at.x >= 10 && at.x <= 182 && at.y < 140)
        OnRealSize();
    event.Skip();
}

// ---- The real-size window ----

CMonitoringPhotoReal::CMonitoringPhotoReal(wxWindow* pOwnerPage, CMonitoringPhotoOwner* pOwner, int nPageIndex)
    : wxFrame(nullptr, wxID_ANY, "Real Size", wxDefaultPosition, wxDefaultSize,
              wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxBORDER_SIMPLE),
      m_pOwnerPage(pOwnerPage), m_pOwner(pOwner), m_nPageIndex(nPageIndex), m_timer(this)
{
    wxASSERT(pOwner);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_stCaption = new wxStaticText(this, IDC_TEXT_CAPTION, "Real Size (640 x 480)", wxPoint(6, 5));
    m_stCaption->SetBackgroundColour(kRealStaticColour);
    m_btnSaveAs = new wxButton(this, IDC_BUTTON_SAVE_AS, "Save As...", wxDefaultPosition, wxSize(90, 20));
    m_icoClose = new wxStaticBitmap(this, IDC_STATIC_CLOSE, wxArtProvider::GetBitmap(wxART_CLOSE, wxART_MENU, wxSize(14, 14)));
    m_icoClose->SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_PAINT, &CMonitoringPhotoReal::OnPaint, this);
    Bind(wxEVT_SIZE, &CMonitoringPhotoReal::OnSize, this);
    EnableDrag(this, [this]() -> wxWindow* { return this; });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSaveAs(); }, IDC_BUTTON_SAVE_AS);
    m_icoClose->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { OnCloseIcon(); });
    // A close that can be refused only hides the window, so the same one serves again. One that
    // cannot be refused is passed on, and the default handling destroys it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (event.CanVeto()) {
            event.Veto();
            OnCloseIcon();
        } else {
            event.Skip();
        }
    });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CheckMode(); });
    m_timer.Start(500);
    // A window without parent: it goes with its page.
    if (m_pOwnerPage)
        m_pOwnerPage->Bind(wxEVT_DESTROY, &CMonitoringPhotoReal::OnOwnerDestroy, this);
    m_bInitialized = true;
    Hide();
}

CMonitoringPhotoReal::~CMonitoringPhotoReal()
{
    if (m_pOwnerPage && !m_bOwnerGone)
        m_pOwnerPage->Unbind(wxEVT_DESTROY, &CMonitoringPhotoReal::OnOwnerDestroy, this);
}

// Child windows' destroy events arrive here too and are told apart by their object. The timer is
// stopped first because Destroy on a top-level window may take effect later, and a tick in between
// would still run CheckMode.
void CMonitoringPhotoReal::OnOwnerDestroy(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == m_pOwnerPage) {
        m_bOwnerGone = true;
        m_timer.Stop();
        if (!IsBeingDeleted())
            Destroy();
    }
    event.Skip();
}

// Reads the current photo file into the window's own bitmap; painting uses that copy, so a changed
// file shows only after another Reload.
void CMonitoringPhotoReal::Reload()
{
    const wxImage& image = EventPhoto().Get();
    m_bHasImage = image.IsOk();
    if (!m_bHasImage) {
        m_bmpImage = wxBitmap();
        FitToImage(kMaxSide, 480);
    } else {
        int width = image.GetWidth();
        int height = image.GetHeight();
        // Each side is replaced on its own, so the ratio is not kept: an image 320 wide and taller
        // than kMaxSide is shown as 320 x 480.
        if (width < 1 || width > kMaxSide)
            width = kMaxSide;
        if (height < 1 || height > kMaxSide)
            height = 480;
        FitToImage(width, height);
        m_bmpImage = wxBitmap(width == image.GetWidth() && height == image.GetHeight()
                                  ? image
                                  : image.Scale(width, height, wxIMAGE_QUALITY_HIGH));
    }
    Refresh();
}

// Returns early for an unchanged size, so a window the user has dragged away stays there while
// photos of equal size follow one another. A new size moves it back to the page's corner.
void CMonitoringPhotoReal::FitToImage(int nWidth, int nHeight)
{
    const wxSize size(nWidth, nHeight);
    if (size == m_sizeLast)
        return;
    m_sizeLast = size;
    m_stCaption->SetLabel(wxString::Format("Real Size (%d x %d)", nWidth, nHeight));
    // The minimum of 300 leaves room for the caption and buttons. A 200-pixel image gets a
    // 300-pixel client area, and OnPaint centres it with 50 on each side.
    SetClientSize(std::max(nWidth, 300), nHeight + kCaptionHeight);
    if (m_pOwnerPage && !m_bOwnerGone) {
        const wxRect owner = m_pOwnerPage->GetScreenRect();
        const wxSize outer = GetSize();
        // GetRight and GetBottom name the last pixel inside, hence the + 1. A page at x 100 and
        // 800 wide has its right at 899; an outer width of 640 then gives x 260. The size is read
        // after SetClientSize so that it is the new one.
        Move(owner.GetRight() + 1 - outer.GetWidth(), owner.GetBottom() + 1 - outer.GetHeight());
    }
}

void CMonitoringPhotoReal::OnSize(wxSizeEvent& event)
{
    const int width = GetClientSize().GetWidth();
    m_btnSaveAs->Move(width - 120, 3);
    m_icoClose->Move(width - 20, 5);
    // The bitmap is centred by the client width, so a resize needs the whole window drawn again.
    Refresh();
    event.Skip();
}

void CMonitoringPhotoReal::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(kRealStaticColour));
    dc.Clear();
    if (!m_bHasImage) {
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(0, kCaptionHeight, kMaxSide, 480 - kCaptionHeight);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText("There is no image.", 100, 200);
        return;
    }
    dc.DrawBitmap(m_bmpImage, (client.GetWidth() - m_bmpImage.GetWidth()) / 2, kCaptionHeight);
}

// Copies the photo file byte for byte, with no new encoding, so the chosen extension does not
// change the format. The source is read completely before the target is emptied, so saving onto
// the photo file itself keeps its content.
bool CMonitoringPhotoReal::SaveAs(const wxString& path)
{
    std::ifstream in(ostrel::monitoring::GetEventPhotoPath(), std::ios::binary);
    if (!in)
        return false;
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::ofstream out(std::string(path.utf8_str()), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out errors still held back by buffering, such as a full disk, in the
    // returned value.
    return static_cast<bool>(out.flush());
}

void CMonitoringPhotoReal::OnSaveAs()
{
    wxFileDialog dialog(this, wxFileSelectorPromptStr, wxEmptyString, "*.jpg",
                        "JPEG(*.JPG;*.JPEG;*.JPE;*.JFIF)|*.JPG|", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxString path = dialog.GetPath();
    // Only the part after the last slash is searched, so a dot in a folder name does not count:
    // "/a.b/photo" becomes "/a.b/photo.jpg", while "photo.png" stays as typed.
    if (path.AfterLast('/').Find('.') == wxNOT_FOUND)
        path += ".jpg";
    SaveAs(path);
}

// The window is hidden and not destroyed; its bitmap, last size and timer remain for the next time
// it is shown.
void CMonitoringPhotoReal::OnCloseIcon()
{
    m_pOwner->OnRealSizeWindowClosed();
    Hide();
}

// Run by the 500 ms timer. The window has no parent and stays on top, so it would otherwise remain
// over other views after the user leaves the page's tab. Closing hides it, so the next tick
// returns at once and the owner is not told again.
void CMonitoringPhotoReal::CheckMode()
{
    if (!IsShown())
        return;
    // Without a main frame (a page shown on its own) there is no mode to leave.
    const CMainFrame* frame = GetMainFrame();
    if (frame && (frame->m_nMode != kModeMonitoring || frame->m_nTabIndex != m_nPageIndex))
        OnCloseIcon();
}
