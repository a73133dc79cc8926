/*
 * Ties each script machine to one class of the loaded bytecode. Every machine hands the same
 * static code manager and static area to VMCore, so the image is loaded once through Initialize
 * and machines are then bound to a class by name, either in the constructor or later through Bind.
 * Destroy drops the image and the static area for all machines together.
 */
#include "KWSimpleVirtualMachine.h"

#include "KWError.h"

VMCodeManager KWSimpleVirtualMachine::mCodeManager;
VMStaticArea KWSimpleVirtualMachine::mStaticArea(0);
bool KWSimpleVirtualMachine::mbIsCodeManagerInitialized = false;

KWSimpleVirtualMachine::KWSimpleVirtualMachine() : VMCore(mCodeManager, mStaticArea) {}

KWSimpleVirtualMachine::KWSimpleVirtualMachine(const std::string& strClassName)
    : VMCore(mCodeManager, mStaticArea)
{
    mbBound = NewClass(strClassName);
    if (!mbBound)
        HDU::DavuPrintf("KWSimpleVirtualMachine::KWSimpleVirtualMachine: Unable to find the name of class %s\n",
                        strClassName.c_str());
}

KWSimpleVirtualMachine::~KWSimpleVirtualMachine()
{
    if (mbBound)
        DeleteClass();
}

bool KWSimpleVirtualMachine::Bind(const std::string& strClassName)
{
    mbBound = NewClass(strClassName);
    if (!mbBound)
        KWError(false, "KWSimpleVirtualMachine", __LINE__, "Bind failed, unable to find the class %s\n",
                strClassName.c_str());
    return mbBound;
}

bool KWSimpleVirtualMachine::Initialize(const std::string& strPath)
{
    // Load returns the number of items read and 0 when the file cannot be opened or is damaged, so
    // a non-zero count means success.
    mbIsCodeManagerInitialized = mCodeManager.Load(strPath.c_str()) != 0;
    if (!mbIsCodeManagerInitialized)
        HDU::DavuPrintf("KWSimpleVirtualMachine::Initialize: Unable to load the bytecode file %s\n", strPath.c_str());
    return mbIsCodeManagerInitialized;
}

bool KWSimpleVirtualMachine::Initialize(KWFile* pFile)
{
    mbIsCodeManagerInitialized = mCodeManager.Load(pFile) != 0;
    if (!mbIsCodeManagerInitialized)
        HDU::DavuPrintf("KWSimpleVirtualMachine::Initialize: Unable to load the bytecode from kwfile\n");
    return mbIsCodeManagerInitialized;
}

bool KWSimpleVirtualMachine::Destroy()
{
    mbIsCodeManagerInitialized = false;
    mCodeManager.Destroy();
    mStaticArea.Release();
    return true;
}
