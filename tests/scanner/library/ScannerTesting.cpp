#include "tests/scanner/library/ScannerTesting.h"

#include "tests/support/TempDir.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace scannertest {

// dlsym returns an untyped pointer, or null for a name the module does not export. The caller
// picks Fn, so it must match the real signature; the compiler cannot check that.
template <class Fn>
Fn Resolve(void* module, const char* name)
{
    return reinterpret_cast<Fn>(dlsym(module, name));
}

DigentSim::DigentSim()
{
    const std::string path = (ostrel::test::BinDir() / kDigentWrapperFile).string();
    // RTLD_NOW binds all symbols at once, so an incomplete wrapper fails here and not in the
    // middle of a test. RTLD_LOCAL keeps its names from resolving symbols in other libraries.
    module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // A constructor cannot return an error, so the failure is recorded for the running test
        // and all function pointers stay null.
        ADD_FAILURE() << "stand-in wrapper not loaded: " << dlerror();
        return;
    }
    Reset = Resolve<DigentSim_ResetFn>(module, "DigentSim_Reset");
    Attach = Resolve<DigentSim_AttachFn>(module, "DigentSim_Attach");
    Detach = Resolve<DigentSim_DetachFn>(module, "DigentSim_Detach");
    Queue = Resolve<DigentSim_QueueFn>(module, "DigentSim_Queue");
    SetOtherwise = Resolve<DigentSim_SetOtherwiseFn>(module, "DigentSim_SetOtherwise");
    SetCaptureDelay = Resolve<DigentSim_SetCaptureDelayFn>(module, "DigentSim_SetCaptureDelay");
    CaptureCalls = Resolve<DigentSim_CaptureCallsFn>(module, "DigentSim_CaptureCalls");
    OpenHandles = Resolve<DigentSim_OpenHandlesFn>(module, "DigentSim_OpenHandles");
    MaxConcurrentCaptures = Resolve<DigentSim_MaxConcurrentCapturesFn>(module, "DigentSim_MaxConcurrentCaptures");
    // Drops scanners and queued answers left by an earlier user, as the module may have stayed
    // loaded.
    Reset();
}

DigentSim::~DigentSim()
{
    if (module) {
        // Reset lives inside the module, so it has to run before the handle is closed.
        Reset();
        dlclose(module);
    }
}

// The pointers are valid only while `module` stays loaded, so the caller has to keep it open for
// as long as it uses them.
DigentEntryPoints WrapperEntryPoints(void* module)
{
    DigentEntryPoints dfp;
    dfp.open = Resolve<DFP_OpenFn>(module, "DFP_Open");
    dfp.close = Resolve<DFP_CloseFn>(module, "DFP_Close");
    dfp.getUserData = Resolve<DFP_GetUserDataFn>(module, "DFP_GetUserData");
    dfp.getSerial = Resolve<DFP_GetSerialFn>(module, "DFP_GetSerial");
    dfp.captureImage = Resolve<DFP_CaptureImageFn>(module, "DFP_CaptureImage");
    return dfp;
}

// Any type other than WQ2 and WJ gets the WQ4 product, as it gets the WQ4 name in NameOfType; the
// two have to stay in step.
uint16_t ProductOfType(int type)
{
    return type == kSensorVeltaraWQ2 ? kProductWQ2 : type == kSensorVeltaraWJ ? kProductWJ : kProductWQ4;
}

const char* NameOfType(int type)
{
    return type == kSensorVeltaraWQ2 ? "Veltara Fingerprint Scanner"
           : type == kSensorVeltaraWJ ? "Veltara Pimla Plus"
                                      : "Veltara Fingerprint Scanner(Ver.02)";
}

std::shared_ptr<ostrel::usb::ScriptedModule> MakeModule(const std::string& serial)
{
    auto module = std::make_shared<ostrel::usb::ScriptedModule>();
    // The answer always has 32 bytes: "WJ-1" is followed by 28 zeros, while a serial of 32 or more
    // characters fills it and leaves no terminating zero.
    std::vector<uint8_t> text(32, 0);
    memcpy(text.data(), serial.data(), std::min<size_t>(serial.size(), 32));
    module->Answer(201, text);
    module->Answer(199, {0x5A, 0xA5});
    return module;
}

