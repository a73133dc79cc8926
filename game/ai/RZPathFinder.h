// The mission's path finder: the corner graph read from the motion chunk,
// the search for one actor's size, and the thread that runs one search at a
// time beside the mission loop, fed from a queue of requests ordered by
// priority. One per mission; it installs itself in the level's and the
// elements' ports for its lifetime.
//
// Apart from the thread handle and the queue, the state is static: the
// status byte the two threads hand a request over with, the marks, the
// request in work, the result, and the graph and search state.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "KWArray.h"
#include "KWGeoBoundingBox2D.h"
#include "KWGeoPolyLine2D.h"
#include "KWList.h"
#include "RZElementsPathFinder.h"
#include "RZLevelPathFinder.h"
#include "RZPathGraph.h"

class KWEvent;
class KWFile;
class RZFastFindGrid;
class RZmotionArea;
class RZSector;
struct SDL_Thread;

// Commands the path finder is handed and ignores.
struct RZpathCommand;

class RZPathFinder : public RZLevelPathFinder, public RZElementsPathFinder
{
public:
    // Status byte values.
    enum : uint8_t
    {
        kOff = 0,
        kIdle = 1,
        kHandedOver = 2,
        kResultReady = 3,
        kSearching = 4,
        kSuspended = 5,
    };

    RZPathFinder();
    RZPathFinder(const RZPathFinder&) = delete;
    RZPathFinder& operator=(const RZPathFinder&) = delete;
    ~RZPathFinder() override;

    // ---- Thread and queue ------------------------------------------------
    bool TurnOn();
    void TurnOff();
    static int MainLoop(void* pUnused);
    void AddPathRequest(RZpathRequest* pRequest) override;
    void CancelPathRequest(RZElementActor* pActor) override;
    KWGeoVector2D GetFirstHalfDiagonal() const override
    {
        return mListHalfDiagonals.GetSize() > 0 ? mListHalfDiagonals.Get(0) : KWGeoVector2D(0.0f, 0.0f);
    }
    void RestartPathRequests();
    // The main thread's step of a tick: true with a finished request and its
    // path (empty: no path exists).
    bool ProcessPathRequests(RZpathRequest** ppRequest, KWGeoPolyLine2DList& path, KWGeoBoundingBox2D& visible);
    void GetPath(KWGeoPolyLine2DList& path);
    static uint8_t GetStatus() { return mubStatus.load(std::memory_order_acquire); }
    void Suspend();
    void Resume();
    bool Serialize(KWFile& file);
    bool CheckSequenceElementPresent(uint32_t ulId) const;
    void MakeSlow(RZElementActor* pActor);
    void MakeFast(RZElementActor*) {}
    void MakeUpright(RZElementActor*) {}
    void MakeCrouched(RZElementActor*) {}
    void ExecuteCommand(RZpathCommand*) {}
    void SetSpeed(uint8_t) {}
    // A patch switch stops the thread around its change; nested switches
    // start it again only at the outermost end, and only when they stopped it.
    void StopSearchThread() override;
    void StartSearchThread() override;
    const KWList<RZpathRequest*>& GetRequests() const { return mlistRequests; }
    bool IsThreadRunning() const { return mpThread != nullptr; }

    // ---- Graph -----------------------------------------------------------
    bool InitializeGraphFromProtoStream(KWFile& file) override;
    void Initialize();
    void InitializeAllStates(uint32_t ulState);
    bool SetStateArea(uint16_t uwLayer, uint16_t uwArea, uint32_t ulState, KWList<RZSector*>& sectors) override;
    void SetStatesAll();
    // Toggles switch k of the area that holds the walkable-area sector.
    bool SwapObstacleSector(uint16_t uwLayer, uint16_t uwSector, uint32_t ulSwitch, KWList<RZSector*>& sectors);
    bool SwapObstacleArea(uint16_t uwLayer, uint16_t uwArea, uint32_t ulSwitch, KWList<RZSector*>& sectors);
    void MergeStates();
    static uint16_t ConvertSector(uint16_t uwSector);
    void SetObstacles(RZFastFindGrid* pGrid, KWArray<RZmotionLayer*>* pMoves, KWArray<RZmotionLayer*>* pAlternatives);
    static KWGeoPoint2D DockingPoint(const KWGeoPoint2D& p, uint8_t ubPlace, const KWGeoVector2D& h);

