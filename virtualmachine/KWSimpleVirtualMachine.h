// The script machine that scripted objects are built on: one shared loaded
// image and static area, one bound class and member area per machine.
#pragma once

#include <string>

#include "VMCore.h"

class KWFile;

class KWSimpleVirtualMachine : public VMCore
{
public:
    KWSimpleVirtualMachine();
    explicit KWSimpleVirtualMachine(const std::string& strClassName);
    ~KWSimpleVirtualMachine() override;

    bool Bind(const std::string& strClassName);
    bool IsBound() const { return mbBound; }

    // The shared image: strPath has no extension.
    static bool Initialize(const std::string& strPath);
    static bool Initialize(KWFile* pFile);
    static bool Destroy();

    static VMCodeManager mCodeManager;
    static VMStaticArea mStaticArea;
    static bool mbIsCodeManagerInitialized;

private:
    bool mbBound = false;
};
