// The path graph: reading it from the motion chunk, the sector conversion
// and the switching of nodes, links and obstacle sectors by area states.
#include <utility>
#include <vector>

#include "KWError.h"
#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZPathFinder.h"
#include "RZSectorMotion.h"

namespace
{
const char* const kSource = "RZpathfinder";

// Fatal unless the fixed part of a record fits in what is left of the chunk.
void Need(KWFile& file, uint32_t ulBytes, const char* pszWhat)
{
    RZFastFindGrid::CheckCount(file, 1, ulBytes, pszWhat);
}

template <typename T>
T Read(KWFile& file)
{
    T value{};
    file.SerializeValue(value);
    return value;
}

// True when every bit of the mask is set in the state. Mask 0x4 is contained in state 0x5, mask
// 0x6 is not. A mask of 0 is contained in any state, so whatever carries it stays switched on.
bool Contains(uint32_t ulMask, uint32_t ulState) { return (ulMask & ulState) == ulMask; }

// A sector of another class, or a null pointer, fails the cast and gets mask 0; SetStateArea then
// never switches it off.
uint32_t MaskOf(RZSector* pSector)
{
    const RZSectorMotion* pMotion = dynamic_cast<const RZSectorMotion*>(pSector);
    return pMotion != nullptr ? pMotion->mulStateMask : 0;
}

// Where a link's end lies while the graph is read: the obstacles' node blocks.
struct Block
{
    RZpathGraphNode* mpNodes = nullptr;
    uint16_t muwCount = 0;
};
}  // namespace

// Centre of an actor's box, with half sizes h, when it touches corner p from the side of one
// place. Exactly one bit must be set: with p (100, 50) and h (8, 4), place 2 gives (108, 46),
// while a combination such as 3 falls to the default and gives (0, 0).
KWGeoPoint2D RZPathFinder::DockingPoint(const KWGeoPoint2D& p, uint8_t ubPlace, const KWGeoVector2D& h)
{
    switch (ubPlace)
    {
    case 1:
        return KWGeoPoint2D(p.x - h.x, p.y - h.y);
    case 2:
        return KWGeoPoint2D(p.x + h.x, p.y - h.y);
    case 4:
        return KWGeoPoint2D(p.x + h.x, p.y + h.y);
    case 8:
        return KWGeoPoint2D(p.x - h.x, p.y + h.y);
    default:
        return KWGeoPoint2D(0.0f, 0.0f);
    }
}

