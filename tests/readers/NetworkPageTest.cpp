// The Network tab of every reader model, over the real libraries and a fresh
// store: what a page shows and writes, the model rules (port check, the
// RS485 mode a model always stores, what a target keeps, which records a
// model has), the server's copy after a write and the switch to and from the
// server, and the wireless presets.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "app/Settings.h"
#include "app/records/RecordText.h"
#include "app/records/ops/DeployOps.h"
#include "app/records/ops/FleetOps.h"
#include "devices/ApplytoOthersTreeDlg.h"
#include "devices/SetupWLANDlg.h"
#include "platform/ui/IPAddressCtrl.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/network/NetworkPages.h"
#include "shell/StatusPopups.h"
#include "tests/devices/DeviceDialogTesting.h"
#include "tests/devices/DeviceTesting.h"
#include "tests/readers/ReaderTesting.h"

using namespace ostrel::test;
using namespace ostrel::readers;

namespace {

constexpr uint32_t kMarks = 0x30000000u;

// A registered reader on the network at its address, reached through the server.
void AddNetworkReader(uint32_t id, uint32_t model, const std::string& name, const std::string& address)
{
    ASSERT_EQ(sim::AddReader(id, model, name, address, true), 0);
}

NetworkInfo HeldNetwork(uint32_t id)
{
    NetworkInfo info{};
    EXPECT_EQ(sim::ReadNetwork(id, &info), 0);
    return info;
}

SerialConfig HeldSerial(uint32_t id, const char* section)
{
    SerialConfig serial{};
    EXPECT_GE(sim::ReadSection(id, section, &serial, sizeof serial), 0);
    return serial;
}

// The server-copy calls since the last reset.
int CopyCalls()
{
    return sim::CallCount("SelectReaderNetworkInfo") + sim::CallCount("UpdateReaderNetworkInfo");
}

int NetworkTab(uint32_t model)
{
    const ReaderModelInfo* info = FindReaderModel(model);
    const auto found = std::find(info->tabs.begin(), info->tabs.end(), kKindNetwork);
    return static_cast<int>(found - info->tabs.begin());
}

void TypeAddress(ostrel::ui::CIPAddressCtrl* ctrl, const std::string& text)
{
    ctrl->SetAddressText(wxString::FromUTF8(text));
}

class NetworkPages : public DeviceWindows {
protected:
    void SetUp() override
    {
        DeviceWindows::SetUp();
        RegisterReaderViews();
        network::RegisterNetworkPages();
    }
    void TearDown() override
    {
        frame.reset();
        ClearReaderPages();
        DeviceWindows::TearDown();
    }
    void OpenDeviceMode()
    {
        StartFrame();
        ASSERT_TRUE((*frame)->GetShortcutBar()->ClickItem(kItemDevice));
    }
    // Selects the reader with its Network tab in front.
    CReaderInfoBasic* ShowNetwork(uint32_t id, uint32_t model)
    {
        (*frame)->m_nTabIndex = NetworkTab(model);
        CReaderInfoBasic* container = SelectReader(id);
        EXPECT_NE(container, nullptr);
        if (container)
            EXPECT_EQ(container->m_wndTab->GetSelection(), NetworkTab(model));
        return container;
    }
    CNetworkPageA* PageA(CReaderInfoBasic* container)
    {
        return dynamic_cast<CNetworkPageA*>(container->PageOfKind(kKindNetwork));
    }
    CNetworkPageB* PageB(CReaderInfoBasic* container)
    {
        return dynamic_cast<CNetworkPageB*>(container->PageOfKind(kKindNetwork));
    }
    std::string StatusText() const { return (*frame)->m_pMessageDlg->m_strMessage.utf8_string(); }
};

// ---- The libraries ----

TEST_F(NetworkPages, TheNetworkSectionRoundTripsAndANullRecordIsLeftAlone)
{
    AddNetworkReader(kMarks | 1, MODEL_LUNET, "Lobby", "10.0.0.11");
    AddNetworkReader(kMarks | 2, MODEL_ULVAN, "Dock", "10.0.0.12");
    DeviceListItem lunet{};
    lunet.nDeviceID = kMarks | 1;
    DeviceListItem ulvan{};
    ulvan.nDeviceID = kMarks | 2;

    NetworkInfo net{};
    WlanConfig wlan{};
    SerialConfig serial{};
    UsbConfig usb{};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectNetworkInfoFromTRV, &lunet, &net, &wlan, &serial, &usb), 0);
    EXPECT_STREQ(net.szIPAddress, "10.0.0.11");
    EXPECT_EQ(serial.nRS485Mode, RS485_SLAVE) << "out of the factory";
    wlan.nPreset = 2;
    CopyRecordText(wlan.presets[2].szESSID, "plant-floor");
    serial.nRS232Baud = 57600;
    usb.bUsbMemory = 1;
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateNetworkInfoToTRV, &lunet, nullptr, &wlan, &serial, &usb), 0);

    // Records given as null are neither filled nor written.
    WlanConfig untouched;
    std::memset(&untouched, 0xAB, sizeof untouched);
    SerialConfig back{};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectNetworkInfoFromTRV, &lunet, nullptr, nullptr, &back, nullptr), 0);
    EXPECT_EQ(back.nRS232Baud, 57600u);
    WlanConfig wlanBack{};
    UsbConfig usbBack{};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectNetworkInfoFromTRV, &lunet, nullptr, &wlanBack, nullptr, &usbBack), 0);
    EXPECT_EQ(wlanBack.nPreset, 2u);
    EXPECT_STREQ(wlanBack.presets[2].szESSID, "plant-floor");
    EXPECT_EQ(usbBack.bUsbMemory, 1);
    EXPECT_STREQ(HeldNetwork(kMarks | 1).szIPAddress, "10.0.0.11") << "a null NetworkInfo is not written";

    // The Ulvan keeps no wireless presets or USB switches: given ones stay as they were.
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectNetworkInfoFromTRV, &ulvan, &net, &untouched, &serial, nullptr), 0);
    WlanConfig pattern;
    std::memset(&pattern, 0xAB, sizeof pattern);
    EXPECT_EQ(std::memcmp(&untouched, &pattern, sizeof pattern), 0);
    // A Kavio's SSL state, and a reader of another family refused.
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectNetworkInfoFromKVO, &lunet, &net, nullptr, nullptr, nullptr), -307);
    SslConfig ssl{};
    EXPECT_EQ(OSTREL_CALL(Fleet, GetSSLConfigFromDevice, &lunet, &ssl), -307);
}

