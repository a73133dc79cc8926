// Jingles, dialogue streams, the sound modes, the music modes and the
// volumes of the sound engine.
#include <string>

#include "RZSound.h"

const char* const gJingleTable[RZJINGLE_COUNT] = {
    "jingle_Mission_Won.Ogg",
    "jingle_Mission_Lost_Mafia.Ogg",
    "jingle_Mission_Lost_Police.Ogg",
    "jingle_PC_Skill_Increase.Ogg",
    "jingle_PC_Jailed.Ogg",
    "jingle_Slowmotion_Start.Ogg",
    "jingle_Slowmotion_Abort.Ogg",
    "jingle_Slowmotion_End.Ogg",
    "jingle_Switch_Upstairs.Ogg",
    "jingle_Switch_Downstairs.Ogg",
    "jingle_Recruit.Ogg",
    "jingle_Criminal_increase.Ogg",
    "jingle_Criminal_decrease.Ogg",
    "jingle_Conquered_Sportsclub.Ogg",
    "jingle_Conquered_Weaponery.Ogg",
    "jingle_Conquered_Speakeasy.Ogg",
    "jingle_Conquered_Tribunal.Ogg",
    "jingle_Conquered_Newspaper.Ogg",
};

const std::string gstrNoMusicLoop;

void RZSound::ApplyVolumes(bool) {}
void RZSound::EnterDialogue() {}
void RZSound::LeaveDialogue() {}
void RZSound::SetMode(RZsoundMode, bool) {}

void RZSound::PlayJingle(RZjingle) {}
bool RZSound::PlayDialog(const std::string&) { return true; }
void RZSound::CloseDialog() {}
bool RZSound::IsDialogFinished() const { return true; }
float RZSound::GetDialogVolume() const { return 0.0f; }
void RZSound::PauseDialog() {}
void RZSound::ResumeDialog() {}

void RZSound::JingleCallback(int) {}
void RZSound::DialogueCallback() {}
void RZSound::MusicCallback() {}

void RZSound::SetMusicMode(RZmusicMode) {}
void RZSound::ForceMusicMode(RZmusicMode) {}
void RZSound::LoadMusicLoop(uint32_t) {}
void RZSound::OpenStream(const std::string&, Mix_Music*&) {}
void RZSound::PlayStream(Mix_Music*, void (*)(), bool) {}
void RZSound::StopStream(Mix_Music*& pStream) { pStream = nullptr; }
void RZSound::SetMusicVolume(float) {}
void RZSound::InitializeMusic(const RZSoundProfileMission*) {}
const std::string& RZSound::GetQuietMusic(uint16_t, bool) const { return gstrNoMusicLoop; }
const std::string& RZSound::GetAlertMusic(uint16_t) const { return gstrNoMusicLoop; }
const std::string& RZSound::GetFightMusic(uint16_t) const { return gstrNoMusicLoop; }

void RZSound::HourglassJingle() {}
void RZSound::HourglassDialogue() {}
void RZSound::HourglassMusic() {}