// Reads the chunk in stream order: size classes, layers with their areas, obstacles and nodes,
// then links, then configurations. Nodes and links refer to each other by index, so the indices
// are parked in local tables and turned into pointers once the records exist. SetObstacles must
// have run before, as the counts here are compared with the motion layers.
bool RZPathFinder::InitializeGraphFromProtoStream(KWFile& file)
{
    Need(file, 2, "Path graph");
    const uint16_t uwSizes = Read<uint16_t>(file);
    RZFastFindGrid::CheckCount(file, uwSizes, 8, "Path graph's size classes");
    for (uint32_t ul = 0; ul < uwSizes; ++ul)
    {
        const float fX = Read<float>(file);
        const float fY = Read<float>(file);
        mListHalfDiagonals.InsertLast(KWGeoVector2D(fX, fY));
        if (mpGrid != nullptr)
            mpGrid->GetMoveBoxHalfSizes().InsertLast(KWGeoVector2D(fX, fY));
    }

    Need(file, 2, "Path graph");
    const uint16_t uwLayers = Read<uint16_t>(file);
    if (uwLayers != mlpListMoveLayers->GetSize())
        KWError(true, kSource, __LINE__, "VERBOTEN : Path graph counts %u layers, the motion chunk %u !", uwLayers,
                mlpListMoveLayers->GetSize());
    RZFastFindGrid::CheckCount(file, uwLayers, 2, "Path graph's layers");
    // Node blocks by layer, area and obstacle: the links come later in the stream and name their
    // ends by these indices.
    std::vector<std::vector<std::vector<Block>>> blocks(uwLayers);
    std::vector<std::pair<RZpathGraphNode*, std::vector<uint16_t>>> nodeLinks;
    for (uint16_t uwLayer = 0; uwLayer < uwLayers; ++uwLayer)
    {
        const uint16_t uwAreas = Read<uint16_t>(file);
        const RZmotionLayer* pMoves = (*mlpListMoveLayers)[uwLayer];
        if (uwAreas != pMoves->GetSize())
            KWError(true, kSource, __LINE__, "VERBOTEN : Path graph layer %u counts %u areas, the motion chunk %u !",
                    uwLayer, uwAreas, pMoves->GetSize());
        RZFastFindGrid::CheckCount(file, uwAreas, 2, "Path graph layer's areas");
        // The active graph, the alternative graph and the states grow together, so that one layer
        // and area index fits all three.
        mListPathGraphLayers.InsertLast(RZpathGraphLayer());
        mListAlternativePathGraphLayers.InsertLast(RZpathGraphLayer());
        marrayStates.InsertLast(KWArray<uint32_t>());
        blocks[uwLayer].resize(uwAreas);
        for (uint16_t uwArea = 0; uwArea < uwAreas; ++uwArea)
        {
            mListPathGraphLayers[uwLayer].InsertLast(RZpathGraphArea());
            mListAlternativePathGraphLayers[uwLayer].InsertLast(RZpathGraphArea());
            marrayStates[uwLayer].InsertLast(0);
            RZpathGraphArea& active = mListPathGraphLayers[uwLayer][uwArea];
            RZpathGraphArea& alternative = mListAlternativePathGraphLayers[uwLayer][uwArea];
            const uint16_t uwObstacles = Read<uint16_t>(file);
            RZFastFindGrid::CheckCount(file, uwObstacles, 2, "Path graph area's obstacles");
            for (uint16_t uwObstacle = 0; uwObstacle < uwObstacles; ++uwObstacle)
            {
                // Both sides get an entry for each obstacle, even one without nodes, because
                // SetStateArea moves nodes between lists of the same obstacle index.
                active.InsertLast(RZpathObstacleNodes());
                alternative.InsertLast(RZpathObstacleNodes());
                const uint16_t uwNodes = Read<uint16_t>(file);
                // A node: its count, places, three points, mask and link count.
                RZFastFindGrid::CheckCount(file, uwNodes, 20u + uwSizes, "Path graph obstacle's nodes");
                // One block at full size: links, node lists and the open list hold pointers to
                // these nodes, so they must not move later.
                RZpathGraphNode* pBlock = new RZpathGraphNode[uwNodes];
                mvNodeBlocks.emplace_back(pBlock);
                blocks[uwLayer][uwArea].push_back(Block{pBlock, uwNodes});
                mulNodeCount += uwNodes;
                for (uint16_t uwNode = 0; uwNode < uwNodes; ++uwNode)
                {
                    RZpathGraphNode& node = pBlock[uwNode];
                    // The count takes 2 bytes, the six coordinates 12, the mask 4 and the link
                    // count 2, which makes 20; each size class adds one byte of places, so three
                    // classes need 23.
                    Need(file, 20u + uwSizes, "Path graph node");
                    const uint16_t uwDescribed = Read<uint16_t>(file);
                    if (uwDescribed != uwSizes)
                        KWError(true, kSource, __LINE__,
                                "VERBOTEN : Path graph node describes %u size classes, the graph has %u !", uwDescribed,
                                uwSizes);
                    for (uint32_t ul = 0; ul < uwSizes; ++ul)
                        node.marrayPlaces.InsertLast(Read<uint8_t>(file));
                    int16_t sw[6] = {0, 0, 0, 0, 0, 0};
                    for (int16_t& swValue : sw)
                        swValue = Read<int16_t>(file);
                    node.x = sw[0];
                    node.y = sw[1];
                    node.mvEdge2 = KWGeoVector2D(sw[2], sw[3]);
                    node.mvEdge1 = KWGeoVector2D(sw[4], sw[5]);
                    node.mulStateMask = Read<uint32_t>(file);
                    const uint16_t uwLinks = Read<uint16_t>(file);
                    RZFastFindGrid::CheckCount(file, uwLinks, 2, "Path graph node's links");
                    std::vector<uint16_t> links(uwLinks);
                    for (uint16_t& uwLink : links)
                        uwLink = Read<uint16_t>(file);
                    nodeLinks.emplace_back(&node, std::move(links));
                    // Each node starts as active whatever its mask; Initialize or SetStatesAll
                    // sorts them by state afterwards.
                    active[uwObstacle].InsertLast(&node);
                }
            }
        }
    }

    Need(file, 2, "Path graph");
    const uint16_t uwLinks = Read<uint16_t>(file);
    // Two node references, cost, mask and configuration count.
    RZFastFindGrid::CheckCount(file, uwLinks, 26u + 2u * uwSizes, "Path graph's links");
    // Sized once, because nodes and later the search keep pointers to the elements; growing the
    // vector would leave those dangling.
    mvLinks.resize(uwLinks);
    std::vector<std::vector<uint16_t>> linkConfigurations(uwLinks);
    // Reads layer, area, obstacle and node index and returns that node. The tests run from the
    // outside in, so each index is proved before the next lookup uses it.
    auto node = [&](uint32_t ulLink) -> RZpathGraphNode* {
        uint16_t uw[4] = {0, 0, 0, 0};
        for (uint16_t& uwValue : uw)
            uwValue = Read<uint16_t>(file);
        if (uw[0] >= blocks.size() || uw[1] >= blocks[uw[0]].size() || uw[2] >= blocks[uw[0]][uw[1]].size() ||
            uw[3] >= blocks[uw[0]][uw[1]][uw[2]].muwCount)
        {
            KWError(true, kSource, __LINE__,
                    "VERBOTEN : Path graph link %u names node %u of obstacle %u of area %u of layer %u, which does "
                    "not exist !",
                    ulLink, uw[3], uw[2], uw[1], uw[0]);
            return nullptr;
        }
        return &blocks[uw[0]][uw[1]][uw[2]].mpNodes[uw[3]];
    };
    for (uint32_t ul = 0; ul < uwLinks; ++ul)
    {
        // Two references of 8 bytes, cost 4, mask 4 and count 2 make 26; each size class adds a
        // 2-byte configuration index.
        Need(file, 26u + 2u * uwSizes, "Path graph link");
        RZpathGraphLink& link = mvLinks[ul];
        // The target comes first in the stream; swapping these two lines would turn each link
        // round.
        link.mpTarget = node(ul);
        link.mpSource = node(ul);
        // The test below is written as a negation so that a cost that is not a number fails too; a
        // plain less-than-zero test would let it pass.
        link.mfCost = Read<float>(file);
        // A cost is a length: a loop of negative ones would let a search
        // lower its costs round and round instead of ending.
        if (!(link.mfCost >= 0.0f))
            KWError(true, kSource, __LINE__, "VERBOTEN : Path graph link %u costs %g, a length cannot !", ul,
                    static_cast<double>(link.mfCost));
        link.mulStateMask = Read<uint32_t>(file);
        const uint16_t uwDescribed = Read<uint16_t>(file);
        if (uwDescribed != uwSizes)
            KWError(true, kSource, __LINE__, "VERBOTEN : Path graph link %u describes %u size classes, the graph has %u !",
                    ul, uwDescribed, uwSizes);
        linkConfigurations[ul].resize(uwSizes);
        for (uint16_t& uwConfiguration : linkConfigurations[ul])
            uwConfiguration = Read<uint16_t>(file);
    }

    Need(file, 2, "Path graph");
    const uint16_t uwConfigurations = Read<uint16_t>(file);
    RZFastFindGrid::CheckCount(file, uwConfigurations, 1, "Path graph's configurations");
    mvConfigurations.resize(uwConfigurations);
    for (uint32_t ul = 0; ul < uwConfigurations; ++ul)
    {
        RZpathGraphLinkConfiguration& configuration = mvConfigurations[ul];
        Need(file, 1, "Path graph configuration");
        configuration.mubMarker = Read<uint8_t>(file);
        // A record with marker 255 is this single byte, which is why the count above is checked
        // with 1 byte each. It turns into a null pointer in the links below.
        if (configuration.mubMarker == 255)
            continue;
        Need(file, 3, "Path graph configuration");
        configuration.mubEntryPlaces = Read<uint8_t>(file);
        const uint16_t uwFrom = Read<uint16_t>(file);
        RZFastFindGrid::CheckCount(file, uwFrom, 1, "Path graph configuration's from places");
        for (uint32_t ulPlace = 0; ulPlace < uwFrom; ++ulPlace)
            configuration.mlistFromPlaces.InsertLast(Read<uint8_t>(file));
        Need(file, 2, "Path graph configuration");
        const uint16_t uwTo = Read<uint16_t>(file);
        // The two lists are read as pairs by index, in DrawGraph and PassAroundNode, so they must
        // be of equal length.
        if (uwTo != uwFrom)
            KWError(true, kSource, __LINE__,
                    "VERBOTEN : Path graph configuration %u pairs %u from places with %u to places !", ul, uwFrom, uwTo);
        RZFastFindGrid::CheckCount(file, uwTo, 1, "Path graph configuration's to places");
        for (uint32_t ulPlace = 0; ulPlace < uwTo; ++ulPlace)
            configuration.mlistToPlaces.InsertLast(Read<uint8_t>(file));
    }

    // Table indices become pointers, each checked against its table.
    for (uint32_t ul = 0; ul < uwLinks; ++ul)
        for (uint16_t uwConfiguration : linkConfigurations[ul])
        {
            if (uwConfiguration >= uwConfigurations)
                KWError(true, kSource, __LINE__,
                        "VERBOTEN : Path graph link %u names configuration %u of %u !", ul, uwConfiguration,
                        uwConfigurations);
            RZpathGraphLinkConfiguration* pConfiguration = &mvConfigurations[uwConfiguration];
            // A null entry is inserted rather than left out, so that the position in the array
            // remains the size class. Null means the class cannot use the link.
            mvLinks[ul].marrayConfigurations.InsertLast(pConfiguration->mubMarker == 255 ? nullptr : pConfiguration);
        }
    for (auto& [pNode, links] : nodeLinks)
        for (uint16_t uwLink : links)
        {
            if (uwLink >= uwLinks)
                KWError(true, kSource, __LINE__, "VERBOTEN : Path graph node names link %u of %u !", uwLink, uwLinks);
            pNode->marrayLinks.InsertLast(&mvLinks[uwLink]);
        }

    // Each area's own walkable-area sector id: a chunk read before the
    // motion chunk has taken ids of its own.
    for (uint16_t uwLayer = 0; uwLayer < uwLayers; ++uwLayer)
    {
        // An area's index within its layer is paired with its sector id; records without an area
        // get no entry. One list covers all layers, and the layer itself is not stored.
        RZmotionLayer* pMoves = (*mlpListMoveLayers)[uwLayer];
        for (int32_t sl = 0; sl < pMoves->Size(); ++sl)
        {
            const RZmotionArea* pRecord = (*pMoves)[sl];
            if (pRecord->mpArea != nullptr)
                mListSectorConversion.InsertLast(
                    SectorToArea{static_cast<uint16_t>(pRecord->mpArea->mulId), static_cast<uint16_t>(sl)});
        }
    }
    // Runs after the loop above because ConvertSector searches the finished table.
    for (uint16_t uwLayer = 0; uwLayer < uwLayers; ++uwLayer)
    {
        RZmotionLayer* pMoves = (*mlpListMoveLayers)[uwLayer];
        for (int32_t sl = 0; sl < pMoves->Size(); ++sl)
            if (RZSectorMotionArea* pArea = (*pMoves)[sl]->mpArea)
                pArea->muwAreaIndex = ConvertSector(static_cast<uint16_t>(pArea->mulId));
    }
    return true;
}

