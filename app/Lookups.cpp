// The application-wide lookups: devices, users, T&A keys, two option flags
// and the smart-card layout.

#include <cstring>

#include <wx/thread.h>
#include <wx/window.h>

#include "app/PalisarApp.h"
#include "app/core/ModelStrings.h"
#include "app/records/MifareLayout.h"
#include "app/records/TAEventConfig.h"
#include "platform/ui/MessageBox.h"

namespace {

constexpr int IDS_FAIL_TO_RECEIVE = 10772;

// A fixed text field up to its terminator.
template <size_t N>
std::string FieldText(const char (&text)[N])
{
    return std::string(ModelText(text));
}

// The built-in layout: header block 4, four templates of 382 bytes.
constexpr MifareLayout kBuiltInLayout = {4, 4, 382, {8, 44, 80, 126}};

} // namespace

DeviceListItem* CPalisarApp::FindDevice(uint32_t nDeviceID)
{
    if (!m_pDeviceList)
        return nullptr;
    for (DeviceListItem* item : m_pDeviceList->Items<DeviceListItem>())
        if (item->nDeviceID == nDeviceID)
            return item;
    return nullptr;
}

std::string CPalisarApp::GetDeviceName(uint32_t nDeviceID)
{
    DeviceListItem* item = FindDevice(nDeviceID);
    return item ? FieldText(item->szName) : std::string();
}

int CPalisarApp::GetDeviceType(uint32_t nDeviceID)
{
    DeviceListItem* item = FindDevice(nDeviceID);
    return item ? static_cast<int>(item->nModel) : -1;
}

bool CPalisarApp::IsLocalReader(uint32_t nDeviceID)
{
    // One read of the file; only the slots it holds can list a reader.
    for (const auto& [slot, value] : ReadLocalReaderSlots().slots) {
        // 0 and -1 are free slots; other IDs compare by their 32 bits, so an
        // ID of 2^31 or more (written as a negative number) is found too.
        if (value != 0 && value != -1 && static_cast<uint32_t>(value) == nDeviceID)
            return true;
    }
    return false;
}

std::string CPalisarApp::GetUserNameByID(uint32_t nUserID)
{
    const UserCacheEntry* entry = m_pUserCache ? m_pUserCache->FindByID(nUserID) : nullptr;
    return entry ? FieldText(entry->szName) : std::string();
}

std::string CPalisarApp::GetUserDepartmentByID(uint32_t nUserID)
{
    const UserCacheEntry* entry = m_pUserCache ? m_pUserCache->FindByID(nUserID) : nullptr;
    return entry ? FieldText(entry->szDepartment) : std::string();
}

std::string CPalisarApp::GetUserIDText(uint32_t nUserIdn)
{
    UserCacheEntry entry;
    return GetUserListEntry(nUserIdn, &entry) ? FieldText(entry.szUserID) : std::string();
}

bool CPalisarApp::GetUserListEntry(uint32_t nUserIdn, UserCacheEntry* pEntry)
{
    const UserCacheEntry* entry = m_pUserCache && pEntry ? m_pUserCache->FindByIndex(nUserIdn) : nullptr;
    if (!entry)
        return false;
    std::memcpy(pEntry, entry, sizeof(UserCacheEntry));
    return true;
}

std::string CPalisarApp::GetTAEventKeyName(uint32_t nDeviceID, int nKeyCode, int& nEventCode)
{
    nEventCode = 0;
    for (const TAEventConfig* entry : m_TAEventConfigList.Items<TAEventConfig>()) {
        if (entry->nDeviceID != nDeviceID || entry->nKeyCode != nKeyCode)
            continue;
        std::string label = FieldText(entry->szCaption);
        label.erase(label.find_last_not_of(' ') + 1);
        if (entry->nEventType > 0)
            nEventCode = entry->nEventType;
        return label;
    }
    return {};
}

void CPalisarApp::ReloadTAEventConfigList()
{
    m_TAEventConfigList.RemoveAll();
    int result = OSTREL_CALL(Fleet, SelectTAEventConfig, nullptr, &m_TAEventConfigList);
    if (result < 0) {
        m_TAEventConfigList.RemoveAll();
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR);
    }
}

void CPalisarApp::SaveLockDeviceOption()
{
    WriteIniString(std::to_string(m_nLockDevice).c_str(), ini::kOption, "LockDevice");
}

void CPalisarApp::SaveSyncTimeOption()
{
    WriteIniString(std::to_string(m_nSyncTime).c_str(), ini::kOption, "SyncTime");
}

void CPalisarApp::LoadCardLayout()
{
    MifareLayout layout{};
    int result = OSTREL_CALL(Fleet, SelectMifareLayout, CARD_LAYOUT_MIFARE, &layout);
    // Nothing stored yet reads as a layout with header block 0, which no card
    // can use: the built-in layout serves then too.
    if (result != 0 || layout.nCisBlock <= 0)
        layout = kBuiltInLayout;
    MifareConfig config;
    std::memcpy(&config, m_pCardLayout, sizeof(config));
    config.nOptionFlag = 0;
    config.nOptionIndex = 0;
    config.layout = layout;
    std::memcpy(m_pCardLayout, &config, sizeof(config));
}

void CPalisarApp::SetAlarmSoundPlaying(int bPlaying)
{
    // A flag that keeps its value shows nothing new. The list is painted
    // again at the next turn of the UI thread, not at once: alarms may come
    // many times a second, each with a sound.
    if (m_bAlarmSoundPlaying.exchange(bPlaying) == bPlaying)
        return;
    auto redraw = [this] {
        if (m_pRealtimeEventList && GetAuthority(m_pAdminPrivilegeList.get(), FEATURE_MONITORING) != 0)
            m_pRealtimeEventList->Refresh(true);
    };
    if (wxThread::IsMain())
        redraw();
    else
        CallAfter(redraw);
}