    static const KWArray<KWGeoVector2D>& GetHalfDiagonals() { return mListHalfDiagonals; }
    static KWArray<RZpathGraphLayer>& GetGraphLayers() { return mListPathGraphLayers; }
    static KWArray<RZpathGraphLayer>& GetAlternativeGraphLayers() { return mListAlternativePathGraphLayers; }
    static uint32_t GetState(uint16_t uwLayer, uint16_t uwArea);
    static const KWArray<SectorToArea>& GetSectorConversion() { return mListSectorConversion; }
    static KWArray<RZmotionLayer*>& GetMoveLayers() { return mMoveLayers; }
    static KWArray<RZmotionLayer*>& GetAlternativeMoveLayers() { return mAlternativeMoveLayers; }
    // Debug overlays on draw-manager surface 0, for a visible box in map
    // coordinates: the links a size class can use, and the docking places of
    // the nodes inside the box.
    static void DrawGraph(KWGeoBoundingBox2D& visible, uint16_t uwHalfDiagonal);
    static void DrawNodes(KWGeoBoundingBox2D& visible, uint16_t uwHalfDiagonal);

    // ---- Search (the path-finder thread) ---------------------------------
    static bool FindPath(uint16_t uwLayer, uint16_t uwSector, uint16_t uwHalfDiagonal, KWGeoPoint2D& start,
                         KWGeoPoint2D& goal);
    // Step 1 of a search alone: the request's layer, area and size class
    // become current; false (with a report) when the graph has none of them.
    static bool SetSearchState(uint16_t uwLayer, uint16_t uwSector, uint16_t uwHalfDiagonal);
    static bool IsReachableFast(const KWGeoPoint2D& a, const KWGeoPoint2D& b);
    static bool IsReachableGrid(KWGeoPoint2D a, KWGeoPoint2D b);
    static bool ObjectPositionAuthorized(const KWGeoPoint2D& p);
    static void LinkSource(KWGeoPoint2D& start, KWGeoPoint2D& goal);
    static RZpathGraphNode* FindPathNodes(KWGeoPoint2D& goal);
    static void AddToListOpenNodes(RZpathGraphNode* pNode);
    static void ResetGraph();
    static float EstimateDistance(const KWGeoPoint2D& a, const KWGeoPoint2D& b);
    static bool IsUsefulLink(const KWGeoPoint2D& start, const RZpathGraphNode* pNode);
    static bool IsGoodDockingPlace(const KWGeoPoint2D& from, const RZpathGraphNode* pNode, uint8_t ubPlace,
                                   const KWGeoVector2D& h, bool bClockwise);
    // The corner walks; false in bFailed when no entry place can be reached.
    static uint8_t PassAroundNode(RZpathGraphLink* pLink, uint8_t ubPlaces, KWGeoPolyLine2DList& path);
    static void PassAroundLastNode(RZpathGraphNode* pNode, uint8_t ubSource, uint8_t ubPlaces,
                                   KWGeoPolyLine2DList& path);
    static void SetNumberOfAttempts(uint16_t uwAttempts) { muwNumberOfAttempts = uwAttempts; }
    // The open list, front first.
    static std::vector<RZpathGraphNode*> GetOpenNodes();
    static RZpathGraphNode* GetEndNode() { return mlpEndNode; }
    static float GetShortestDistanceFound() { return mfShortestDistanceFound; }
    static const KWGeoPolyLine2DList& GetResultPath() { return mPath; }

