/*
 * Passes the working data key to the three-argument check, or null while encryption is off.
 */
#include "app/FaceTemplateCheck.h"

#include "app/PalisarApp.h"

int CheckFaceTemplates(CObLinkedList* pList, uint32_t nUserIdn)
{
    const CPalisarApp& app = TheApp();
    return CheckFaceTemplates(pList, nUserIdn, app.m_bTemplateEncryption ? app.m_WorkKeyA : nullptr);
}