// Linear search; the first entry with the id wins. An unknown id is reported and gives 0, which is
// also a real area index, so a caller that must tell the two apart searches the table itself, as
// SwapObstacleSector does.
uint16_t RZPathFinder::ConvertSector(uint16_t uwSector)
{
    for (int32_t sl = 0; sl < mListSectorConversion.Size(); ++sl)
        if (mListSectorConversion.Get(sl).muwSector == uwSector)
            return mListSectorConversion.Get(sl).muwArea;
    KWError(false, kSource, __LINE__, "ConvertSector failed (sector %d)", uwSector);
    return 0;
}

// Tests the graph and both motion lists, so a true result allows indexing all three. In each pair
// the layer is tested before it is used to reach the area count.
bool RZPathFinder::IsInGraph(uint16_t uwLayer, uint16_t uwArea)
{
    return uwLayer < mListPathGraphLayers.GetSize() && uwArea < mListPathGraphLayers[uwLayer].GetSize() &&
           uwLayer < mlpListMoveLayers->GetSize() && uwArea < (*mlpListMoveLayers)[uwLayer]->GetSize() &&
           uwLayer < mlpListAlternativeMoveLayers->GetSize() && uwArea < (*mlpListAlternativeMoveLayers)[uwLayer]->GetSize();
}

