// The sound data readers: the first byte chooses the effect bank (0), the
// menu bank (1) or the level chunk "SND " (any other value); the rest is the
// stream. The sources read are then measured from a listen point and
// finalized against the cache's source samples.
#include "FuzzSupport.h"
#include "KWGeo3D.h"
#include "RZSoundCache.h"
#include "RZSoundGeometry.h"
#include "RZSoundSource.h"
#include "Toolbox.h"

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    if (size < 1)
        return 0;
    const uint8_t ubWhich = pData[0];
    gstackChunkSize.clear();
    tw_fuzz::RunOnStream(pData + 1, size - 1, [&](KWFile& file) {
        RZSoundCache cache;
        if (ubWhich == 0)
        {
            cache.ReadFXBank(file);
            for (const auto& group : cache.mmapFXGroups)
                for (RZmaterial material : {0u, 3u, 9u, 10u})
                    cache.GetFXSample(false, group.first, material);
            return;
        }
        if (ubWhich == 1)
        {
            cache.ReadMenuBank(file);
            return;
        }
        RZSoundSourceManager manager(&cache);
        std::set<uint32_t> setIds;
        manager.InitializeSoundSourcesFromProtoStream(file, setIds);
        cache.InitializeSoundSourceCache(setIds);
        manager.FinalizeSoundSources();
        RZSoundGeometry geometry;
        geometry.mfEffectsFactor = 1.0f;
        geometry.mListenPoint = KWGeoPoint2D(100.0f, 200.0f);
        KWGeoPoint3D at(100.0f, 200.0f, 30.0f);
        for (int32_t sl = 0; sl < manager.GetSources().Size(); ++sl)
        {
            RZSoundSource* pSource = manager.GetSoundSource(static_cast<uint32_t>(sl));
            RZSoundSettings settings;
            settings.mType = RZSS_SOURCE;
            settings.mpObject = pSource;
            RZPlayingParameters params;
            if (geometry.GetLogicalPlayingParams(settings, false, params))
                geometry.Get2DPlayingParams(params);
            pSource->mbActive = true;
            pSource->GetNoiseCoveringVolumeFor(at);
            pSource->DrawDelay();
        }
    });
    gstackChunkSize.clear();
    return 0;
}
