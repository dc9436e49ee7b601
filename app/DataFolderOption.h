// The data folder named on the program's command line: `--data-folder <folder>` or `--data-folder=<folder>`.
#pragma once

#include <string>
#include <vector>

struct DataFolderOption {
    // Absolute, with its trailing '/'; empty when none was named (the data then live beside the program
    // file).
    std::string folder;
    // Why the command line is refused, as the start-up box tells it; empty when it is not.
    std::string refusal;
};

// `args` are the arguments after the program's name, as the Qt application object leaves them. A relative
// folder is taken from the working folder; when the option is given twice, the last one counts. The option
// without a folder, and any other argument (a misspelt option, a folder without the option), refuse the
// command line: the program would otherwise run on a folder the operator did not mean.
DataFolderOption ParseDataFolderOption(const std::vector<std::string>& args);
