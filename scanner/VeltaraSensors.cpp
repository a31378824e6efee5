/*
 * Hands the scanner library a set of plain functions for each of four sensor types, made from
 * templates over the sensor classes. A set can create a sensor, tell whether its device was found,
 * read its serial number and device data, and give its module path. The library works with
 * CFingerprintSensor pointers, and the functions other than Create and NoModulePath cast back to
 * the class they were made for.
 */
#include "scanner/VeltaraSensors.h"

#include "scanner/ScannerLibrary.h"
#include "scanner/VeltaraSensor.h"
#include "scanner/VeltaraSensor2.h"
#include "scanner/VeltaraSensor3.h"
#include "scanner/VeltaraSensor4.h"

namespace {

template <class Sensor>
CFingerprintSensor* Create(int deviceIndex)
{
    return new Sensor(deviceIndex);
}

template <class Sensor>
int Serial(CFingerprintSensor* sensor, char* serial)
{
    // The cast is unchecked, so the pointer must come from Create with the same Sensor.
    return static_cast<Sensor*>(sensor)->ReadSerialNumber(serial);
}

template <class Sensor>
int DeviceData(CFingerprintSensor* sensor, uint8_t* data)
{
    return static_cast<Sensor*>(sensor)->ReadDeviceData(data);
}

template <class Sensor>
std::string ModulePath(CFingerprintSensor* sensor)
{
    return static_cast<Sensor*>(sensor)->DevicePath();
}

// Registered for type 1, whose module path is reported as an empty string.
std::string NoModulePath(CFingerprintSensor*)
{
    return {};
}

// A sensor whose device did not open has no device index.
template <class Sensor>
bool DeviceFound(CFingerprintSensor* sensor)
{
    return static_cast<Sensor*>(sensor)->m_nDeviceIndex != -1;
}

} // namespace

void RegisterCaptureModuleSensors()
{
    RegisterSensorType(kSensorVeltara, {Create<CVeltaraSensor>, DeviceFound<CVeltaraSensor>, Serial<CVeltaraSensor>,
                                        DeviceData<CVeltaraSensor>, NoModulePath});
    RegisterSensorType(kSensorVeltaraWQ2,
                       {Create<CVeltaraSensor2>, DeviceFound<CVeltaraSensor2>, Serial<CVeltaraSensor2>,
                        DeviceData<CVeltaraSensor2>, ModulePath<CVeltaraSensor2>});
    RegisterSensorType(kSensorVeltaraWJ,
                       {Create<CVeltaraSensor3>, DeviceFound<CVeltaraSensor3>, Serial<CVeltaraSensor3>,
                        DeviceData<CVeltaraSensor3>, ModulePath<CVeltaraSensor3>});
    RegisterSensorType(kSensorVeltaraWQ4,
                       {Create<CVeltaraSensor4>, DeviceFound<CVeltaraSensor4>, Serial<CVeltaraSensor4>,
                        DeviceData<CVeltaraSensor4>, ModulePath<CVeltaraSensor4>});
}