TEST_F(NetworkPages, TheServerCopyKeepsItsOwnBytesAndRecordsTheSessionsAdministrator)
{
    AddNetworkReader(kMarks | 3, MODEL_ORVEX, "Gate", "10.0.0.13");
    sim::SetSessionAdmin("operator7");
    SeedServerCopy(kMarks | 3, "10.0.0.13");

    ReaderNetworkInfoUpdate update{};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectReaderNetworkInfo, kMarks | 3, &update.info), 0);
    update.info.nRS485Mode = RS485_PC_CONNECTION;
    // A record claiming another administrator and address changes nothing of who is recorded.
    CopyRecordText(update.szAdminID, "root'); DROP TABLE device; --");
    CopyRecordText(update.szPCAddress, "203.0.113.9");
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateReaderNetworkInfo, kMarks | 3, &update), 0);

    ReaderNetworkInfo back{};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectReaderNetworkInfo, kMarks | 3, &back), 0);
    EXPECT_EQ(std::memcmp(&back, &update.info, sizeof back), 0);
    EXPECT_EQ(back.reserved192[100], 0x5C);
    EXPECT_EQ(sim::LastNetworkCopyChange(kMarks | 3).admin, "operator7");
    EXPECT_EQ(sim::LastNetworkCopyChange(kMarks | 3).address, sim::ConsoleAddressSeen());
    sim::SetSessionAdmin("");

    // The server-mode switch keeps the registration's name and model.
    DeviceBasicInfo basic{};
    basic.nDeviceID = kMarks | 3;
    basic.bServer = 1;
    ASSERT_EQ(OSTREL_CALL(Deploy, UpdateDeviceBasicInfo, kMarks | 3, 1, &basic), 0);
    CObLinkedList devices;
    ASSERT_GE(OSTREL_CALL(Deploy, SelectDeviceList, &devices), 0);
    const DeviceListItem* listed = nullptr;
    for (const DeviceListItem* device : devices.Items<DeviceListItem>())
        listed = device;
    ASSERT_NE(listed, nullptr);
    EXPECT_STREQ(listed->szName, "Gate");
    EXPECT_EQ(listed->nModel, MODEL_ORVEX);
    EXPECT_EQ(listed->bDirect, 0);
}

// ---- The first generation ----

