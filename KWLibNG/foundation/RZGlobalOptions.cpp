/*
 * Defines the global options object and the two methods that fill in its defaults, one for version
 * data and switches, the other for folders. They set different members, so their order does not
 * matter, but each overwrites values set earlier.
 */
#include "RZGlobalOptions.h"

RZglobalOptions gGlobalOptions;

void RZglobalOptions::SetDefaultOptions()
{
    muwMajorVersion = 1;
    muwMinorVersion = 1;
    muwBuildVersion = 0;
    mstrVersionLabel = "Internal version";
    muwCaptureFrameStep = 1;
    muwCaptureParameter = 1;

    mbQuitToDesktop = false;
    mbConsole = true;
    mbVideoCapture = false;
    mbFilteredCapture = false;
    mbFullScreen = true;
    mbSound = true;
    mbCheckSoundData = false;
    mbAIAttributeDisplay = false;
    mbNukeNPCs = false;
    mbInvisiblePCs = false;
    mbScripts = true;
    mbNoInstantRefresh = false;
    mbFrameCacheStatistics = false;
    mbNoDefeat = false;
    mbExitAfterCommandLine = false;
    mbAutoPrintScreen = false;
    mbKeyPresetOption = false;
    mbBlood = false;
    mbKeepStatusIconsShown = false;

    muwVersionQuery = 0;
    muwForcedDifficulty = 0;
}

void RZglobalOptions::SetDefaultFolders()
{
    // The paths are relative, so used as they stand they depend on the working directory.
    mstrSavegameFolder = "Data/Savegame";
    mstrLevelsFolder = "Data/Levels";
    mstrSoundsFolder = "Data/Sounds";
    mstrMusicsFolder = "Data/Musics";
    mstrCharactersFolder = "Data/Characters";
    mstrAnimationsFolder = "Data/Animations";
    mstrConfigurationFolder = "Data/Configuration";
    mstrInterfaceFolder = "Data/Interface";
    mstrTextFolder = "Data/Text";
    mstrCinematicsFolder = "Data/Cinematics";
    // Ends in a slash, unlike the folders above, which matters to code that appends a file name.
    mstrPaletteFolder = "Data/Palette/";
}
