// A private Xvfb server for the tests that need a real window, and the
// reader of the screenshots that ImageMagick's import takes of it.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace tw_test
{
// An Xvfb server on a display of its own, stopped with the test.
class PrivateServer
{
public:
    bool Start()
    {
        mslDisplay = 100 + static_cast<int>(getpid() % 800);
        const std::string strDisplay = ":" + std::to_string(mslDisplay);
        mPid = fork();
        if (mPid == 0)
        {
            execlp("Xvfb", "Xvfb", strDisplay.c_str(), "-screen", "0", "320x240x24", "-nolisten", "tcp", "-ac",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        if (mPid < 0)
            return false;
        // The server is ready once its socket exists; give up after ten seconds.
        const std::string strSocket = "/tmp/.X11-unix/X" + std::to_string(mslDisplay);
        for (int i = 0; i < 200; ++i)
        {
            struct stat info;
            if (stat(strSocket.c_str(), &info) == 0)
                return true;
            int status;
            if (waitpid(mPid, &status, WNOHANG) == mPid)
            {
                mPid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    ~PrivateServer()
    {
        if (mPid > 0)
        {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    std::string Display() const { return ":" + std::to_string(mslDisplay); }

private:
    pid_t mPid = -1;
    int mslDisplay = 0;
};

// The pixels of a binary PPM as red, green, blue bytes.
inline bool ReadPPM(const std::string& strName, int& w, int& h, std::vector<uint8_t>& rgb)
{
    std::ifstream in(strName, std::ios::binary);
    std::string strMagic;
    int slMax = 0;
    if (!(in >> strMagic >> w >> h >> slMax) || strMagic != "P6" || slMax != 255)
        return false;
    in.get();
    rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return rgb.size() >= static_cast<size_t>(w) * h * 3;
}

}  // namespace tw_test