uint32_t RZPathFinder::GetState(uint16_t uwLayer, uint16_t uwArea)
{
    return IsInGraph(uwLayer, uwArea) ? marrayStates[uwLayer][uwArea] : 0;
}

// Puts all sixteen two-bit fields of each area to 01 and sorts nodes, links and sectors to match.
// The list of sectors switched on is dropped here.
void RZPathFinder::Initialize()
{
    KWList<RZSector*> scratch;
    for (int32_t slLayer = 0; slLayer < marrayStates.Size(); ++slLayer)
        for (int32_t slArea = 0; slArea < marrayStates[slLayer].Size(); ++slArea)
        {
            marrayStates[slLayer][slArea] = 0x55555555;
            SetStateArea(static_cast<uint16_t>(slLayer), static_cast<uint16_t>(slArea), 0x55555555, scratch);
        }
}

// Writes the state words alone; nodes, links and sectors keep their old places until SetStatesAll
// applies the words.
void RZPathFinder::InitializeAllStates(uint32_t ulState)
{
    for (int32_t slLayer = 0; slLayer < marrayStates.Size(); ++slLayer)
        for (int32_t slArea = 0; slArea < marrayStates[slLayer].Size(); ++slArea)
            marrayStates[slLayer][slArea] = ulState;
}

