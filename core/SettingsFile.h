// Reading and writing the program-wide settings record `Settings` from and to KR7720RMT.INI in the program
// folder. The program never creates that file: it is installed with the system.
#pragma once

#include <string>

// 1 when the settings file exists and was read into `Settings`; 0 when it does not exist (nothing changed).
// Read at start-up, it first removes the temporary files that a save of a killed program left beside it (of
// this machine's programs that run no more).
int LoadSettings();

// Writes the settings back when the file exists (never creates it): the keys whose value this program changed
// since it read the file or last saved it, over what the file holds at that moment, so that what another
// program on the same folder saved meanwhile stays; every other key is written as the file holds it. 1 when
// the file holds them afterwards, or does not exist; 0 when it could not take them (read-only, disk full):
// the file then stays whole as it was, and the next save tries the same changes again. Call it only after a
// LoadSettings that returned 1, so that a start-up that ended early never overwrites the file.
int SaveSettings();

// <data folder>KR7720RMT.INI
std::string SettingsFilePath();
