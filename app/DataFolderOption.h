// The data folder named on the program's command line: `--data-folder <folder>` or `--data-folder=<folder>`.
#pragma once

#include <string>
#include <vector>

struct DataFolderOption {
    // Absolute, with its trailing '/'; empty when none was named (the data then live beside the program
    // file).
    std::string folder;
    // False when the option was given without a folder.
    bool valid = true;
};

// `args` are the arguments after the program's name, as the Qt application object leaves them. A relative
// folder is taken from the working folder; when the option is given twice, the last one counts. Other
// arguments are passed over.
DataFolderOption ParseDataFolderOption(const std::vector<std::string>& args);