void RZPathFinder::SetStatesAll()
{
    KWList<RZSector*> scratch;
    for (int32_t slLayer = 0; slLayer < marrayStates.Size(); ++slLayer)
        for (int32_t slArea = 0; slArea < marrayStates[slLayer].Size(); ++slArea)
            SetStateArea(static_cast<uint16_t>(slLayer), static_cast<uint16_t>(slArea), marrayStates[slLayer][slArea],
                         scratch);
}

// Splits a node's links by the state. The first pass moves unfit links to the inactive list, the
// second brings fitting ones back; links moved by the first pass are met again in the second, fail
// the same test and stay. A link that returns goes to the end, so the order of links can change.
void RZPathFinder::SortLinks(RZpathGraphNode* pNode, uint32_t ulState)
{
    KWArray<RZpathGraphLink*>& active = pNode->marrayLinks;
    KWArray<RZpathGraphLink*>& inactive = pNode->marrayInactiveLinks;
    for (int32_t sl = 0; sl < active.Size();)
    {
        RZpathGraphLink* pLink = active[sl];
        if (Contains(pLink->mulStateMask, ulState))
        {
            ++sl;
            continue;
        }
        active.Delete(sl);
        inactive.InsertLast(pLink);
    }
    for (int32_t sl = 0; sl < inactive.Size();)
    {
        RZpathGraphLink* pLink = inactive[sl];
        if (!Contains(pLink->mulStateMask, ulState))
        {
            ++sl;
            continue;
        }
        inactive.Delete(sl);
        active.InsertLast(pLink);
    }
}