TEST_F(NetworkPages, FirstGenerationModelsCheckThePortAndFixTheRS485Mode)
{
    struct Case {
        uint32_t model;
        bool portChecked;
        uint32_t storedMode; // after show and Apply of a reader holding "Slave"
    };
    const Case cases[] = {
        {MODEL_ORVEX, true, RS485_SLAVE},
        {MODEL_SELKA, true, RS485_SLAVE},
        {MODEL_RUNDO, false, RS485_PC_CONNECTION},
        {MODEL_WENLO, false, RS485_PC_CONNECTION},
        {MODEL_YARROW, false, RS485_PC_CONNECTION},
    };
    uint32_t number = 0x10;
    for (const Case& c : cases) {
        AddNetworkReader(kMarks | number, c.model, "R" + std::to_string(c.model), "10.0.1." + std::to_string(number));
        SeedServerCopy(kMarks | number, "10.0.1." + std::to_string(number));
        ++number;
    }
    OpenDeviceMode();
    number = 0x10;
    for (const Case& c : cases) {
        const uint32_t id = kMarks | number++;
        SCOPED_TRACE(c.model);
        SerialConfig serial{};
        serial.nRS485Mode = RS485_SLAVE;
        serial.nRS485Baud = 2;
        ASSERT_EQ(sim::WriteSection(id, sim::kSectionNetworkValues, &serial, sizeof serial), 0);
        CReaderInfoBasic* container = ShowNetwork(id, c.model);
        ASSERT_NE(container, nullptr);
        CNetworkPageA* page = PageA(container);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->m_nDeviceID, static_cast<int64_t>(id));
        EXPECT_EQ(page->m_comboMode->IsShown(), c.portChecked) << "a fixed mode is not offered";
        EXPECT_EQ(Selected(page->m_comboBaud), "38400");

        // A port below 1024.
        ClearModals();
        if (c.portChecked)
            ExpectMessageBox(wxID_OK);
        Type(page->m_ctrls.editPort, "80");
        container->OnApply();
        EXPECT_EQ(HeldNetwork(id).nPort, c.portChecked ? 1471u : 80u);
        EXPECT_EQ(HeldSerial(id, sim::kSectionNetworkValues).nRS485Mode, c.storedMode);
        if (c.portChecked) {
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Please enter an integer between 1024 and 65535."});
        }
        Type(page->m_ctrls.editPort, "4100");
        container->OnApply();
        EXPECT_EQ(HeldNetwork(id).nPort, 4100u);
        EXPECT_EQ(HeldSerial(id, sim::kSectionNetworkValues).nRS485Mode, c.storedMode);
        EXPECT_EQ(HeldSerial(id, sim::kSectionNetworkValues).nRS485Baud, 2u);
    }
}

TEST_F(NetworkPages, AFixedAddressOfZerosIsRefusedWhileDhcpTakesIt)
{
    AddNetworkReader(kMarks | 0x20, MODEL_ORVEX, "Gate", "10.0.2.20");
    OpenDeviceMode();
    CReaderInfoBasic* container = ShowNetwork(kMarks | 0x20, MODEL_ORVEX);
    ASSERT_NE(container, nullptr);
    CNetworkPageA* page = PageA(container);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_nDhcp, 1) << "a fixed address out of the factory";
    EXPECT_EQ(page->m_ctrls.ctrlIP->GetAddressText(), "10.0.2.20");

    // "Not use DHCP" with 0.0.0.0: the box, and the network sections stay out of the write.
    TypeAddress(page->m_ctrls.ctrlIP, "0.0.0.0");
    Type(page->m_ctrls.editPort, "5000");
    ExpectMessageBox(wxID_OK);
    sim::Reset();
    container->OnApply();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Wrong IP Address."});
    EXPECT_EQ(sim::CallCount("SetDeviceInfoToORVX"), 1) << "the other sections are still written";
    EXPECT_EQ(HeldNetwork(kMarks | 0x20).nPort, 1471u);
    EXPECT_STREQ(HeldNetwork(kMarks | 0x20).szIPAddress, "10.0.2.20");
    EXPECT_EQ(CopyCalls(), 0) << "nothing of the page reached the server";

    // "Use DHCP" with 0.0.0.0 is accepted.
    ClearModals();
    Pick(page->m_ctrls.radioDhcpUse);
    SeedServerCopy(kMarks | 0x20, "10.0.2.20");
    container->OnApply();
    EXPECT_TRUE(MessageTexts().empty());
    const NetworkInfo held = HeldNetwork(kMarks | 0x20);
    EXPECT_EQ(held.bDHCP, 1);
    EXPECT_EQ(held.nPort, 5000u);
    ReaderNetworkInfo copy{};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectReaderNetworkInfo, kMarks | 0x20, &copy), 0);
    EXPECT_EQ(copy.nDHCP, 1u);
    EXPECT_EQ(copy.nPort, 5000u);
}

