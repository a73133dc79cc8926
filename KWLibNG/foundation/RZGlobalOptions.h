// The global option record of the game: version, data folder names and
// feature switches, read by every layer. It sits in the foundation so that
// the stream readers (which honour the scripts switch) need nothing above it.
#pragma once

#include <cstdint>
#include <string>

class RZglobalOptions
{
public:
    // Builds the empty texts only; the game's start-up writes the defaults
    // (SetDefaultOptions, then SetDefaultFolders) before anything reads them.
    RZglobalOptions() = default;

    // Versions 1.1.0 with their label, the switches, no version query and
    // no forced difficulty.
    void SetDefaultOptions();
    // The eleven data folder names.
    void SetDefaultFolders();

    uint16_t muwMajorVersion = 0;
    uint16_t muwMinorVersion = 0;
    uint16_t muwBuildVersion = 0;
    uint16_t muwCaptureFrameStep = 0;
    uint16_t muwCaptureParameter = 0;
    uint16_t muwVersionQuery = 0;  // 1, 2, 3: exit with the major, minor or build number
    std::string mstrVersionLabel;
    std::string mstrStartProtoLevel;
    std::string mstrStartMission;
    std::string mstrStartTeam;
    uint16_t muwForcedDifficulty = 0;  // 1, 2, 3 force difficulty 0, 1, 2; 0 leaves it
    std::string mstrSavegameFolder;
    std::string mstrLevelsFolder;
    std::string mstrSoundsFolder;
    std::string mstrMusicsFolder;
    std::string mstrCharactersFolder;
    std::string mstrAnimationsFolder;
    std::string mstrConfigurationFolder;
    std::string mstrInterfaceFolder;
    std::string mstrTextFolder;
    std::string mstrCinematicsFolder;
    std::string mstrPaletteFolder;  // with its trailing slash
    bool mbQuitToDesktop = false;
    bool mbConsole = false;
    bool mbVideoCapture = false;
    bool mbFilteredCapture = false;
    bool mbFullScreen = false;
    bool mbSound = false;
    bool mbCheckSoundData = false;
    bool mbAIAttributeDisplay = false;
    bool mbNukeNPCs = false;
    bool mbInvisiblePCs = false;
    bool mbScripts = false;  // with false every scripted object skips its script
    bool mbNoInstantRefresh = false;
    bool mbFrameCacheStatistics = false;
    bool mbNoDefeat = false;
    bool mbExitAfterCommandLine = false;
    bool mbAutoPrintScreen = false;
    bool mbKeyPresetOption = false;
    bool mbBlood = false;
    // Set: status icons stay shown; clear: an object's icon shows only for a while after it is seen.
    bool mbKeepStatusIconsShown = false;
};

extern RZglobalOptions gGlobalOptions;