namespace {

// A sensor without a device is a normal result of probing: the constructor does not fail, and
// Found tells the library whether a device was opened.
class CModuleSensor : public CFingerprintSensor {
public:
    CModuleSensor(int type, int deviceIndex) : m_type(type)
    {
        auto& bus = ostrel::usb::GetUsbBus();
        const auto devices = bus.Enumerate(GetScannerVendorId());
        // The index counts all devices of the vendor, not those of one type. With a WQ2 at 0 and a
        // WJ at 1, a WJ sensor created for index 0 stays without a device and the one for index 1
        // opens it.
        if (deviceIndex >= 0 && deviceIndex < static_cast<int>(devices.size()) &&
            devices[deviceIndex].productId == ProductOfType(type))
            m_device = bus.Open(devices[deviceIndex].path);
        GetSensorImageSize(type, &m_width, &m_height);
        m_image.resize(static_cast<size_t>(m_width) * m_height);
    }
    void OpenDevice() override {}
    // Closes the device by destroying it; afterwards captures and reads return 0 and IsConnected
    // reports 0.
    void ForgetDevice() override { m_device.reset(); }
    const char* GetName() override { return NameOfType(m_type); }
    const char* GetVendor() override { return "Veltara"; }
    // Polls the bulk pipe until a full image, an abort, the loss of the device or the timeout. On
    // success the caller gets a pointer into m_image, which the sensor owns and the next capture
    // overwrites.
    int CaptureRawImage(uint8_t** image, int* width, int* height) override
    {
        if (!m_device)
            return 0;
        // Clears an abort left over from an earlier capture, which would otherwise end this one at
        // once. Clearing the idle event then tells other threads that a capture is running.
        m_abortEvent.Reset();
        m_idleEvent.Reset();
        const auto start = std::chrono::steady_clock::now();
        int result = 0;
        while (!m_abortEvent.IsSet() && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(m_nCaptureTimeout)) {
            const int n = m_device->BulkTransfer(0x82, m_image.data(), static_cast<int>(m_image.size()), 10);
            // Only a complete frame counts, for a WJ 260 x 340 = 88400 bytes. A shorter transfer
            // is dropped and the poll goes on.
            if (n == static_cast<int>(m_image.size())) {
                *image = m_image.data();
                *width = m_width;
                *height = m_height;
                result = 1;
                break;
            }
            // A device that is gone will not come back on this handle, so waiting for the timeout
            // would be pointless.
            if (n == ostrel::usb::kUsbNoDevice)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Every way out of the loop passes here, so whoever waits for the sensor to become idle is
        // released after a failure too.
        m_idleEvent.Set();
        return result;
    }
    int IsFingerOn() override { return 0; }
    int IsConnected() override { return m_device ? 1 : 0; }

    int Read(uint8_t request, uint8_t* buffer, int length)
    {
        return m_device ? m_device->ControlTransfer(ostrel::usb::kUsbVendorIn, request, 2, 8, buffer,
                                                    static_cast<uint16_t>(length), 1000)
                        : 0;
    }

    int m_type;
    std::unique_ptr<ostrel::usb::UsbDevice> m_device;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_image;
};

// The registered create function takes only a device index, so the type is built in as a template
// argument. The caller owns the returned sensor.
template <int Type>
CFingerprintSensor* Create(int deviceIndex)
{
    return new CModuleSensor(Type, deviceIndex);
}

// The cast here and in the functions below is valid because they are registered only together with
// Create, which makes nothing but CModuleSensor objects.
bool Found(CFingerprintSensor* s)
{
    return static_cast<CModuleSensor*>(s)->m_device != nullptr;
}

// Writes up to 32 bytes and adds no terminating zero, so the buffer needs room for 32 and the
// caller has to end the string itself.
int Serial(CFingerprintSensor* s, char* serial)
{
    return static_cast<CModuleSensor*>(s)->Read(201, reinterpret_cast<uint8_t*>(serial), 32);
}

int DeviceData(CFingerprintSensor* s, uint8_t* data)
{
    return static_cast<CModuleSensor*>(s)->Read(199, data, 2);
}

std::string Path(CFingerprintSensor* s)
{
    auto* sensor = static_cast<CModuleSensor*>(s);
    return sensor->m_device ? sensor->m_device->Info().path : std::string();
}

} // namespace

void RegisterModuleSensors()
{
    RegisterSensorType(kSensorVeltaraWQ2, {Create<kSensorVeltaraWQ2>, Found, Serial, DeviceData, Path});
    RegisterSensorType(kSensorVeltaraWJ, {Create<kSensorVeltaraWJ>, Found, Serial, DeviceData, Path});
    RegisterSensorType(kSensorVeltaraWQ4, {Create<kSensorVeltaraWQ4>, Found, Serial, DeviceData, Path});
}

namespace {
// Guards the vectors while callbacks append to them. Tests read them without it, after
// bus.WaitIdle.
std::mutex g_logMutex;
}

// The lambdas capture nothing so that they convert to plain function pointers; the log itself
// travels as the user value. It must therefore stay alive until the callbacks are replaced, as the
// fixture does in TearDown.
void HotplugLog::Install()
{
    SetScannerCallback(
        [](const char* id, int event, void* value) {
            std::lock_guard<std::mutex> lock(g_logMutex);
            // The count is taken inside the callback, so it shows the table as the library had it
            // at that moment and not as the test finds it later.
            static_cast<HotplugLog*>(value)->calls.push_back({id, event, GetScannerCount()});
            return 1;
        },
        this);
    SetScannerNoticeHandler(
        [](const char* text, void* value) {
            std::lock_guard<std::mutex> lock(g_logMutex);
            static_cast<HotplugLog*>(value)->notices.push_back(text);
        },
        this);
}

} // namespace scannertest