TEST_F(NetworkPages, OnlyWhatTheServerKeepsTouchesTheServerCopy)
{
    AddNetworkReader(kMarks | 0x30, MODEL_WENLO, "Yard", "10.0.3.30");
    SeedServerCopy(kMarks | 0x30, "10.0.3.30");
    OpenDeviceMode();
    CReaderInfoBasic* container = ShowNetwork(kMarks | 0x30, MODEL_WENLO);
    ASSERT_NE(container, nullptr);
    CNetworkPageA* page = PageA(container);
    ASSERT_NE(page, nullptr);

    container->OnApply(); // the Wenlo's RS485 mode becomes "PC Connection", which the server keeps
    struct Case {
        const char* change;
        std::function<void()> make;
        bool copied;
    };
    const Case cases[] = {
        {"baud rate", [&] { Choose(page->m_comboBaud, "9600"); }, false},
        {"100Base-T", [&] { Pick(page->m_radio100NotUse); }, false},
        {"gateway", [&] { TypeAddress(page->m_ctrls.ctrlGateway, "10.0.3.254"); }, true},
        {"port", [&] { Type(page->m_ctrls.editPort, "1500"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        sim::Reset();
        c.make();
        container->OnApply();
        EXPECT_EQ(sim::CallCount("SetDeviceInfoToORVX"), 1);
        EXPECT_EQ(CopyCalls(), c.copied ? 2 : 0);
    }
    const NetworkInfo held = HeldNetwork(kMarks | 0x30);
    EXPECT_EQ(held.b100BaseT, 0);
    EXPECT_STREQ(held.szGateway, "10.0.3.254");
    ReaderNetworkInfo copy{};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectReaderNetworkInfo, kMarks | 0x30, &copy), 0);
    EXPECT_STREQ(copy.szGateway, "10.0.3.254");
    EXPECT_EQ(copy.nPort, 1500u);
    EXPECT_EQ(copy.nRS485Mode, RS485_PC_CONNECTION);

    // Time sync and server port count only with the server in use.
    Pick(page->m_ctrls.radioServerUse);
    TypeAddress(page->m_ctrls.ctrlServerIP, "10.0.3.1");
    container->OnApply();
    sim::Reset();
    Check(page->m_ctrls.checkTimeSync, true);
    Type(page->m_ctrls.editServerPort, "1490");
    container->OnApply();
    EXPECT_EQ(CopyCalls(), 0);
    EXPECT_EQ(HeldNetwork(kMarks | 0x30).nServerPort, 1490u);
    EXPECT_EQ(HeldNetwork(kMarks | 0x30).bTimeSync, 1);
}

TEST_F(NetworkPages, SwitchingTheServerReRegistersTheReaderAndBack)
{
    constexpr uint32_t kGate = kMarks | 0x40;
    AddNetworkReader(kGate, MODEL_ORVEX, "Gate", "10.0.4.40");
    SeedServerCopy(kGate, "10.0.4.40");
    AddLocalReader(kGate);
    sim::SetSessionAdmin("admin");
    OpenDeviceMode();
    CReaderInfoBasic* container = ShowNetwork(kGate, MODEL_ORVEX);
    ASSERT_NE(container, nullptr);
    CNetworkPageA* page = PageA(container);
    ASSERT_NE(page, nullptr);
    const int slot = FirstLocalReaderSlot(ReadLocalReaderSlots(), static_cast<int>(kGate));
    ASSERT_GT(slot, 0);

    sim::Reset();
    Pick(page->m_ctrls.radioServerUse);
    TypeAddress(page->m_ctrls.ctrlServerIP, "10.0.4.1");
    container->OnApply();
    EXPECT_EQ(sim::CallCount("UpdateReaderNetworkInfo"), 1);
    EXPECT_EQ(sim::CallCount("UpdateDeviceBasicInfo"), 1);
    EXPECT_EQ(sim::CallCount("CloseFromDeviceSocket"), 1);
    EXPECT_EQ(ReadLocalReaderSlots().slots.at(slot), -1) << "Reader" << slot;
    EXPECT_TRUE(page->m_bServerUsed);
    EXPECT_FALSE(page->m_bChanged) << "synced";
    EXPECT_EQ(TheApp().FindDevice(kGate)->bDirect, 0);
    ReaderNetworkInfo copy{};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectReaderNetworkInfo, kGate, &copy), 0);
    EXPECT_STREQ(copy.szServerIP, "10.0.4.1");
    EXPECT_EQ(sim::LastNetworkCopyChange(kGate).admin, "admin");
    const NetworkInfo held = HeldNetwork(kGate);
    EXPECT_EQ(held.bServerUse, 1);
    EXPECT_EQ(held.nServerPort, 1480u);

    // The server saves nothing: the switch waits for the next Apply.
    ASSERT_EQ(page->m_nDeviceID, static_cast<int64_t>(kGate));
    EXPECT_EQ(page->m_nServer, 0);
    Pick(page->m_ctrls.radioServerNotUse);
    sim::FailNext("UpdateDeviceBasicInfo", -502);
    ExpectMessageBox(wxID_OK);
    container->OnApply();
    EXPECT_EQ(MessageTexts().back(), "Fail to save data to server");
    EXPECT_TRUE(page->m_bServerUsed);
    EXPECT_EQ(FirstLocalReaderSlot(ReadLocalReaderSlots(), static_cast<int>(kGate)), 0);

    sim::Reset();
    ClearModals();
    container->OnApply();
    EXPECT_EQ(sim::CallCount("UpdateDeviceBasicInfo"), 1);
    EXPECT_EQ(sim::CallCount("CloseFromDeviceSocket"), 0);
    EXPECT_FALSE(page->m_bServerUsed);
    EXPECT_GT(FirstLocalReaderSlot(ReadLocalReaderSlots(), static_cast<int>(kGate)), 0);
    EXPECT_EQ(TheApp().FindDevice(kGate)->bDirect, 1);
    EXPECT_EQ(HeldNetwork(kGate).nServerPort, 0u) << "not used: port 0, the address kept";
    EXPECT_STREQ(HeldNetwork(kGate).szServerIP, "10.0.4.1");
}

