/*
 * Turns the program's arguments into a DataFolderOption. Every argument must be the option in one
 * of its two forms. The first argument that is not stops parsing with a refusal that ends in the
 * usage line. Each accepted folder is made absolute and normalised, and it replaces any earlier
 * one.
 */
#include "app/DataFolderOption.h"

#include <filesystem>
#include <string_view>

#include "platform/text/Text.h"

namespace {

constexpr std::string_view kOption = "--data-folder";
constexpr const char* kUsage = "使い方: Quilmar [--data-folder <データフォルダ>]";

std::string AbsoluteFolder(const std::string& named) {
    std::string folder = std::filesystem::absolute(named).lexically_normal().string();
    // Adds the trailing '/' unless normalising already left one.
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

DataFolderOption Refused(const std::string& why) {
    return DataFolderOption{{}, why + "\n" + kUsage};
}

}  // namespace

DataFolderOption ParseDataFolderOption(const std::vector<std::string>& args) {
    DataFolderOption option;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        std::string named;
        if (arg == kOption) {
            if (i + 1 < args.size()) {
                named = args[++i];
            }
        } else if (arg.starts_with(kOption) && arg[kOption.size()] == '=') {
            named = arg.substr(kOption.size() + 1);
        } else {
            return Refused(text::StrPrintf("起動オプション %s は使用できません。", args[i].c_str()));
        }
        if (named.empty()) {
            return Refused("起動オプション --data-folder にフォルダの指定がありません。");
        }
        option.folder = AbsoluteFolder(named);
    }
    return option;
}
