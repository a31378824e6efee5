#pragma once

// The sensors of the scanner maker's own scanners, as the scanner library
// makes them: type 1 the first-generation sensor, 2 the WQ2 sensor, 3 the WJ
// sensor, 4 the WQ4 sensor.

// Registers the four types with the scanner library (RegisterSensorType).
void RegisterCaptureModuleSensors();