TEST_F(NetworkPages, ApplyCurrentPageKeepsTheTargetsAddressAndServer)
{
    struct Case {
        uint32_t model;
        bool targetKeeps100BaseT;
    };
    for (const Case& c : {Case{MODEL_ORVEX, false}, Case{MODEL_SELKA, true}}) {
        SCOPED_TRACE(c.model);
        const uint32_t source = kMarks | (0x50 + c.model * 2);
        const uint32_t target = source + 1;
        AddNetworkReader(source, c.model, "S" + std::to_string(c.model), "10.0.5." + std::to_string(c.model * 2));
        AddNetworkReader(target, c.model, "T" + std::to_string(c.model), "10.0.5." + std::to_string(c.model * 2 + 1));
        NetworkInfo own = HeldNetwork(target);
        own.bServerUse = 1;
        CopyRecordText(own.szServerIP, "10.9.9.9");
        own.nServerPort = 1499;
        own.nMaxConnections = 16;
        ASSERT_EQ(sim::WriteNetwork(target, &own), 0);
        if (frame)
            frame.reset();
        OpenDeviceMode();
        CReaderInfoBasic* container = ShowNetwork(source, c.model);
        ASSERT_NE(container, nullptr);
        CNetworkPageA* page = PageA(container);
        ASSERT_NE(page, nullptr);
        TypeAddress(page->m_ctrls.ctrlGateway, "10.0.5.254");
        TypeAddress(page->m_ctrls.ctrlSubnet, "255.255.0.0");
        Type(page->m_ctrls.editPort, "2001");
        Pick(page->m_radio100NotUse);

        ClearModals();
        ExpectMessageBox(wxID_OK); // the note that addresses are not transferred
        ExpectModal(PickApplyTargets({"T" + std::to_string(c.model)}, CApplytoOthersTreeDlg::SCOPE_CURRENT_PAGE));
        container->ApplyToOthers();
        const NetworkInfo held = HeldNetwork(target);
        EXPECT_STREQ(held.szIPAddress, own.szIPAddress);
        EXPECT_STREQ(held.szServerIP, "10.9.9.9");
        EXPECT_EQ(held.bServerUse, 1);
        EXPECT_EQ(held.nServerPort, 1499u);
        EXPECT_EQ(held.nMaxConnections, 16u);
        EXPECT_STREQ(held.szGateway, "10.0.5.254");
        EXPECT_STREQ(held.szSubnet, "255.255.0.0");
        EXPECT_EQ(held.nPort, 2001u);
        EXPECT_EQ(held.bDHCP, 0);
        EXPECT_EQ(held.b100BaseT, c.targetKeeps100BaseT ? 1 : 0);
        EXPECT_EQ(HeldNetwork(source).nPort, 1471u) << "the source is not written";
    }
}

// ---- The second generation ----

TEST_F(NetworkPages, SecondGenerationModelsStoreTheirRS485ModeAndRestartTheNetwork)
{
    struct Case {
        uint32_t model;
        uint32_t storedMode;
        bool usbMemory;
        bool presets;
    };
    const Case cases[] = {
        {MODEL_KAVIO, RS485_PC_CONNECTION, false, true},
        {MODEL_LUNET, RS485_SLAVE, true, true},
        {MODEL_TARVO, RS485_SLAVE, false, true},
        {MODEL_VIMRA, RS485_SLAVE, true, true},
        {MODEL_ULVAN, RS485_SLAVE, false, false},
    };
    uint32_t number = 0x60;
    for (const Case& c : cases) {
        AddNetworkReader(kMarks | number, c.model, "N" + std::to_string(c.model), "10.0.6." + std::to_string(number));
        SeedServerCopy(kMarks | number, "10.0.6." + std::to_string(number));
        ++number;
    }
    OpenDeviceMode();
    number = 0x60;
    for (const Case& c : cases) {
        const uint32_t id = kMarks | number++;
        SCOPED_TRACE(c.model);
        SerialConfig serial = HeldSerial(id, sim::kSectionNetworkSerial);
        serial.nRS485Mode = RS485_HOST;
        ASSERT_EQ(sim::WriteSection(id, sim::kSectionNetworkSerial, &serial, sizeof serial), 0);
        const int restarts = sim::ReaderRestarts(id);
        CReaderInfoBasic* container = ShowNetwork(id, c.model);
        ASSERT_NE(container, nullptr);
        CNetworkPageB* page = PageB(container);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->m_radioUsbMemEnable != nullptr, c.usbMemory);
        EXPECT_EQ(page->m_comboPreset != nullptr, c.presets);
        EXPECT_EQ(page->m_ctrls.ctrlIP->GetAddressText(), "10.0.6." + std::to_string(number - 1));
        sim::Reset();
        container->OnApply();
        EXPECT_EQ(HeldSerial(id, sim::kSectionNetworkSerial).nRS485Mode, c.storedMode);
        EXPECT_EQ(sim::ReaderRestarts(id), restarts + 1) << "the network restarts after a write";
        // The mode the reader held is one the server keeps: its copy follows.
        EXPECT_EQ(CopyCalls(), 2);
        ReaderNetworkInfo copy{};
        ASSERT_EQ(OSTREL_CALL(Fleet, SelectReaderNetworkInfo, id, &copy), 0);
        EXPECT_EQ(copy.nRS485Mode, c.storedMode);
    }
}

