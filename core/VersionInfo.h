// The program file's version texts, as the about box shows them.
#pragma once

#include <string>

// Sets FileVersionText and ProductVersionText from the version the program was built as; 1 when a version was
// found, 0 otherwise (the texts are then left as they are). `programPath` names the program file.
int ReadVersionInfo(const std::string& programPath);
