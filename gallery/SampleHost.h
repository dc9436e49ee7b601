// What every gallery screen runs in: a program folder of its own laid out as installed (management database,
// default settings), the system database connected, a logged-in sample user, sample users and operation-log
// lines, scripted message boxes answering with their default button, and an owner window. Program-wide state
// is put back and the folder removed when the host goes.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBoxScript.h"

namespace gallery {

class SampleHost {
  public:
    SampleHost();
    ~SampleHost();
    SampleHost(const SampleHost&) = delete;
    SampleHost& operator=(const SampleHost&) = delete;

    // A plain window the screens that need an owner or a parent are made over.
    ui::Dialog& Owner() { return *owner_; }
    const std::filesystem::path& Folder() const { return folder_; }
    // Keeps an object alive as long as the host (a frame that holds the screen, an owner of its own).
    template <class T>
    T& Keep(std::unique_ptr<T> object) {
        T& ref = *object;
        kept_.push_back(std::shared_ptr<void>(std::move(object)));
        return ref;
    }

  private:
    std::filesystem::path folder_;
    std::string previousFolder_;
    std::string previousProgramFolder_;
    ui::test::MessageBoxScript boxes_;
    std::unique_ptr<ui::Dialog> owner_;
    std::vector<std::shared_ptr<void>> kept_;
};

}  // namespace gallery