TEST_F(NetworkPages, ARefusedWriteIsShownAndTheSectionReadAgain)
{
    constexpr uint32_t kTarvo = kMarks | 0x70;
    AddNetworkReader(kTarvo, MODEL_TARVO, "Hall", "10.0.7.70");
    OpenDeviceMode();
    CReaderInfoBasic* container = ShowNetwork(kTarvo, MODEL_TARVO);
    ASSERT_NE(container, nullptr);
    CNetworkPageB* page = PageB(container);
    ASSERT_NE(page, nullptr);
    Type(page->m_ctrls.editPort, "3100");
    sim::Reset();
    const int restarts = sim::ReaderRestarts(kTarvo);
    sim::FailNext("UpdateNetworkInfoToTRV", -201);
    container->OnApply();
    EXPECT_EQ(sim::CallCount("SelectNetworkInfoFromTRV"), 1) << "read again";
    EXPECT_EQ(sim::ReaderRestarts(kTarvo), restarts);
    EXPECT_EQ(page->m_nPort, 1470) << "shows what the reader holds";
    EXPECT_EQ(CopyCalls(), 0);

    // A fixed address of zeros.
    Pick(page->m_ctrls.radioDhcpNotUse);
    TypeAddress(page->m_ctrls.ctrlIP, "0.0.0.0");
    ExpectMessageBox(wxID_OK);
    sim::Reset();
    container->OnApply();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Wrong IP Address."});
    EXPECT_EQ(sim::CallCount("UpdateNetworkInfoToTRV"), 0);
}

TEST_F(NetworkPages, ADhcpReaderShownAfterAFixedOneKeepsItsOwnGatewayAndSubnet)
{
    constexpr uint32_t kFixed = kMarks | 0x80;
    constexpr uint32_t kDhcp = kMarks | 0x81;
    AddNetworkReader(kFixed, MODEL_TARVO, "Fixed", "10.0.8.80");
    AddNetworkReader(kDhcp, MODEL_TARVO, "Dhcp", "172.16.4.81");
    NetworkInfo dhcp = HeldNetwork(kDhcp);
    dhcp.bDHCP = 1;
    CopyRecordText(dhcp.szIPAddress, "0.0.0.0");
    ASSERT_EQ(sim::WriteNetwork(kDhcp, &dhcp), 0);
    SeedServerCopy(kDhcp, "172.16.4.81");
    OpenDeviceMode();
    ASSERT_NE(ShowNetwork(kFixed, MODEL_TARVO), nullptr);
    CReaderInfoBasic* container = ShowNetwork(kDhcp, MODEL_TARVO);
    ASSERT_NE(container, nullptr);
    CNetworkPageB* page = PageB(container);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_nDhcp, 0);
    EXPECT_EQ(page->m_ctrls.ctrlIP->GetAddressText(), "172.16.4.81") << "as the device list knows it";
    EXPECT_EQ(page->m_ctrls.ctrlGateway->GetAddressText(), "172.16.4.1");

    Type(page->m_ctrls.editPort, "1600");
    container->OnApply();
    EXPECT_STREQ(HeldNetwork(kDhcp).szGateway, "172.16.4.1");
    ReaderNetworkInfo copy{};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectReaderNetworkInfo, kDhcp, &copy), 0);
    EXPECT_STREQ(copy.szGateway, "172.16.4.1");
    EXPECT_EQ(copy.nPort, 1600u);
}

