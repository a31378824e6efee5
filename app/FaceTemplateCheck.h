#pragma once

// The face-template check with the installation's own template encryption:
// while it is on, the working data key deciphers the templates for the checks.

#include <cstdint>

#include "app/core/FaceTemplates.h"

int CheckFaceTemplates(CObLinkedList* pList, uint32_t nUserIdn);