// Sorts one area's nodes, links and obstacle sectors into active and alternative lists for a new
// state. The result is true only if an obstacle sector moved; changes to nodes or links alone give
// false. Sectors switched on are appended to the list passed in, which is not cleared; those
// switched off are not reported.
bool RZPathFinder::SetStateArea(uint16_t uwLayer, uint16_t uwArea, uint32_t ulState, KWList<RZSector*>& sectors)
{
    if (!IsInGraph(uwLayer, uwArea))
    {
        KWError(false, kSource, __LINE__, "PATHFINDER : No area %d on layer %d !", uwArea, uwLayer);
        return false;
    }
    marrayStates[uwLayer][uwArea] = ulState;
    RZpathGraphArea& active = mListPathGraphLayers[uwLayer][uwArea];
    RZpathGraphArea& alternative = mListAlternativePathGraphLayers[uwLayer][uwArea];
    for (int32_t slObstacle = 0; slObstacle < active.Size(); ++slObstacle)
    {
        RZpathObstacleNodes& nodes = active[slObstacle];
        // Backwards, so that a deletion does not disturb the entries still to be tested.
        for (int32_t sl = nodes.Size() - 1; sl >= 0; --sl)
        {
            RZpathGraphNode* pNode = nodes[sl];
            if (Contains(pNode->mulStateMask, ulState))
            {
                // A link has a mask of its own, so the links of a node that stays active must be
                // sorted too.
                SortLinks(pNode, ulState);
                continue;
            }
            nodes.Delete(sl);
            alternative[slObstacle].InsertLast(pNode);
        }
    }
    for (int32_t slObstacle = 0; slObstacle < alternative.Size(); ++slObstacle)
    {
        RZpathObstacleNodes& nodes = alternative[slObstacle];
        // The nodes just switched off sit at the end and stay off.
        for (int32_t sl = nodes.Size() - 1; sl >= 0; --sl)
        {
            RZpathGraphNode* pNode = nodes[sl];
            if (!Contains(pNode->mulStateMask, ulState))
                continue;
            nodes.Delete(sl);
            active[slObstacle].InsertLast(pNode);
            // While the node was off its links were not sorted; they may still match an older
            // state.
            SortLinks(pNode, ulState);
        }
    }

    bool bChanged = false;
    RZmotionArea* pRecord = (*(*mlpListMoveLayers)[uwLayer])[uwArea];
    RZmotionArea* pAlternative = (*(*mlpListAlternativeMoveLayers)[uwLayer])[uwArea];
    for (int32_t sl = 0; sl < pRecord->mlistObstacles.Size();)
    {
        RZSector* pSector = pRecord->mlistObstacles[sl];
        if (Contains(MaskOf(pSector), ulState))
        {
            ++sl;
            continue;
        }
        // The flag, the grid's lines and the two lists are changed together, so that they agree on
        // whether the sector is active.
        pSector->mbActive = false;
        if (mpGrid != nullptr)
            mpGrid->SetLineForMotionSectorActive(false, uwLayer, pSector);
        pRecord->mlistObstacles.Delete(sl);
        pAlternative->mlistObstacles.InsertLast(pSector);
        bChanged = true;
    }
    for (int32_t sl = 0; sl < pAlternative->mlistObstacles.Size();)
    {
        RZSector* pSector = pAlternative->mlistObstacles[sl];
        if (!Contains(MaskOf(pSector), ulState))
        {
            ++sl;
            continue;
        }
        pSector->mbActive = true;
        if (mpGrid != nullptr)
            mpGrid->SetLineForMotionSectorActive(true, uwLayer, pSector);
        sectors.InsertLast(pSector);
        pAlternative->mlistObstacles.Delete(sl);
        pRecord->mlistObstacles.InsertLast(pSector);
        bChanged = true;
    }
    return bChanged;
}