TEST_F(NetworkPages, ApplyToOthersAsksOnceBeforeCopyingPresetKeys)
{
    constexpr uint32_t kSource = kMarks | 0x90;
    const uint32_t targets[] = {kMarks | 0x91, kMarks | 0x92};
    AddNetworkReader(kSource, MODEL_LUNET, "L0", "10.0.9.90");
    AddNetworkReader(targets[0], MODEL_LUNET, "L1", "10.0.9.91");
    AddNetworkReader(targets[1], MODEL_LUNET, "L2", "10.0.9.92");
    SeedServerCopy(targets[0], "10.0.9.91");
    SeedServerCopy(targets[1], "10.0.9.92");
    WlanConfig own{};
    CopyRecordText(own.presets[0].szESSID, "target-own");
    for (uint32_t target : targets)
        ASSERT_EQ(sim::WriteSection(target, sim::kSectionNetworkWlan, &own, sizeof own), 0);
    WlanConfig source{};
    CopyRecordText(source.presets[0].szESSID, "source-net");
    CopyRecordText(source.presets[0].szPassphrase, "correct horse battery");
    ASSERT_EQ(sim::WriteSection(kSource, sim::kSectionNetworkWlan, &source, sizeof source), 0);
    OpenDeviceMode();
    CReaderInfoBasic* container = ShowNetwork(kSource, MODEL_LUNET);
    ASSERT_NE(container, nullptr);
    CNetworkPageB* page = PageB(container);
    ASSERT_NE(page, nullptr);
    Type(page->m_ctrls.editPort, "1700");

    for (int answer : {wxID_NO, wxID_YES}) {
        SCOPED_TRACE(answer);
        ClearModals();
        ExpectMessageBox(wxID_OK);
        ExpectModal(PickApplyTargets({"L1", "L2"}, CApplytoOthersTreeDlg::SCOPE_CURRENT_PAGE));
        ExpectMessageBox(answer); // asked once for both readers
        container->ApplyToOthers();
        EXPECT_EQ(MessageTexts().size(), 2u);
        for (uint32_t target : targets) {
            WlanConfig held{};
            ASSERT_EQ(sim::ReadSection(target, sim::kSectionNetworkWlan, &held, sizeof held), 0);
            EXPECT_STREQ(held.presets[0].szESSID, answer == wxID_YES ? "source-net" : "target-own");
            EXPECT_EQ(HeldNetwork(target).nPort, 1700u);
            EXPECT_STREQ(HeldNetwork(target).szIPAddress, target == targets[0] ? "10.0.9.91" : "10.0.9.92");
        }
        // The page's section keeps its own reader's address.
        EXPECT_STREQ(page->m_net.szIPAddress, "10.0.9.90");
    }
}

TEST_F(NetworkPages, ApplyToOthersBringsEachTargetsServerCopyInLineInEitherGeneration)
{
    struct Case {
        uint32_t model;
        int scope;
    };
    const Case cases[] = {
        {MODEL_ORVEX, CApplytoOthersTreeDlg::SCOPE_ALL_PAGES},
        {MODEL_TARVO, CApplytoOthersTreeDlg::SCOPE_CURRENT_PAGE},
        {MODEL_TARVO, CApplytoOthersTreeDlg::SCOPE_ALL_PAGES},
    };
    uint32_t number = 0xB0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " scope " + std::to_string(c.scope));
        const uint32_t source = kMarks | number, target = kMarks | (number + 1);
        const std::string sourceAddress = "10.0.11." + std::to_string(number);
        const std::string targetAddress = "10.0.11." + std::to_string(number + 1);
        const std::string targetName = "T" + std::to_string(number + 1);
        const std::string gateway = "10.0.11." + std::to_string(200 + number % 16);
        AddNetworkReader(source, c.model, "S" + std::to_string(number), sourceAddress);
        AddNetworkReader(target, c.model, targetName, targetAddress);
        SeedServerCopy(source, sourceAddress);
        SeedServerCopy(target, targetAddress);
        number += 2;
        frame.reset();
        OpenDeviceMode();
        CReaderInfoBasic* container = ShowNetwork(source, c.model);
        ASSERT_NE(container, nullptr);
        CNetworkPageA* pageA = PageA(container);
        CNetworkPageB* pageB = PageB(container);
        ASSERT_TRUE(pageA || pageB);
        TypeAddress((pageA ? pageA->m_ctrls : pageB->m_ctrls).ctrlGateway, gateway);

        ClearModals();
        ExpectMessageBox(wxID_OK); // the note that addresses are not transferred
        ExpectModal(PickApplyTargets({targetName}, c.scope));
        container->ApplyToOthers();
        EXPECT_STREQ(HeldNetwork(target).szGateway, gateway.c_str());
        ReaderNetworkInfo copy{};
        ASSERT_EQ(OSTREL_CALL(Fleet, SelectReaderNetworkInfo, target, &copy), 0);
        EXPECT_STREQ(copy.szGateway, gateway.c_str());
        EXPECT_STREQ(copy.szIPAddress, targetAddress.c_str()) << "the target keeps its own address";
    }
}

