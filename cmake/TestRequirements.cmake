# What the tests need of the machine beyond the libraries of Dependencies.cmake.
# Each is checked when the test build is configured, so a missing Debian
# package stops here with its name instead of as a compiler error deep in a
# test file or as a test that quietly skips. Every package named here is in
# the Makefile's DEBIAN_PACKAGES; `make deps` installs them.
include(CheckCXXSourceCompiles)

function(tarrowind_require_package what package)
  message(FATAL_ERROR "The tests need ${what}, which is missing: install the Debian package "
                      "'${package}' (it is in the Makefile's DEBIAN_PACKAGES; `make deps` installs it).")
endfunction()

# SDL's window-manager record has its X11 part only when <X11/Xlib.h> is
# present; the window and cursor tests read the X display from it.
set(CMAKE_REQUIRED_LIBRARIES PkgConfig::SDL)
check_cxx_source_compiles([=[
#include <SDL.h>
#include <SDL_syswm.h>
int main() { SDL_SysWMinfo info; info.info.x11.display = nullptr; return info.info.x11.window == 0 ? 0 : 1; }
]=] TW_SDL_SYSWM_HAS_X11)
unset(CMAKE_REQUIRED_LIBRARIES)
if(NOT TW_SDL_SYSWM_HAS_X11)
  unset(TW_SDL_SYSWM_HAS_X11 CACHE)  # checked again once the package is there
  tarrowind_require_package("the X11 part of SDL_SysWMinfo (the header <X11/Xlib.h>)" libx11-dev)
endif()

# Programs the tests start: the fixture writers, the virtual X servers and the
# screen capture of the window test.
foreach(tool IN ITEMS python3:python3 Xvfb:xvfb xvfb-run:xvfb xauth:xauth import:imagemagick)
  string(REPLACE ":" ";" pair ${tool})
  list(GET pair 0 program)
  list(GET pair 1 package)
  string(MAKE_C_IDENTIFIER "TW_TOOL_${program}" var)
  find_program(${var} ${program})
  if(NOT ${var})
    unset(${var} CACHE)
    tarrowind_require_package("the program '${program}'" ${package})
  endif()
endforeach()