    // Test seam: called on the thread after each hand-over is taken, before
    // the search runs.
    using SearchHook = void (*)();
    static std::atomic<SearchHook> mpSearchHook;

    // Static state shared with the thread.
    static std::atomic<uint8_t> mubStatus;
    static std::atomic<bool> mbIgnoreNextPath;
    static std::atomic<bool> mbThreadDone;
    static RZpathRequest* mlpPathRequest;
    static KWGeoPolyLine2DList mPath;
    static KWEvent* geventWakeUp;

private:
    // The corner walk shared by both walks; bLast selects the last node's rules.
    static bool WalkAround(const KWGeoPoint2D& node, uint8_t ubAvailable, uint8_t ubEntry, uint8_t ubPlaces, bool bLast,
                           KWGeoPolyLine2DList& path, uint8_t& ubFound);
    static bool IsInGraph(uint16_t uwLayer, uint16_t uwArea);
    static void SortLinks(RZpathGraphNode* pNode, uint32_t ulState);
    static void ResetStatics();
    // Re-ranks the tail of the queue by the visible box, then hands the front over.
    void HandOverFront(KWGeoBoundingBox2D& visible);
    void ReRank(KWGeoBoundingBox2D& visible);
    bool SerializeRequest(KWFile& file, RZpathRequest& request);
    void DeleteQueue();

    SDL_Thread* mpThread = nullptr;
    KWList<RZpathRequest*> mlistRequests;
    // The front request whose cancellation is pending (its search in work),
    // and the front marked for a new search.
    RZpathRequest* mpCancelledFront = nullptr;
    RZpathRequest* mpRestartedFront = nullptr;
    uint32_t mulSwitchDepth = 0;
    bool mbStoppedBySwitch = false;
    KWArray<RZmotionLayer*>* mpLevelMoveLayers = nullptr;
    KWArray<RZmotionLayer*>* mpLevelAlternativeMoveLayers = nullptr;

    // Graph.
    static KWArray<KWGeoVector2D> mListHalfDiagonals;
    static KWArray<RZpathGraphLayer> mListPathGraphLayers;
    static KWArray<RZpathGraphLayer> mListAlternativePathGraphLayers;
    static KWArray<KWArray<uint32_t>> marrayStates;
    // The records the motion chunk put in; also freed when a fatal report
    // ends the process during a load.
    struct OwnedMoveLayers : KWArray<RZmotionLayer*>
    {
        ~OwnedMoveLayers() { DeleteAll(); }
        void DeleteAll();
    };
    static OwnedMoveLayers mMoveLayers;
    static OwnedMoveLayers mAlternativeMoveLayers;
    static KWArray<SectorToArea> mListSectorConversion;
    static std::vector<std::unique_ptr<RZpathGraphNode[]>> mvNodeBlocks;
    static std::vector<RZpathGraphLink> mvLinks;
    static std::vector<RZpathGraphLinkConfiguration> mvConfigurations;
    static RZFastFindGrid* mpGrid;

    // Search state.
    static uint16_t muwCurrentLayer;
    static RZpathGraphArea* mlpCurrentPathGraphArea;
    static RZmotionArea* mlpCurrentMotionArea;
    static uint16_t muwCurrentHalfDiagonal;
    static KWGeoVector2D mCurrentHalfDiagonal;
    // Back of the vector = front of the list, so taking the first is cheap.
    static std::vector<RZpathGraphNode*> mListOpenNodes;
    // Beside each entry, its node's f when the entry was placed or last met.
    // f only falls during a search, so an entry whose key is below a new f
    // is passed without visiting its node: the scan reads the keys in a row.
    static std::vector<float> mvOpenKeys;
    static RZpathGraphNode* mlpEndNode;
    static float mfShortestDistanceFound;
    static uint16_t muwNumberOfAttempts;
    static uint32_t mulSearch;
    static uint32_t mulNodeCount;
};