TEST_F(NetworkPages, ANewcomerChangesPortAndGatewayThenAWirelessPreset)
{
    constexpr uint32_t kOrvex = kMarks | 0xA0;
    constexpr uint32_t kLunet = kMarks | 0xA1;
    AddNetworkReader(kOrvex, MODEL_ORVEX, "Front door", "192.168.1.160");
    AddNetworkReader(kLunet, MODEL_LUNET, "Canteen", "192.168.1.161");
    SeedServerCopy(kOrvex, "192.168.1.160");
    SeedServerCopy(kLunet, "192.168.1.161");
    OpenDeviceMode();
    (*frame)->SetSize(1180, 780);
    if (!ScreenshotFolder().empty()) {
        (*frame)->Show();
        (*frame)->m_pDeviceTree->ExpandAll();
    }
    CReaderInfoBasic* orvex = ShowNetwork(kOrvex, MODEL_ORVEX);
    ASSERT_NE(orvex, nullptr);
    CNetworkPageA* pageA = PageA(orvex);
    ASSERT_NE(pageA, nullptr);
    Type(pageA->m_ctrls.editPort, "1481");
    TypeAddress(pageA->m_ctrls.ctrlGateway, "192.168.1.254");
    orvex->OnApply();
    if (!ScreenshotFolder().empty())
        SaveScreenshot(frame->frame.get(), "network-orvex.png");

    CReaderInfoBasic* lunet = ShowNetwork(kLunet, MODEL_LUNET);
    ASSERT_NE(lunet, nullptr);
    orvex = ShowNetwork(kOrvex, MODEL_ORVEX);
    pageA = PageA(orvex);
    EXPECT_EQ(pageA->m_ctrls.editPort->GetValue(), "1481");
    EXPECT_EQ(pageA->m_ctrls.ctrlGateway->GetAddressText(), "192.168.1.254");

    lunet = ShowNetwork(kLunet, MODEL_LUNET);
    CNetworkPageB* pageB = PageB(lunet);
    ASSERT_NE(pageB, nullptr);
    EXPECT_FALSE(pageB->m_btnWlanSetting->IsEnabled());
    Choose(pageB->m_comboLanType, "Wireless LAN");
    EXPECT_TRUE(pageB->m_btnWlanSetting->IsEnabled());
    Choose(pageB->m_comboPreset, "Preset #2");
    Choose(pageB->m_comboRs232Baud, "57600");
    EXPECT_EQ(Selected(pageB->m_comboRs485Baud), "Not Use");
    ExpectModal([](wxDialog* shown) -> int {
        auto* dialog = dynamic_cast<CSetupTRVWLAN*>(shown);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return wxID_CANCEL;
        dialog->InitDialog();
        EXPECT_EQ(dialog->m_nPresetIndex, 1);
        EXPECT_TRUE(dialog->m_editNetworkKey->HasFlag(wxTE_PASSWORD));
        // Shown for the picture, the dialog takes the preset in again.
        SaveHiddenWindowScreenshot(dialog, "network-wlan-dialog.png");
        EXPECT_EQ(dialog->m_editESSID->GetValue(), "canteen-ap");
        Type(dialog->m_editPresetName, "Office");
        Choose(dialog->m_comboAuthentication, "WPA_PSK");
        Choose(dialog->m_comboEncryption, "AES");
        Type(dialog->m_editNetworkKey, "s3cret-passphrase");
        Type(dialog->m_editConfirmKey, "s3cret-passphrase");
        Click(dialog, wxID_OK);
        EXPECT_EQ(dialog->GetReturnCode(), wxID_OK) << MessageTexts().size();
        return dialog->GetReturnCode();
    });
    CopyRecordText(pageB->m_wlan.presets[1].szESSID, "canteen-ap"); // as the reader held it
    pageB->OnWlanSetting();
    EXPECT_STREQ(pageB->m_wlan.presets[1].szESSID, "canteen-ap");
    if (!ScreenshotFolder().empty())
        SaveScreenshot(frame->frame.get(), "network-lunet.png");
    lunet->OnApply();
    WlanConfig held{};
    ASSERT_EQ(sim::ReadSection(kLunet, sim::kSectionNetworkWlan, &held, sizeof held), 0);
    EXPECT_EQ(held.nPreset, 1u);
    EXPECT_STREQ(held.presets[1].szESSID, "canteen-ap");
    EXPECT_STREQ(held.presets[1].szPassphrase, "s3cret-passphrase");
    EXPECT_EQ(HeldNetwork(kLunet).nLanType, 2u);
    EXPECT_EQ(HeldSerial(kLunet, sim::kSectionNetworkSerial).nRS485Baud, 0u);
    EXPECT_EQ(HeldSerial(kLunet, sim::kSectionNetworkSerial).nRS232Baud, 57600u);
}

} // namespace
