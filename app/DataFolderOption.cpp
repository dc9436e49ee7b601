#include "app/DataFolderOption.h"

#include <filesystem>
#include <string_view>

namespace {

constexpr std::string_view kOption = "--data-folder";

std::string AbsoluteFolder(const std::string& named) {
    std::string folder = std::filesystem::absolute(named).lexically_normal().string();
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

}  // namespace

DataFolderOption ParseDataFolderOption(const std::vector<std::string>& args) {
    DataFolderOption option;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        std::string named;
        if (arg == kOption) {
            if (i + 1 >= args.size()) {
                return DataFolderOption{{}, false};
            }
            named = args[++i];
        } else if (arg.starts_with(kOption) && arg[kOption.size()] == '=') {
            named = arg.substr(kOption.size() + 1);
        } else {
            continue;
        }
        if (named.empty()) {
            return DataFolderOption{{}, false};
        }
        option.folder = AbsoluteFolder(named);
    }
    return option;
}
