// The guide's patrol paths that the seeds' saves were written for: paths of
// 3, 1 and 2 waypoints, loaded as the mission loads them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "KWFile.h"
#include "RZHikingGuide.h"

namespace tw_fuzz
{
inline void Put16(std::vector<uint8_t>& bytes, uint32_t ul)
{
    bytes.push_back(static_cast<uint8_t>(ul));
    bytes.push_back(static_cast<uint8_t>(ul >> 8));
}

// With bMacro, the first path's second waypoint carries 3 macro bytes.
inline void LoadPatrolPaths(RZHikingGuide& guide, bool bMacro)
{
    std::vector<uint8_t> bytes = {1, 0, 0, 0};
    const std::vector<std::vector<std::pair<int, int>>> paths = {
        {{100, 450}, {900, 450}, {900, 900}}, {{-5, 70}}, {{205, 645}, {300, 640}}};
    Put16(bytes, static_cast<uint32_t>(paths.size()));
    for (size_t ulPath = 0; ulPath < paths.size(); ++ulPath)
    {
        Put16(bytes, static_cast<uint32_t>(paths[ulPath].size()));
        for (size_t ul = 0; ul < paths[ulPath].size(); ++ul)
        {
            const bool bMacroHere = bMacro && ulPath == 0 && ul == 1;
            Put16(bytes, static_cast<uint32_t>(paths[ulPath][ul].first));
            Put16(bytes, static_cast<uint32_t>(paths[ulPath][ul].second));
            Put16(bytes, 0);
            Put16(bytes, 0);
            bytes.push_back(0);
            Put16(bytes, bMacroHere ? 3 : 0);
            if (bMacroHere)
                bytes.insert(bytes.end(), {1, 2, 3});
        }
    }
    std::FILE* pStream = ::fmemopen(bytes.data(), bytes.size(), "rb");
    KWFile file(pStream, true);
    guide.LoadAllPathesFromFile(file);
    std::fclose(pStream);
}
}  // namespace tw_fuzz