bool RZPathFinder::SwapObstacleSector(uint16_t uwLayer, uint16_t uwSector, uint32_t ulSwitch,
                                      KWList<RZSector*>& sectors)
{
    // A sector that is no walkable-area sector switches nothing: area 0
    // would be toggled in its place.
    for (int32_t sl = 0; sl < mListSectorConversion.Size(); ++sl)
        if (mListSectorConversion.Get(sl).muwSector == uwSector)
            return SwapObstacleArea(uwLayer, mListSectorConversion.Get(sl).muwArea, ulSwitch, sectors);
    KWError(false, kSource, __LINE__, "ConvertSector failed (sector %d)", uwSector);
    return false;
}

// Flips both bits of one field and applies the result. Switch 2 on state 0x55555555 flips with
// 0x30 and gives 0x55555565: mask 0x10 no longer fits, mask 0x20 now does. A second call with the
// same switch restores the state.
bool RZPathFinder::SwapObstacleArea(uint16_t uwLayer, uint16_t uwArea, uint32_t ulSwitch, KWList<RZSector*>& sectors)
{
    // A state word has sixteen fields of two bits. A switch above 15 would shift by 32 or more,
    // which C++ leaves undefined.
    if (ulSwitch > 15)
    {
        KWError(false, kSource, __LINE__, "PATHFINDER : No switch %u in a state word !", ulSwitch);
        return false;
    }
    if (!IsInGraph(uwLayer, uwArea))
    {
        KWError(false, kSource, __LINE__, "PATHFINDER : No area %d on layer %d !", uwArea, uwLayer);
        return false;
    }
    // 01 and 10 trade places; 00 and 11 stay inside their own field.
    const uint32_t ulState = marrayStates[uwLayer][uwArea] ^ (3u << (2 * ulSwitch));
    return SetStateArea(uwLayer, uwArea, ulState, sectors);
}

// Brings the switched-off nodes and links back into the active lists, whatever their masks, and
// sets the state words to 0. Obstacle sectors stay where they are. The lists hold everything until
// SetStateArea sorts them again.
void RZPathFinder::MergeStates()
{
    for (int32_t slLayer = 0; slLayer < mListPathGraphLayers.Size(); ++slLayer)
        for (int32_t slArea = 0; slArea < mListPathGraphLayers[slLayer].Size(); ++slArea)
        {
            marrayStates[slLayer][slArea] = 0;
            RZpathGraphArea& active = mListPathGraphLayers[slLayer][slArea];
            RZpathGraphArea& alternative = mListAlternativePathGraphLayers[slLayer][slArea];
            for (int32_t slObstacle = 0; slObstacle < active.Size(); ++slObstacle)
            {
                active[slObstacle].InsertLast(alternative[slObstacle]);
                alternative[slObstacle].Clear();
                // Runs after the merge above, so that the nodes that came back get their inactive
                // links as well.
                for (int32_t sl = 0; sl < active[slObstacle].Size(); ++sl)
                {
                    RZpathGraphNode* pNode = active[slObstacle][sl];
                    pNode->marrayLinks.InsertLast(pNode->marrayInactiveLinks);
                    pNode->marrayInactiveLinks.Clear();
                }
            }
        }
}

// Keeps the pointers as given, so the grid and both lists must outlive their use here. It has to
// be called before the graph is read, which looks into the motion layers.
void RZPathFinder::SetObstacles(RZFastFindGrid* pGrid, KWArray<RZmotionLayer*>* pMoves,
                                KWArray<RZmotionLayer*>* pAlternatives)
{
    mpGrid = pGrid;
    mlpListMoveLayers = pMoves;
    mlpListAlternativeMoveLayers = pAlternatives;
}
