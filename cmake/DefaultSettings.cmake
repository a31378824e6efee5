# Writes the settings file a fresh installation starts with, unless one exists.
# Usage: cmake -DFILE=<path of VARNEK_vql.ini> -P DefaultSettings.cmake
if(NOT EXISTS "${FILE}")
  file(WRITE "${FILE}" "[ServerIP]\nIP=127.0.0.1\nPort=1480\n")
endif()
